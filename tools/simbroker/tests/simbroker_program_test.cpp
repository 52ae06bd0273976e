// The simbroker program as ./run.sh starts it: its own start-up wires the
// data sets into the servers, and the pages it serves name what the market
// quotes.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <thread>
#include <vector>

#include "tools/simbroker/tests/running_simbroker.h"

namespace simbroker_program_test {

namespace {

using simbroker_test::FreeLoopbackPort;
using simbroker_test::NowMs;

// The program's start (loading every data set) and a page's answer, on a
// loaded machine under the sanitizers.
constexpr int kWaitMs = 60000;

// The F10 pages of the program's own start-up name each market's contract or
// stock and its exchange: an index future of the contract list (quoted by
// its field table, not in the dictionary), a Hong Kong stock, a futures
// market's contract and a Shanghai stock. The program runs on ports of the
// test's choosing with the demo's data; --demo itself adds only the fixed
// ports and the sign-up page.
TEST(SimBrokerProgram, ItsF10PagesNameTheContractsAndTheirExchanges) {
  const int http = FreeLoopbackPort();
  simbroker_test::RunningSimbroker program(
      {"--quote-port", std::to_string(FreeLoopbackPort()), "--trade-port", std::to_string(FreeLoopbackPort()),
       "--history-port", std::to_string(FreeLoopbackPort()), "--http-port", std::to_string(http),
       "--http-watch-list-file", "watchlists.txt"});
  ASSERT_TRUE(program.Started());
  httplib::Client client("127.0.0.1", http);
  client.set_connection_timeout(kWaitMs / 1000, 0);
  client.set_read_timeout(kWaitMs / 1000, 0);
  struct Case {
    const char* target;
    std::vector<std::string> holds;
  } const cases[] = {
      {"/f10/sz/IFLX00/", {"<h1>IF当月连续（IFLX00）公司概况</h1>", "<td>上市市场</td><td>中国金融期货交易所</td>"}},
      {"/f10/sz/IF2404/", {"（IF2404）公司概况</h1>", "<td>上市市场</td><td>中国金融期货交易所</td>"}},
      {"/f10/sz/00700/", {"<h1>腾讯控股（00700）公司概况</h1>", "<td>上市市场</td><td>香港联合交易所</td>"}},
      {"/f10/sz/CU2405/", {"<h1>沪铜2405（CU2405）公司概况</h1>", "<td>上市市场</td><td>上海期货交易所</td>"}},
      {"/f10/sh/600000/", {"<h1>浦发银行（600000）公司概况</h1>", "<td>上市市场</td><td>上海证券交易所</td>"}},
  };
  // The HTTP side starts last: it answers once everything is loaded.
  const long long until = NowMs() + kWaitMs;
  bool answered = false;
  while (!(answered = static_cast<bool>(client.Get("/"))) && NowMs() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(answered) << "simbroker's pages did not answer";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = client.Get(c.target);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    for (const std::string& text : c.holds) EXPECT_NE(r->body.find(text), std::string::npos) << text << "\n" << r->body;
  }
}

}  // namespace

}  // namespace simbroker_program_test
