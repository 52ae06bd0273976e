// The simbroker program's end on SIGTERM: its trade service stops answering
// at once, whatever else is still ending, and the program then exits.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tools/simbroker/tests/running_simbroker.h"

namespace sim_trade_service_end_test {

namespace {

using simbroker_test::ConnectLoopback;
using simbroker_test::FreeLoopbackPort;
using simbroker_test::NowMs;

// Every wait here is for something that must come, on a loaded machine under
// the sanitizers.
constexpr int kWaitMs = 20000;

// One trade POST (its body need not decode: a malformed request is answered
// too). True when an HTTP reply came back.
bool TradeAnswers(int port) {
  int fd = ConnectLoopback(port);
  if (fd < 0) return false;
  const std::string body = "||x";
  const std::string request = "POST /trade HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char chunk[512];
  pollfd p{fd, POLLIN, 0};
  while (reply.size() < 12 && poll(&p, 1, kWaitMs) > 0) {
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    reply.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return reply.rfind("HTTP/1.1 ", 0) == 0;
}

TEST(SimTradeServiceEnd, ATermSignalStopsTheTradeServiceAtOnce) {
  const int market = FreeLoopbackPort();
  const int trade = FreeLoopbackPort();
  const int http = FreeLoopbackPort();
  simbroker_test::RunningSimbroker program({"--quote-port", std::to_string(market), "--trade-port",
                                            std::to_string(trade), "--history-port", "0", "--http-port",
                                            std::to_string(http), "--http-watch-list-file", "watchlists.txt"});
  ASSERT_TRUE(program.Started());

  // Both sides serve (the HTTP side starts last).
  long long until = NowMs() + kWaitMs;
  int slow = -1;
  while (NowMs() < until) {
    if (TradeAnswers(trade) && (slow = ConnectLoopback(http)) >= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(slow, 0) << "simbroker did not start serving";
  // A client of the HTTP side that sends its request a byte at a time keeps
  // that side busy ending for as long as it goes on.
  std::atomic<bool> trickle{true};
  std::thread slowClient([&] {
    const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (size_t i = 0; trickle; ++i) {
      char byte = i < head.size() ? head[i] : 'x';
      send(slow, &byte, 1, MSG_NOSIGNAL);
      for (int step = 0; step < 10 && trickle; ++step) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
  // From the signal on, an order gets no answer: nothing is taken that the
  // brokerage may not finish.
  until = NowMs() + kWaitMs;
  bool answered = true;
  while ((answered = TradeAnswers(trade)) && NowMs() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(answered) << "the trade service still answered " << kWaitMs << " ms after SIGTERM";

  trickle = false;
  slowClient.join();
  close(slow);
  int status = 0;
  ASSERT_TRUE(program.WaitForEnd(3 * kWaitMs, &status)) << "simbroker did not end after SIGTERM";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

}  // namespace sim_trade_service_end_test
