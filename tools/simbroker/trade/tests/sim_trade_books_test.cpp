// Each account's book read back through its pages as the terminal reads
// them: every fill has its order and its fund-flow line, the fund flow's
// balances follow one another to the account's cash, and an account shows
// only its own shareholder codes.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/string_helpers.h"
#include "tools/simbroker/market_data.h"
#include "tools/simbroker/trade/trade_service.h"
#include "tools/simbroker/trade_market.h"
#include "trading/trade_requests.h"

namespace sim_trade_books_test {

namespace {

using Row = std::map<std::string, std::string>;

// The replies of one session, one at a time.
class Replies {
 public:
  static void Notify(void* user, int status, TradeReply* reply) {
    auto* self = static_cast<Replies*>(user);
    std::lock_guard<std::mutex> guard(self->lock_);
    self->got_.push_back({status, reply});
    self->changed_.notify_all();
  }
  // The next reply's rows by column name; false (with the reason) when none
  // came in time or it failed.
  bool Next(std::vector<Row>* rows, std::string* code, int* pageState, std::string* why) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!changed_.wait_for(guard, std::chrono::seconds(60), [this] { return !got_.empty(); })) {
      *why = "no reply in time";
      return false;
    }
    auto [status, reply] = got_.front();
    got_.pop_front();
    guard.unlock();
    std::unique_ptr<TradeReply, void (*)(TradeReply*)> owned(reply, FreeTradeReply);
    if (status != 0) {
      *why = "status " + std::to_string(status);
      return false;
    }
    *code = reply->errorCode;
    *pageState = reply->pageState;
    rows->clear();
    if (reply->records == nullptr || reply->records->next == nullptr) return true;
    const StringList* names = reply->records->next->fields;
    for (const RecordList* data = reply->records->next->next; data != nullptr; data = data->next) {
      Row row;
      const StringList* value = data->fields;
      for (const StringList* name = names; name != nullptr && value != nullptr; name = name->next, value = value->next)
        row[name->text] = value->text;
      rows->push_back(row);
    }
    return true;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::pair<int, TradeReply*>> got_;
};

// Cents of a money text ("-88.20").
long long Cents(const std::string& text) { return std::llround(std::strtod(text.c_str(), nullptr) * 100.0); }

struct Account {
  const char* account;
  const char* password;
};

// A service of its own (on the fixed stocks, or trading a market) and a
// session talking to it.
class Books {
 public:
  explicit Books(std::shared_ptr<const simtrade::TradeMarket> market) {
    simtrade::TradeServiceOptions options;
    options.pageSize = 3;  // every list runs over several pages
    options.today = "20240315";
    options.market = std::move(market);
    service_ = simtrade::RunTradeService(options);
    session_ = CreateTradeSession();
    if (service_) SetTradeAddress(session_, simtrade::TradeServiceAddress(service_).c_str());
  }
  ~Books() {
    DestroyTradeSession(session_);
    if (service_) simtrade::StopTradeService(service_);
  }
  bool Running() const { return service_ != nullptr; }

  // One request's reply.
  std::vector<Row> Ask(const std::function<int(TradeSession*, TradeNotify, void*)>& send, int* pageState = nullptr) {
    std::vector<Row> rows;
    std::string code, why;
    int state = kTradePageOnly;
    EXPECT_GT(send(session_, Replies::Notify, &replies_), 0);
    EXPECT_TRUE(replies_.Next(&rows, &code, &state, &why)) << why;
    EXPECT_TRUE(code == "0000" || code == "1010") << code;
    if (pageState) *pageState = state;
    return rows;
  }
  // Every page of a list, page 1 on.
  std::vector<Row> AllPages(const std::function<int(TradeSession*, TradeNotify, void*, int)>& send) {
    std::vector<Row> all;
    for (int page = 1; page <= 50; ++page) {
      int state = kTradePageOnly;
      std::vector<Row> rows = Ask([&](TradeSession* s, TradeNotify n, void* u) { return send(s, n, u, page); }, &state);
      all.insert(all.end(), rows.begin(), rows.end());
      if (state != kTradePageFirstOfMore && state != kTradePageMiddle) break;
    }
    return all;
  }
  // Logs in; the shareholder codes the login names.
  std::set<std::string> LogIn(const Account& a) {
    Ask([](TradeSession* s, TradeNotify n, void* u) { return RequestTradeCaptcha(s, n, u, 0, 4, 0); });
    char captcha[kTradeCaptchaSize];
    GetTradeCaptcha(session_, captcha);
    std::vector<Row> login = Ask([&](TradeSession* s, TradeNotify n, void* u) {
      return RequestTradeLogin(s, n, u, 0, a.account, a.password, 2, captcha);
    });
    std::set<std::string> codes;
    if (login.empty()) return codes;
    for (const char* market : {"沪A", "深A", "沪B", "深B"})
      if (!login[0][market].empty()) codes.insert(login[0][market]);
    return codes;
  }

 private:
  simtrade::TradeService* service_ = nullptr;
  TradeSession* session_ = nullptr;
  Replies replies_;
};

TEST(SimTradeServiceBooks, EveryFillHasItsOrderAndItsFundFlowLine) {
  simbroker::MarketData market(5);
  const struct {
    const char* name;
    std::shared_ptr<const simtrade::TradeMarket> market;
  } services[] = {{"fixed stocks", nullptr}, {"the market", std::make_shared<simbroker::MarketTradeQuotes>(market)}};
  const Account accounts[] = {{"880001", "135790"}, {"880002", "112233"}};
  for (const auto& service : services) {
    SCOPED_TRACE(service.name);
    Books books(service.market);
    ASSERT_TRUE(books.Running());
    std::map<std::string, std::set<std::string>> ordersOf;  // account -> order numbers
    for (const Account& a : accounts) {
      SCOPED_TRACE(a.account);
      const std::set<std::string> codes = books.LogIn(a);
      ASSERT_FALSE(codes.empty());
      const std::vector<Row> orders = books.AllPages([](TradeSession* s, TradeNotify n, void* u, int page) {
        return RequestOrderQuery(s, n, u, "20240301", "20240315", page);
      });
      const std::vector<Row> deals = books.AllPages([](TradeSession* s, TradeNotify n, void* u, int page) {
        return RequestDealQuery(s, n, u, "20240301", "20240315", page);
      });
      const std::vector<Row> flows = books.AllPages([](TradeSession* s, TradeNotify n, void* u, int page) {
        return RequestFundFlowQuery(s, n, u, "20240301", "20240315", 0, page);
      });
      const std::vector<Row> holdings = books.AllPages(
          [](TradeSession* s, TradeNotify n, void* u, int page) { return RequestHoldingsQuery(s, n, u, page); });
      const std::vector<Row> funds =
          books.Ask([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
      ASSERT_FALSE(deals.empty());
      ASSERT_EQ(funds.size(), 1u);

      // Each fill: its order (number, date, stock, side, no more than ordered)
      // and a fund-flow line of its day and amount, each line used once.
      std::vector<bool> used(flows.size(), false);
      for (const Row& deal : deals) {
        SCOPED_TRACE("fill of order " + deal.at("委托序号") + " on " + deal.at("成交日期"));
        const Row* order = nullptr;
        for (const Row& o : orders)
          if (o.at("委托序号") == deal.at("委托序号")) order = &o;
        ASSERT_NE(order, nullptr) << "no order for the fill";
        EXPECT_EQ(order->at("委托日期"), deal.at("成交日期"));
        EXPECT_EQ(order->at("证券代码"), deal.at("证券代码"));
        EXPECT_EQ(order->at("买卖标志"), deal.at("买卖标志"));
        EXPECT_LE(std::stoll(deal.at("成交数量")), std::stoll(order->at("委托数量")));
        const bool buy = deal.at("买卖标志") == "买入";
        const long long amount = (buy ? -1 : 1) * Cents(deal.at("成交金额"));
        bool found = false;
        for (size_t k = 0; k < flows.size() && !found; ++k) {
          if (used[k] || flows[k].at("发生日期") != deal.at("成交日期") ||
              flows[k].at("摘要") != (buy ? "证券买入" : "证券卖出") || Cents(flows[k].at("发生金额")) != amount)
            continue;
          used[k] = found = true;
        }
        EXPECT_TRUE(found) << "no fund-flow line of " << amount << " cents";
      }
      // The balances follow the amounts, dates in order, and end at the cash.
      ASSERT_FALSE(flows.empty());
      for (size_t k = 1; k < flows.size(); ++k) {
        EXPECT_LE(flows[k - 1].at("发生日期"), flows[k].at("发生日期")) << k;
        EXPECT_EQ(Cents(flows[k].at("资金余额")), Cents(flows[k - 1].at("资金余额")) + Cents(flows[k].at("发生金额")))
            << "line " << k;
      }
      EXPECT_EQ(Cents(flows.back().at("资金余额")), Cents(funds[0].at("资金余额")));
      // Only the account's own shareholder codes.
      for (const Row& o : orders) {
        EXPECT_TRUE(codes.count(o.at("股东代码"))) << "order " << o.at("委托序号") << ": " << o.at("股东代码");
        ordersOf[a.account].insert(o.at("委托序号"));
      }
      for (const Row& h : holdings)
        EXPECT_TRUE(codes.count(h.at("股东代码"))) << "holding " << h.at("证券代码") << ": " << h.at("股东代码");
    }
    // The two accounts' orders are their own.
    for (const std::string& number : ordersOf["880002"]) EXPECT_FALSE(ordersOf["880001"].count(number)) << number;
  }
}

}  // namespace

}  // namespace sim_trade_books_test
