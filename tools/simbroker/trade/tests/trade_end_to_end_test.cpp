// The trading client against the simulated trade service on loopback: every
// request goes through the program's own HTTP client and the reply path on
// its worker threads.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <set>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/transport_timing.h"
#include "tools/simbroker/market_data.h"
#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/quote_list_replies.h"
#include "tools/simbroker/trade/trade_service.h"
#include "tools/simbroker/trade_market.h"
#include "trading/trade_requests.h"

namespace trade_end_to_end_test {

namespace {

using simtrade::TradeFault;

// Replies delivered to one owner, in order.
class Owner {
 public:
  static void Notify(void* user, int status, TradeReply* reply) {
    auto* owner = static_cast<Owner*>(user);
    std::lock_guard<std::mutex> guard(owner->lock_);
    owner->replies_.push_back({status, std::unique_ptr<TradeReply, void (*)(TradeReply*)>(reply, FreeTradeReply)});
    owner->changed_.notify_all();
  }

  struct Got {
    int status = -1;
    std::unique_ptr<TradeReply, void (*)(TradeReply*)> reply{nullptr, FreeTradeReply};
  };

  // The next reply, or status -1 when none comes in time (every request is
  // answered within the HTTP time-out, a time-out included).
  Got Next(int timeoutMs = 60000) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return !replies_.empty(); })) {
      return Got();
    }
    Got got = std::move(replies_.front());
    replies_.pop_front();
    return got;
  }

  size_t Count() {
    std::lock_guard<std::mutex> guard(lock_);
    return replies_.size();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Got> replies_;
};

// Row values of a reply by column name.
std::string Cell(const TradeReply* reply, int row, const char* column) {
  if (reply == nullptr || reply->records == nullptr || reply->records->next == nullptr) return "<none>";
  const RecordList* data = reply->records->next->next;
  for (int i = 0; i < row && data != nullptr; ++i) data = data->next;
  if (data == nullptr) return "<none>";
  const StringList* value = data->fields;
  for (const StringList* name = reply->records->next->fields; name != nullptr && value != nullptr;
       name = name->next, value = value->next) {
    if (strcmp(name->text, column) == 0) return value->text;
  }
  return "<none>";
}

int DataRows(const TradeReply* reply) { return std::max(0, CountRecords(reply->records) - 2); }

class TradeEndToEnd : public ::testing::Test {
 protected:
  // The HTTP time-out of the requests that are answered: far longer than a
  // loopback reply takes on a loaded machine under the sanitizers. A request
  // meant never to be answered is given a short one of its own.
  static constexpr DWORD kReplyTimeoutMs = 30000;

  // The service's options before it starts (the market fixture sets its market).
  virtual void Configure(simtrade::TradeServiceOptions*) {}

  void SetUp() override {
    saved_ = GetTransportTimings();
    TransportTimings timings = saved_;
    timings.httpTimeoutMs = kReplyTimeoutMs;
    SetTransportTimings(timings);
    simtrade::TradeServiceOptions options;
    options.pageSize = 3;
    Configure(&options);
    service_ = simtrade::RunTradeService(options);
    ASSERT_NE(service_, nullptr);
    session_ = CreateTradeSession();
    ASSERT_EQ(SetTradeAddress(session_, simtrade::TradeServiceAddress(service_).c_str()), 1);
  }
  void TearDown() override {
    DestroyTradeSession(session_);
    simtrade::StopTradeService(service_);
    SetTransportTimings(saved_);
  }

  // Sends with owner_ and waits for its reply.
  Owner::Got Call(const std::function<int(TradeSession*, TradeNotify, void*)>& send) {
    EXPECT_GT(send(session_, Owner::Notify, &owner_), 0);
    return owner_.Next();
  }

  void LogIn() {
    Owner::Got got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestTradeCaptcha(s, n, u, 0, 4, 0); });
    ASSERT_EQ(got.status, 0);
    char captcha[kTradeCaptchaSize];
    GetTradeCaptcha(session_, captcha);
    got = Call([&](TradeSession* s, TradeNotify n, void* u) {
      return RequestTradeLogin(s, n, u, 0, "880001", "135790", 2, captcha);
    });
    ASSERT_EQ(got.status, 0);
    ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  }

  TransportTimings saved_;
  simtrade::TradeService* service_ = nullptr;
  TradeSession* session_ = nullptr;
  Owner owner_;
};

TEST_F(TradeEndToEnd, ATradingDayFromCaptchaToPasswordChange) {
  // Captcha and login.
  Owner::Got got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestTradeCaptcha(s, n, u, 0, 4, 0); });
  ASSERT_EQ(got.status, 0);
  char captcha[kTradeCaptchaSize];
  GetTradeCaptcha(session_, captcha);
  EXPECT_EQ(std::string(captcha), simtrade::TradeServiceCaptcha(service_));
  got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestTradeLogin(s, n, u, 0, "880001", "135790", 2, captcha);
  });
  ASSERT_STREQ(got.reply->errorCode, "0000");
  TradeLoginInfo login;
  GetTradeLoginInfo(session_, &login);
  std::string shanghai = FindLoginInfoValue(&login, "沪A");
  EXPECT_EQ(shanghai, "A123456789");
  EXPECT_EQ(FindLoginInfoValue(&login, "弹出公告"), nullptr);
  auto log = simtrade::TradeServiceLog(service_);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].fields, (std::vector<std::string>{"0", "880001", "135790", "2", captcha}));
  EXPECT_EQ(log[1].token.substr(0, 3), "CAP");  // the captcha session came back

  // Order information and a buy order that fills at the ask.
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, "600001", 1); });
  ASSERT_STREQ(got.reply->errorCode, "0000");
  OrderInfo info;
  GetTradeOrderInfo(session_, &info);
  EXPECT_STREQ(info.slot[0], "600001");
  EXPECT_STREQ(info.slot[2], "1");
  EXPECT_STREQ(info.slot[17], "10.51");  // 卖1价
  got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestPlaceOrder(s, n, u, atoi(info.slot[2]), shanghai.c_str(), "600001", "0", "200", "10.60",
                             TradePriceTypeCode(1, 0));
  });
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  EXPECT_NE(std::string(got.reply->message).find("1007"), std::string::npos);

  // Today's orders, three to a page over seven orders.
  struct PageCase {
    int page;
    int state;
    int rows;
  } pages[] = {{1, kTradePageFirstOfMore, 3}, {2, kTradePageMiddle, 3}, {3, kTradePageLast, 1}};
  for (const auto& p : pages) {
    got = Call([&](TradeSession* s, TradeNotify n, void* u) { return RequestOrderQuery(s, n, u, "", "", p.page); });
    ASSERT_STREQ(got.reply->errorCode, "0000");
    EXPECT_EQ(got.reply->pageState, p.state) << "page " << p.page;
    EXPECT_EQ(DataRows(got.reply.get()), p.rows) << "page " << p.page;
  }
  EXPECT_EQ(Cell(got.reply.get(), 0, "委托序号"), "1007");
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestOrderQuery(s, n, u, "", "", 4); });
  EXPECT_STREQ(got.reply->errorCode, "1010");

  // Cancel the first cancellable order, with the row's own fields.
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestCancellableQuery(s, n, u, 1); });
  ASSERT_STREQ(got.reply->errorCode, "0000");
  ASSERT_EQ(DataRows(got.reply.get()), 2);
  std::string holder = Cell(got.reply.get(), 0, "股东代码");
  int market = TradeMarketFromName(Cell(got.reply.get(), 0, "市场名称").c_str());
  std::string number = Cell(got.reply.get(), 0, "委托序号");
  EXPECT_EQ(market, 1);
  got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestCancelOrder(s, n, u, holder.c_str(), market, number.c_str());
  });
  EXPECT_STREQ(got.reply->errorCode, "0000");
  EXPECT_STREQ(got.reply->message, "撤单成功");
  got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestCancelOrder(s, n, u, holder.c_str(), market, number.c_str());
  });
  EXPECT_STREQ(got.reply->errorCode, "1022");

  // Funds and holdings: the buy moved cash into 600001.
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
  ASSERT_STREQ(got.reply->errorCode, "0000");
  EXPECT_EQ(Cell(got.reply.get(), 0, "资金余额"), "97898.00");  // 100,000.00 - 200 x 10.51
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestHoldingsQuery(s, n, u, 1); });
  ASSERT_STREQ(got.reply->errorCode, "0000");
  EXPECT_EQ(Cell(got.reply.get(), 0, "股份余额"), "1200");

  // Bank list, transfers in and out, transfer records.
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestBankList(s, n, u); });
  ASSERT_STREQ(got.reply->errorCode, "0000");
  BankList banks;
  GetTradeBankList(session_, &banks);
  ASSERT_EQ(banks.count, 2);
  std::string bankCode = banks.text[0][kBankCode];
  std::string bankAccount = banks.text[0][kBankAccount];
  EXPECT_STREQ(banks.text[0][kBankInPasswordFlag], "1");
  got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestBankTransfer(s, n, u, "246810", bankCode.c_str(), bankAccount.c_str(), "1", "", "500.00", "人民币");
  });
  EXPECT_STREQ(got.reply->errorCode, "0000");
  EXPECT_STREQ(got.reply->message, "转账成功");
  got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestBankTransfer(s, n, u, "", bankCode.c_str(), bankAccount.c_str(), "0", "", "200", "人民币");
  });
  EXPECT_STREQ(got.reply->errorCode, "0000");
  got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestTransferQuery(s, n, u, bankCode.c_str(), bankAccount.c_str(), "人民币", 1);
  });
  ASSERT_STREQ(got.reply->errorCode, "0000");
  EXPECT_EQ(DataRows(got.reply.get()), 3);
  EXPECT_EQ(Cell(got.reply.get(), 2, "转账方向"), "转出");

  // Password change; later requests carry the new password.
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestPasswordChange(s, n, u, "135790", "975310"); });
  EXPECT_STREQ(got.reply->errorCode, "0000");
  EXPECT_STREQ(got.reply->message, "密码修改成功");
  EXPECT_EQ(simtrade::TradeServicePassword(service_), "975310");
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
  EXPECT_STREQ(got.reply->errorCode, "0000");
  EXPECT_EQ(simtrade::TradeServiceLog(service_).back().fields[2], "975310");
}

TEST_F(TradeEndToEnd, TransportAndFrameFailuresReachTheOwnerAsFailures) {
  LogIn();
  struct Case {
    const char* name;
    TradeFault fault;
    int status;
    const char* code;
  } cases[] = {
      {"never answers", TradeFault::kNoAnswer, 2, ""},
      {"closes before the content length", TradeFault::kCloseEarly, 1, ""},
      {"empty body", TradeFault::kEmptyBody, 1, ""},
      {"one-field first record", TradeFault::kOneFieldRecord, 0, "0001"},
      {"stated plain length beyond the bytes", TradeFault::kStatedTooLong, 1, ""},
      {"body length beyond the plain text", TradeFault::kBodyLengthTooLong, 1, ""},
      {"reply under 85 bytes", TradeFault::kShortReply, 1, ""},
      {"wrong key", TradeFault::kWrongKey, 1, ""},
      {"session expired", TradeFault::kSessionExpired, 0, "9999"},
      {"delayed answer", TradeFault::kDelay, 0, "0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    simtrade::InjectTradeFault(service_, "20", c.fault, 1, 200);
    TransportTimings timings = GetTransportTimings();
    timings.httpTimeoutMs = c.fault == TradeFault::kNoAnswer ? 1000 : kReplyTimeoutMs;
    SetTransportTimings(timings);
    Owner::Got got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
    EXPECT_EQ(got.status, c.status);
    ASSERT_NE(got.reply, nullptr);
    EXPECT_STREQ(got.reply->errorCode, c.code);
    if (c.status != 0) {
      EXPECT_EQ(got.reply->records, nullptr);
    }
  }
  simtrade::InjectTradeFault(service_, "31", TradeFault::kMarketClosed);
  Owner::Got got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, "600001", 1); });
  EXPECT_STREQ(got.reply->errorCode, "1042");
  EXPECT_EQ(owner_.Count(), 0u);

  // Nothing listens: the connection is refused.
  simtrade::StopTradeService(service_);
  service_ = nullptr;
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
  EXPECT_EQ(got.status, 1);
  service_ = simtrade::RunTradeService(simtrade::TradeServiceOptions());
}

TEST_F(TradeEndToEnd, ServerRefusalsArriveAsTheirCodes) {
  // Before login every request but captcha and login is refused.
  Owner::Got got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
  EXPECT_STREQ(got.reply->errorCode, "9999");
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestTradeLogin(s, n, u, 0, "880001", "135790", 0, ""); });
  EXPECT_STREQ(got.reply->errorCode, "1003");
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestTradeLogin(s, n, u, 0, "880001", "135790", 2, "0000"); });
  EXPECT_STREQ(got.reply->errorCode, "1002");
  struct LoginCase {
    const char* name;
    int type;
    const char* password;
    const char* code;
  } logins[] = {{"wrong password", 0, "000000", "1001"}, {"type mismatch", 3, "135790", "1004"}};
  for (const auto& c : logins) {
    SCOPED_TRACE(c.name);
    Call([](TradeSession* s, TradeNotify n, void* u) { return RequestTradeCaptcha(s, n, u, 0, 4, 0); });
    char captcha[kTradeCaptchaSize];
    GetTradeCaptcha(session_, captcha);
    got = Call([&](TradeSession* s, TradeNotify n, void* u) {
      return RequestTradeLogin(s, n, u, c.type, "880001", c.password, 2, captcha);
    });
    EXPECT_STREQ(got.reply->errorCode, c.code);
  }
  LogIn();

  using Send = std::function<int(TradeSession*, TradeNotify, void*)>;
  auto order = [](int market, const char* holder, const char* code, const char* side, const char* quantity,
                  const char* price, const char* type) -> Send {
    return [=](TradeSession* s, TradeNotify n, void* u) {
      return RequestPlaceOrder(s, n, u, market, holder, code, side, quantity, price, type);
    };
  };
  auto transfer = [](const char* fund, const char* bank, const char* direction, const char* bankPassword,
                     const char* amount) -> Send {
    return [=](TradeSession* s, TradeNotify n, void* u) {
      const char* account = strcmp(bank, "01") == 0 ? "6222000011112222" : "6228000033334444";
      return RequestBankTransfer(s, n, u, fund, bank, account, direction, bankPassword, amount, "人民币");
    };
  };
  struct Case {
    const char* name;
    Send send;
    const char* code;
  } cases[] = {
      {"bad market", order(7, "A123456789", "600001", "0", "100", "10.50", "0"), "1031"},
      {"price type of another market", order(1, "A123456789", "600001", "0", "100", "10.50", "1"), "1032"},
      {"holder of another market", order(1, "0123456789", "600001", "0", "100", "10.50", "0"), "1033"},
      {"empty quantity", order(1, "A123456789", "600001", "0", "", "10.50", "0"), "1035"},
      {"odd lot", order(1, "A123456789", "600001", "0", "150", "10.50", "0"), "1035"},
      {"zero price", order(1, "A123456789", "600001", "0", "100", "0", "0"), "1036"},
      {"above the limit", order(1, "A123456789", "600001", "0", "100", "11.40", "0"), "1037"},
      {"not enough cash", order(1, "A123456789", "600002", "0", "10000", "20.12", "0"), "1038"},
      {"not enough shares", order(2, "0123456789", "000002", "1", "600", "12.34", "0"), "1039"},
      {"unknown stock for order info", [](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, "999999", 2); }, "1041"},
      {"unknown order to cancel", [](TradeSession* s, TradeNotify n, void* u) { return RequestCancelOrder(s, n, u, "A123456789", 1, "5"); }, "1021"},
      {"cancel with another market", [](TradeSession* s, TradeNotify n, void* u) { return RequestCancelOrder(s, n, u, "A123456789", 2, "1003"); }, "1023"},
      {"wrong current password", [](TradeSession* s, TradeNotify n, void* u) { return RequestPasswordChange(s, n, u, "111111", "222222"); }, "1005"},
      {"new password not six digits", [](TradeSession* s, TradeNotify n, void* u) { return RequestPasswordChange(s, n, u, "135790", "12ab"); }, "1006"},
      {"wrong fund password", transfer("000000", "01", "1", "", "10"), "1052"},
      {"wrong bank password", transfer("246810", "02", "0", "123456", "10"), "1053"},
      {"amount not positive", transfer("246810", "01", "1", "", "-5"), "1054"},
      {"more than the cash", transfer("", "01", "0", "", "99999999"), "1055"},
      {"dates in the wrong order", [](TradeSession* s, TradeNotify n, void* u) { return RequestDealQuery(s, n, u, "20240310", "20240301", 1); }, "1011"},
      {"page beyond the end", [](TradeSession* s, TradeNotify n, void* u) { return RequestFundFlowQuery(s, n, u, "20240101", "20241231", 0, 9); }, "1010"},
      {"no allotments in range", [](TradeSession* s, TradeNotify n, void* u) { return RequestAllotmentQuery(s, n, u, "20230101", "20230102", 1); }, "1010"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    got = Call(c.send);
    ASSERT_EQ(got.status, 0);
    EXPECT_STREQ(got.reply->errorCode, c.code) << got.reply->message;
  }
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestDealQuery(s, n, u, "20240308", "20240314", 1); });
  EXPECT_STREQ(got.reply->errorCode, "0000");
  EXPECT_EQ(DataRows(got.reply.get()), 2);
}

TEST_F(TradeEndToEnd, RepliesKeepToTheirOwnersWhileRequestsOverlap) {
  LogIn();
  // Order information is slow; the order sent after it answers first.
  simtrade::InjectTradeFault(service_, "31", TradeFault::kDelay, 1, 400);
  Owner infoOwner;
  ASSERT_GT(RequestOrderInfo(session_, Owner::Notify, &infoOwner, "600001", 1), 0);
  Owner::Got got = Call([](TradeSession* s, TradeNotify n, void* u) {
    return RequestPlaceOrder(s, n, u, 1, "A123456789", "600001", "0", "100", "10.00", "0");
  });
  EXPECT_EQ(got.reply->kind, kTradeKindDealsOrPlaceOrder);
  EXPECT_NE(std::string(got.reply->message).find("委托成功"), std::string::npos);
  Owner::Got info = infoOwner.Next();
  ASSERT_EQ(info.status, 0);
  EXPECT_EQ(info.reply->kind, kTradeKindOrderInfo);
  EXPECT_EQ(owner_.Count(), 0u);
  OrderInfo table;
  GetTradeOrderInfo(session_, &table);
  EXPECT_STREQ(table.slot[0], "600001");

  // An abandoned request is never reported.
  simtrade::InjectTradeFault(service_, "05", TradeFault::kDelay, 1, 300);
  Owner abandoned;
  int id = RequestOrderQuery(session_, Owner::Notify, &abandoned, "", "", 1);
  ASSERT_GT(id, 0);
  AbandonTradeRequest(session_, id);
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
  EXPECT_STREQ(got.reply->errorCode, "0000");
  EXPECT_EQ(abandoned.Next(600).status, -1);
}

TEST_F(TradeEndToEnd, LogOutEndsTheSessionAndANewLoginStartsClean) {
  LogIn();
  Owner::Got got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestBankList(s, n, u); });
  ASSERT_STREQ(got.reply->errorCode, "0000");
  ClearTradeLogin(session_);
  BankList banks;
  GetTradeBankList(session_, &banks);
  EXPECT_EQ(banks.count, 0);
  // The login session bytes are gone with the log-out.
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
  EXPECT_STREQ(got.reply->errorCode, "9999");
  EXPECT_EQ(simtrade::TradeServiceLog(service_).back().token, "00000000000");
  LogIn();
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
  EXPECT_STREQ(got.reply->errorCode, "0000");
}

TEST(TradeEndToEndBanks, SeventeenBanksAreCutToSixteen) {
  simtrade::TradeServiceOptions options;
  options.extraBanks = 15;
  options.checkToken = false;
  simtrade::TradeService* service = simtrade::RunTradeService(options);
  ASSERT_NE(service, nullptr);
  TradeSession* session = CreateTradeSession();
  SetTradeAddress(session, simtrade::TradeServiceAddress(service).c_str());
  RequestTradeLogin(session, nullptr, nullptr, 0, "880001", "135790", 0, nullptr);  // credentials only
  Owner owner;
  ASSERT_GT(RequestBankList(session, Owner::Notify, &owner), 0);
  Owner::Got got = owner.Next();
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(DataRows(got.reply.get()), 17);
  BankList banks;
  GetTradeBankList(session, &banks);
  EXPECT_EQ(banks.count, 16);
  DestroyTradeSession(session);
  simtrade::StopTradeService(service);
}

// The service trading the simulated market: a stock of the market at its
// own price, and one standing at its upper limit.
class TradeEndToEndMarket : public TradeEndToEnd {
 protected:
  void Configure(simtrade::TradeServiceOptions* options) override {
    simbroker::SimStock limitUp{};
    limitUp.code = "600998";
    limitUp.name = "涨停股份";
    limitUp.market = 1;
    limitUp.kind = 2;
    limitUp.decimals = 2;
    limitUp.prevClose = 10.00;
    limitUp.open = limitUp.low = 10.00;
    limitUp.high = limitUp.last = 11.00;
    // 科创板 and 创业板 stocks beside 300750.
    simbroker::SimStock star = limitUp;
    star.code = "688981";
    star.name = "中芯国际";
    star.prevClose = star.open = star.high = star.low = star.last = 40.25;
    simbroker::SimStock growth = star;
    growth.code = "301269";
    growth.name = "华大九天";
    growth.market = 2;
    growth.prevClose = growth.open = growth.high = growth.low = growth.last = 92.48;
    market_.AddStocks({limitUp, star, growth});
    options->market = std::make_shared<simbroker::MarketTradeQuotes>(market_);
  }

  simbroker::SimStock Stock(const char* code, int market) {
    simbroker::SimStock s;
    EXPECT_TRUE(market_.Find(code, market, &s)) << code;
    return s;
  }

  static std::string Money(double price) {
    char text[32];
    snprintf(text, sizeof text, "%.2f", price);
    return text;
  }

  Owner::Got Place(const char* code, const char* side, const char* quantity, const std::string& price) {
    return Call([&](TradeSession* s, TradeNotify n, void* u) {
      return RequestPlaceOrder(s, n, u, 1, "A123456789", code, side, quantity, price.c_str(), TradePriceTypeCode(1, 0));
    });
  }

  simbroker::MarketData market_{5};
};

TEST_F(TradeEndToEndMarket, OrdersMeetTheMarketsBookAndHoldingsItsLastPrice) {
  LogIn();
  const simbroker::SimStock bank = Stock("600000", 1);

  // The order form's book is the market's: the first ask a cent above the
  // last price, the first bid a cent below.
  Owner::Got got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, "600000", 1); });
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  EXPECT_EQ(Cell(got.reply.get(), 0, "股票名称"), "浦发银行");
  EXPECT_EQ(Cell(got.reply.get(), 0, "当前价"), Money(bank.last));
  EXPECT_EQ(Cell(got.reply.get(), 0, "卖1价"), Money(bank.last + 0.01));
  EXPECT_EQ(Cell(got.reply.get(), 0, "买1价"), Money(bank.last - 0.01));
  const std::string ask = Cell(got.reply.get(), 0, "卖1价");

  // A buy at the ask fills there.
  const simtrade::TradeAccountSnapshot before = simtrade::TradeServiceAccount(service_);
  got = Place("600000", "0", "100", ask);
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  simtrade::TradeAccountSnapshot after = simtrade::TradeServiceAccount(service_);
  ASSERT_FALSE(after.orders.empty());
  EXPECT_EQ(after.orders.back().status, "已成");
  EXPECT_EQ(after.cash, before.cash - std::llround((bank.last + 0.01) * 100.0) * 100);

  // A limit far below the market waits.
  got = Place("600000", "0", "100", Money(bank.prevClose * 0.91));
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  after = simtrade::TradeServiceAccount(service_);
  EXPECT_EQ(after.orders.back().status, "未成");
  EXPECT_EQ(after.orders.back().filled, 0);

  // At its upper limit nobody sells: no asks, and a buy is refused.
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, "600998", 1); });
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  EXPECT_EQ(Cell(got.reply.get(), 0, "卖1价"), "");
  EXPECT_EQ(Cell(got.reply.get(), 0, "涨停"), "11.00");
  const size_t orders = simtrade::TradeServiceAccount(service_).orders.size();
  got = Place("600998", "0", "100", "11.00");
  EXPECT_STREQ(got.reply->errorCode, "1043");
  EXPECT_EQ(simtrade::TradeServiceAccount(service_).orders.size(), orders);

  // Not the market's stocks: an index, a code it does not know.
  for (const char* code : {"1A0001", "600001"}) {
    got = Place(code, "0", "100", "10.00");
    EXPECT_STREQ(got.reply->errorCode, "1034") << code;
  }

  // Holdings and funds at the market's last price, as it moves.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const simbroker::SimStock now = Stock("600000", 1);
    const simbroker::SimStock vanke = Stock("000002", 2);
    got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestHoldingsQuery(s, n, u, 1); });
    ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
    EXPECT_EQ(Cell(got.reply.get(), 0, "证券代码"), "600000");
    EXPECT_EQ(Cell(got.reply.get(), 0, "证券名称"), "浦发银行");
    EXPECT_EQ(Cell(got.reply.get(), 0, "股份余额"), "1100");
    EXPECT_EQ(Cell(got.reply.get(), 0, "当前价"), Money(now.last));
    EXPECT_EQ(Cell(got.reply.get(), 0, "最新市值"), Money(std::llround(now.last * 100.0) * 1100 / 100.0));
    EXPECT_EQ(Cell(got.reply.get(), 1, "证券代码"), "000002");
    EXPECT_EQ(Cell(got.reply.get(), 1, "当前价"), Money(vanke.last));
    got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
    ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
    const simbroker::SimStock pingan = Stock("000001", 2);
    const long long value = std::llround(now.last * 100.0) * 1100 + std::llround(vanke.last * 100.0) * 500 +
                            std::llround(pingan.last * 100.0) * 100;
    EXPECT_EQ(Cell(got.reply.get(), 0, "最新市值"), Money(static_cast<double>(value) / 100.0));
    for (int step = 0; step < 20; ++step) market_.Step();
  }
}

// The market's close: at the clock's 14:59 a buy at the ask fills; at its
// 15:00 the order form's question and the order are refused with
// "非交易时间", and the order left open at the close stays open.
TEST_F(TradeEndToEndMarket, AnOrderAt1459FillsAndOneAt1500IsRefused) {
  LogIn();
  const auto info = [](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, "000001", 1); };
  const auto buy = [](const std::string& price) {
    return [price](TradeSession* s, TradeNotify n, void* u) {
      return RequestPlaceOrder(s, n, u, 2, "0123456789", "000001", "0", "100", price.c_str(), TradePriceTypeCode(2, 0));
    };
  };
  while (market_.Steps() < simbroker::TradingMinutesOf(1) - 1) market_.Step();
  ASSERT_EQ(Stock("000001", 2).time / 100, 1459);
  Owner::Got got = Call(info);
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  const std::string ask = Cell(got.reply.get(), 0, "卖1价");
  got = Call(buy(ask));
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  EXPECT_EQ(simtrade::TradeServiceAccount(service_).orders.back().status, "已成");
  got = Call(buy(Money(Stock("000001", 2).prevClose * 0.91)));
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  const simtrade::TradeAccountSnapshot atTheClose = simtrade::TradeServiceAccount(service_);
  ASSERT_EQ(atTheClose.orders.back().status, "未成");

  market_.Step();
  ASSERT_EQ(Stock("000001", 2).time, 150000);
  for (const auto& send : std::vector<std::function<int(TradeSession*, TradeNotify, void*)>>{info, buy(ask)}) {
    got = Call(send);
    ASSERT_EQ(got.status, 0);
    EXPECT_STREQ(got.reply->errorCode, "1042");
    EXPECT_STREQ(got.reply->message, "非交易时间");
  }
  const simtrade::TradeAccountSnapshot after = simtrade::TradeServiceAccount(service_);
  EXPECT_EQ(after.cash, atTheClose.cash);
  ASSERT_EQ(after.orders.size(), atTheClose.orders.size());
  EXPECT_EQ(after.orders.back().status, "未成");
  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestCancellableQuery(s, n, u, 1); });
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  std::set<std::string> open;
  for (int row = 0; row < DataRows(got.reply.get()); ++row) open.insert(Cell(got.reply.get(), row, "委托序号"));
  EXPECT_EQ(open.count(std::to_string(after.orders.back().number)), 1u) << "still open, so cancellable";
}

// The demo trades no funds: the order form's questions for a fund (buy and
// sell) and an order for one are refused as such, not as an unknown code;
// an index still is unknown to the order form.
TEST_F(TradeEndToEndMarket, AFundIsRefusedAsOneTheDemoDoesNotTrade) {
  LogIn();
  struct Case {
    const char* code;
    int market;
    const char* holder;
  } const funds[] = {{"510050", 1, "A123456789"}, {"159915", 2, "0123456789"}};
  const std::string refused = "演示券商不交易基金";
  for (const Case& c : funds) {
    SCOPED_TRACE(c.code);
    for (int side : {1, 2}) {
      Owner::Got got = Call([&](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, c.code, side); });
      ASSERT_EQ(got.status, 0);
      EXPECT_STREQ(got.reply->errorCode, "1045") << "side " << side;
      EXPECT_EQ(got.reply->message, refused) << "side " << side;
    }
    Owner::Got got = Call([&](TradeSession* s, TradeNotify n, void* u) {
      return RequestPlaceOrder(s, n, u, c.market, c.holder, c.code, "0", "100", "1.800", TradePriceTypeCode(c.market, 0));
    });
    ASSERT_EQ(got.status, 0);
    EXPECT_STREQ(got.reply->errorCode, "1045");
    EXPECT_EQ(got.reply->message, refused);
  }
  Owner::Got got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, "1A0001", 1); });
  ASSERT_EQ(got.status, 0);
  EXPECT_STREQ(got.reply->errorCode, "1041");
  EXPECT_STREQ(got.reply->message, "证券代码不存在");
}

// 转账查询 gives a transfer the time the market's clock read when it was
// made: in the morning, in the afternoon, and once the day is over its close.
TEST_F(TradeEndToEndMarket, ATransferIsRecordedAtTheMarketsClock) {
  LogIn();
  Owner::Got got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestBankList(s, n, u); });
  ASSERT_STREQ(got.reply->errorCode, "0000");
  BankList banks;
  GetTradeBankList(session_, &banks);
  ASSERT_GE(banks.count, 1);
  const std::string bankCode = banks.text[0][kBankCode];
  const std::string bankAccount = banks.text[0][kBankAccount];
  struct Transfer {
    const char* name;
    int steps;              // the market's steps before it
    const char* direction;  // "1" in, "0" out
    const char* fundPassword;
  } const transfers[] = {
      {"at 10:15", simbroker::MarketStepAt(1, 1015) + 1, "1", "246810"},
      {"at 13:30", simbroker::MarketStepAt(1, 1330) + 1, "0", ""},
      {"after the close", simbroker::TradingMinutesOf(1) + 5, "1", "246810"},
  };
  int row = 1;  // after the account's earlier transfer
  for (const Transfer& t : transfers) {
    SCOPED_TRACE(t.name);
    while (market_.Steps() < t.steps) market_.Step();
    char clock[16];
    snprintf(clock, sizeof clock, "%06d", static_cast<int>(Stock("600000", 1).time));
    got = Call([&](TradeSession* s, TradeNotify n, void* u) {
      return RequestBankTransfer(s, n, u, t.fundPassword, bankCode.c_str(), bankAccount.c_str(), t.direction, "",
                                 "100.00", "人民币");
    });
    ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
    // A few steps later: the record keeps the time it was made at.
    for (int step = 0; step < 3; ++step) market_.Step();
    const int page = row / 3 + 1;
    got = Call([&](TradeSession* s, TradeNotify n, void* u) {
      return RequestTransferQuery(s, n, u, bankCode.c_str(), bankAccount.c_str(), "人民币", page);
    });
    ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
    EXPECT_EQ(Cell(got.reply.get(), row % 3, "转账方向"), std::string(t.direction) == "1" ? "转入" : "转出");
    EXPECT_EQ(Cell(got.reply.get(), row % 3, "转账时间"), clock);
    ++row;
  }
}

// The limits the quote sends (fields 44 and 45) are the ones the service
// checks and shows: 10% either side of the previous close on the main
// boards, 20% on 创业板 (300xxx, 301xxx) and 科创板 (688xxx), rounded half up
// to the cent (平安银行 closed at 10.55: 11.61 and 9.50).
TEST_F(TradeEndToEndMarket, TheQuotesLimitsAreTheServicesLimits) {
  LogIn();
  struct Case {
    const char* code;
    int market;      // the quote's
    int tradeMarket;
    const char* holder;
    int percent;
    const char* up;
    const char* down;
  } const cases[] = {
      {"000001", 2, 2, "0123456789", 10, "11.61", "9.50"},
      {"600000", 1, 1, "A123456789", 10, "7.73", "6.33"},
      {"300750", 2, 2, "0123456789", 20, "217.22", "144.82"},
      {"301269", 2, 2, "0123456789", 20, "110.98", "73.98"},
      {"688981", 1, 1, "A123456789", 20, "48.30", "32.20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const simbroker::SimStock stock = Stock(c.code, c.market);
    // The limits from the previous close, in cents, a half cent up.
    const long long close = std::llround(stock.prevClose * 100.0);
    const long long up = (close * (100 + c.percent) + 50) / 100, down = (close * (100 - c.percent) + 50) / 100;
    ASSERT_EQ(Money(static_cast<double>(up) / 100.0), c.up);
    ASSERT_EQ(Money(static_cast<double>(down) / 100.0), c.down);
    EXPECT_EQ(simbroker::QuoteFieldValue(stock, 44), up * 100) << "the quote's 涨停";
    EXPECT_EQ(simbroker::QuoteFieldValue(stock, 45), down * 100) << "the quote's 跌停";
    Owner::Got got = Call([&](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, c.code, 1); });
    ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
    EXPECT_EQ(Cell(got.reply.get(), 0, "涨停"), c.up);
    EXPECT_EQ(Cell(got.reply.get(), 0, "跌停"), c.down);
    const struct {
      long long price;  // cents
      const char* code;
    } orders[] = {{up + 1, "1037"}, {down - 1, "1037"}, {up, "0000"}, {down, "0000"}};
    for (const auto& order : orders) {
      const std::string price = Money(static_cast<double>(order.price) / 100.0);
      SCOPED_TRACE(price);
      got = Call([&](TradeSession* s, TradeNotify n, void* u) {
        return RequestPlaceOrder(s, n, u, c.tradeMarket, c.holder, c.code, "0", "100", price.c_str(),
                                 TradePriceTypeCode(c.tradeMarket, 0));
      });
      ASSERT_EQ(got.status, 0);
      EXPECT_STREQ(got.reply->errorCode, order.code) << got.reply->message;
    }
  }
}

// The programs' trade day is this computer's date, and the account's
// history lies in the dates the history pages ask for first (the last 7
// days, 31 for allotments); the holdings are what the fills left. With the
// service's own stocks and with the market's.
class TradeHistoryToday : public TradeEndToEnd, public ::testing::WithParamInterface<bool> {
 protected:
  void Configure(simtrade::TradeServiceOptions* options) override {
    options->today = simtrade::LocalTradeDay();
    options->pageSize = 1000;
    if (GetParam()) options->market = std::make_shared<simbroker::MarketTradeQuotes>(market_);
  }

  // yyyymmdd of the local date, days earlier.
  static std::string LocalDate(int daysBack) {
    using namespace std::chrono;
    const time_t now = time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const sys_days today = year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
    const year_month_day day{today - days{daysBack}};
    char text[40];
    snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
             static_cast<unsigned>(day.day()));
    return text;
  }

  simbroker::MarketData market_{5};
};

TEST_P(TradeHistoryToday, TheHistoryPagesShowItByDefaultAndHoldingsFollowTheFills) {
  LogIn();
  const std::string today = LocalDate(0), week = LocalDate(7), month = LocalDate(31);
  Owner::Got got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestDealQuery(s, n, u, week.c_str(), today.c_str(), 1);
  });
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  std::set<std::string> numbers;
  std::map<std::string, long long> bought;  // code -> shares bought less sold
  for (int row = 0; row < DataRows(got.reply.get()); ++row) {
    numbers.insert(Cell(got.reply.get(), row, "委托序号"));
    const long long quantity = std::stoll(Cell(got.reply.get(), row, "成交数量"));
    bought[Cell(got.reply.get(), row, "证券代码")] +=
        Cell(got.reply.get(), row, "买卖标志") == "买入" ? quantity : -quantity;
  }
  EXPECT_EQ(numbers, (std::set<std::string>{"901", "902", "1001", "1002", "1004"}));

  got = Call([](TradeSession* s, TradeNotify n, void* u) { return RequestHoldingsQuery(s, n, u, 1); });
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  std::map<std::string, long long> held;
  for (int row = 0; row < DataRows(got.reply.get()); ++row)
    held[Cell(got.reply.get(), row, "证券代码")] = std::stoll(Cell(got.reply.get(), row, "股份余额"));
  EXPECT_EQ(held, bought);

  got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestOrderQuery(s, n, u, week.c_str(), today.c_str(), 1);
  });
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  EXPECT_EQ(DataRows(got.reply.get()), 8);  // the two earlier buys and today's six
  got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestFundFlowQuery(s, n, u, week.c_str(), today.c_str(), 0, 1);
  });
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  EXPECT_EQ(DataRows(got.reply.get()), 6);  // the transfer and the five fills
  got = Call([&](TradeSession* s, TradeNotify n, void* u) {
    return RequestAllotmentQuery(s, n, u, month.c_str(), today.c_str(), 1);
  });
  ASSERT_STREQ(got.reply->errorCode, "0000") << got.reply->message;
  EXPECT_EQ(DataRows(got.reply.get()), 1);
}

INSTANTIATE_TEST_SUITE_P(TradeEndToEndHistory, TradeHistoryToday, ::testing::Bool());

}  // namespace

}  // namespace trade_end_to_end_test
