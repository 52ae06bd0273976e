// The service's HTTP front and request validation, driven by raw requests
// through the program's own HTTP client.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/http_request.h"
#include "foundation/transport_timing.h"
#include "tools/simbroker/cipher/sim_blowfish.h"
#include "tools/simbroker/market_data.h"
#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/trade/trade_service.h"
#include "tools/simbroker/trade_market.h"
#include "trading/tests/trade_test_support.h"
#include "trading/trade_key.h"

namespace sim_trade_service_test {

namespace {

struct RawReply {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  int status = -1;
  std::string body;
};

void OnRaw(HttpRequest*, void* user, const char* body, int length, int status) {
  if (status == kHttpProgress) return;
  auto* reply = static_cast<RawReply*>(user);
  std::lock_guard<std::mutex> guard(reply->lock);
  reply->status = status;
  if (body != nullptr && length > 0) reply->body.assign(body, static_cast<size_t>(length));
  reply->finished = true;
  reply->done.notify_all();
}

// Bound of the client's time-out and of the wait for its report: every
// request here must get its answer, a loaded machine under the sanitizers
// included.
constexpr DWORD kReplyTimeoutMs = 60000;

// Posts body to address and waits for the final report (the time-out's at
// the latest).
void Post(const std::string& address, const std::string& body, RawReply* reply) {
  StartHttpRequest(address.c_str(), body.data(), static_cast<int>(body.size()), nullptr, OnRaw, reply);
  std::unique_lock<std::mutex> guard(reply->lock);
  reply->done.wait_for(guard, std::chrono::milliseconds(2 * kReplyTimeoutMs), [reply] { return reply->finished; });
}

class SimTradeService : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetTransportTimings();
    TransportTimings timings = saved_;
    timings.httpTimeoutMs = kReplyTimeoutMs;
    SetTransportTimings(timings);
  }
  void TearDown() override { SetTransportTimings(saved_); }

 private:
  TransportTimings saved_;
};

TEST_F(SimTradeService, MalformedRequestsGetAFormatErrorReply) {
  simtrade::TradeService* service = simtrade::RunTradeService(simtrade::TradeServiceOptions());
  ASSERT_NE(service, nullptr);
  simcipher::SimBlowfish cipher(kTradeCipherKey, kTradeCipherKeyLength);
  std::string goodHeader = trade_test::ReplyPlain("").substr(0, 80);
  std::string unknownCode = goodHeader;
  unknownCode[48] = '7';
  unknownCode[49] = '7';
  memcpy(&unknownCode[51], "0001", 4);
  memcpy(&unknownCode[75], "0003", 4);
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"no bars", "xx" + cipher.EncipherBuffer(goodHeader)},
      {"not enciphered", "||plain text"},
      {"unknown function code", "||" + cipher.EncipherBuffer(unknownCode + std::string("0\0\x01", 3))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawReply reply;
    Post(simtrade::TradeServiceAddress(service), c.body, &reply);
    ASSERT_EQ(reply.status, kHttpCompleted);
    TradeFrame frame;
    ASSERT_EQ(DecodeTradeFrame(&trade_test::ClientKey(), reinterpret_cast<const BYTE*>(reply.body.data()),
                               static_cast<int>(reply.body.size()), &frame),
              1);
    TradeReply decoded;
    ASSERT_EQ(UnpackTradeReply(&frame, 1, &decoded), 1);
    EXPECT_STREQ(decoded.errorCode, "9001");
    EXPECT_STREQ(decoded.message, "请求格式错误");
    FreeRecordList(&decoded.records);
    FreeTradeFrame(&frame);
  }
  EXPECT_EQ(simtrade::TradeServiceLog(service).size(), 3u);
  // Another path is not the trade service.
  RawReply other;
  std::string address = simtrade::TradeServiceAddress(service) + "x";
  Post(address, "||", &other);
  EXPECT_EQ(other.status, kHttpFailed);
  simtrade::StopTradeService(service);
}

// The function code and body fields of a request, enciphered as the
// terminal sends it, with the session bytes of token (none: a fresh
// terminal's "00000000000").
std::string RawRequest(const char* code, const std::vector<std::string>& fields, const std::string& token = "") {
  static const simcipher::SimBlowfish cipher(kTradeCipherKey, kTradeCipherKeyLength);
  std::string body;
  for (const std::string& field : fields) body += field + '\0';
  body += '\x01';
  std::string plain = trade_test::ReplyPlain(body, "0", token);
  memcpy(&plain[48], code, 2);
  memcpy(&plain[51], "0001", 4);
  return "||" + cipher.EncipherBuffer(plain);
}

// The reply's code and message ("" when it does not decode); with column,
// also the first row's value of that column in *cell ("" without one).
std::string CodeAndMessage(const std::string& wire, const char* column = nullptr, std::string* cell = nullptr) {
  TradeFrame frame;
  if (DecodeTradeFrame(&trade_test::ClientKey(), reinterpret_cast<const BYTE*>(wire.data()),
                       static_cast<int>(wire.size()), &frame) != 1)
    return "";
  TradeReply decoded;
  std::string text;
  if (UnpackTradeReply(&frame, 1, &decoded) == 1) text = std::string(decoded.errorCode) + " " + decoded.message;
  if (cell != nullptr) cell->clear();
  const RecordList* names = decoded.records != nullptr ? decoded.records->next : nullptr;
  if (column != nullptr && cell != nullptr && names != nullptr && names->next != nullptr) {
    const StringList* value = names->next->fields;
    for (const StringList* name = names->fields; name != nullptr && value != nullptr;
         name = name->next, value = value->next) {
      if (strcmp(name->text, column) == 0) *cell = value->text;
    }
  }
  FreeRecordList(&decoded.records);
  FreeTradeFrame(&frame);
  return text;
}

// The session bytes of a reply (header bytes 23-47 up to the first zero).
std::string ReplySession(const std::string& wire) {
  TradeFrame frame;
  if (DecodeTradeFrame(&trade_test::ClientKey(), reinterpret_cast<const BYTE*>(wire.data()),
                       static_cast<int>(wire.size()), &frame) != 1)
    return "";
  std::string token(reinterpret_cast<const char*>(frame.header + 23), 25);
  FreeTradeFrame(&frame);
  return token.substr(0, token.find('\0'));
}

// From the clock's 15:00 on a new order (the order, and the order form's
// questions for a buy and a sell) gets the closed-market fault's answer,
// byte for byte; at 14:59 it is still answered, and after the close the
// other requests are too.
TEST_F(SimTradeService, FromTheClosesMinuteANewOrderGetsTheClosedMarketFaultsBytes) {
  simbroker::MarketData market(5);
  simtrade::TradeServiceOptions options;
  options.checkToken = false;
  options.market = std::make_shared<simbroker::MarketTradeQuotes>(market);
  simtrade::TradeService* service = simtrade::RunTradeService(options);
  ASSERT_NE(service, nullptr);
  const std::string address = simtrade::TradeServiceAddress(service);
  const auto post = [&](const std::string& body) {
    RawReply reply;
    Post(address, body, &reply);
    EXPECT_EQ(reply.status, kHttpCompleted);
    return reply.body;
  };
  const struct {
    const char* code;
    std::string request;
  } orders[] = {
      {"31", RawRequest("31", {"1", "880001", "135790", "000001", "", "", "0"})},
      {"32", RawRequest("32", {"1", "880001", "135790", "000001", "", "", "1"})},
      {"01", RawRequest("01", {"2", "0123456789", "135790", "000001", "0", "100", "11.61", "0"})},
  };
  std::vector<std::string> faults;
  for (const auto& order : orders) {
    simtrade::InjectTradeFault(service, order.code, simtrade::TradeFault::kMarketClosed);
    faults.push_back(post(order.request));
    EXPECT_EQ(CodeAndMessage(faults.back()), "1042 非交易时间") << order.code;
  }
  while (market.Steps() < simbroker::TradingMinutesOf(1) - 1) market.Step();  // 14:59
  for (const auto& order : orders) EXPECT_EQ(CodeAndMessage(post(order.request)).substr(0, 4), "0000") << order.code;
  market.Step();  // 15:00
  for (size_t i = 0; i < std::size(orders); ++i) {
    const std::string closed = post(orders[i].request);
    EXPECT_EQ(CodeAndMessage(closed), "1042 非交易时间") << orders[i].code;
    EXPECT_TRUE(closed == faults[i]) << orders[i].code << ": not the closed-market fault's bytes";
  }
  EXPECT_EQ(CodeAndMessage(post(RawRequest("20", {"0", "880001", "135790"}))).substr(0, 4), "0000");
  simtrade::StopTradeService(service);
}

// Signs in as a terminal does: the verification code and its session, then
// the login carrying both. Result the login's session; "" when refused.
std::string SignIn(simtrade::TradeService* service, const std::string& account, const std::string& password) {
  RawReply code;
  Post(simtrade::TradeServiceAddress(service), RawRequest("39", {"0", "4", "0"}), &code);
  RawReply login;
  Post(simtrade::TradeServiceAddress(service),
       RawRequest("07", {"0", account, password, "2", simtrade::TradeServiceCaptcha(service)}, ReplySession(code.body)),
       &login);
  return CodeAndMessage(login.body) == "0000 登录成功" ? ReplySession(login.body) : "";
}

// Which account a request is answered for. With the token check on: its
// session's, the account it names being checked against it, and a session
// that does not exist (also one of the service's earlier run) is refused as
// expired. With the check off: the account it names (an order by its
// shareholder code), whatever its session.
TEST_F(SimTradeService, ARequestIsAnsweredForItsSessionsAccount) {
  simtrade::TradeServiceOptions options;
  options.today = "20240315";
  simtrade::TradeService* earlier = simtrade::RunTradeService(options);
  ASSERT_NE(earlier, nullptr);
  const std::string earlierSession = SignIn(earlier, "880002", "112233");
  simtrade::StopTradeService(earlier);
  ASSERT_FALSE(earlierSession.empty());

  simtrade::TradeService* service = simtrade::RunTradeService(options);
  ASSERT_NE(service, nullptr);
  const std::string first = SignIn(service, "880001", "135790");
  const std::string second = SignIn(service, "880002", "112233");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  ASSERT_NE(first, second);
  RawReply code;
  Post(simtrade::TradeServiceAddress(service), RawRequest("39", {"0", "4", "0"}), &code);
  const std::string codeSession = ReplySession(code.body);

  // Orders of the week: 880001's book starts with order 901, 880002's with 903.
  const auto orders = [](const char* account, const char* password) {
    return std::vector<std::string>{"0", account, password, "", "20240301", "20240315", ""};
  };
  const std::vector<std::string> secondsBuy = {"1", "A987654321", "112233", "600001", "0", "100", "10.40", "0"};
  const std::string expired = "9999 会话已失效，请重新登录";
  const struct {
    const char* name;
    bool checkToken;
    std::string session;
    const char* code;
    std::vector<std::string> fields;
    std::string reply;       // code and message
    const char* firstOrder;  // the first row's order number
  } cases[] = {
      {"880001's session", true, first, "05", orders("880001", "135790"), "0000 查询成功", "901"},
      {"880002's session", true, second, "05", orders("880002", "112233"), "0000 查询成功", "903"},
      {"880001's session naming 880002", true, first, "05", orders("880002", "112233"), "1001 账号或密码错误",
       ""},
      {"880001's session, 880002's buy", true, first, "01", secondsBuy, "1001 账号或密码错误", ""},
      {"no session", true, "", "05", orders("880001", "135790"), expired, ""},
      {"the verification code's session", true, codeSession, "05", orders("880001", "135790"), expired, ""},
      {"a session never issued", true, "SES99999999999999999999", "05", orders("880001", "135790"), expired, ""},
      {"a session of the service's earlier run", true, earlierSession, "05", orders("880002", "112233"), expired, ""},
      {"check off: no session naming 880002", false, "", "05", orders("880002", "112233"), "0000 查询成功", "903"},
      {"check off: no session naming 880001", false, "", "05", orders("880001", "135790"), "0000 查询成功", "901"},
      {"check off: 880002's session naming 880001", false, second, "05", orders("880001", "135790"), "0000 查询成功",
       "901"},
      {"check off: 880001's session, 880002's buy", false, first, "01", secondsBuy,
       "0000 委托成功，委托序号：1007", ""},
      {"check off: an unknown account", false, "", "05", orders("880009", "135790"), "1001 账号或密码错误", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    simtrade::SetTradeTokenCheck(service, c.checkToken);
    RawReply reply;
    Post(simtrade::TradeServiceAddress(service), RawRequest(c.code, c.fields, c.session), &reply);
    ASSERT_EQ(reply.status, kHttpCompleted);
    std::string firstOrder = "<not read>";
    EXPECT_EQ(CodeAndMessage(reply.body, "委托序号", &firstOrder), c.reply);
    EXPECT_EQ(firstOrder, c.firstOrder);
  }
  simtrade::StopTradeService(service);
}

}  // namespace

}  // namespace sim_trade_service_test
