// Each account's book read back through its pages as the terminal reads
// them: every fill has its order and its fund-flow line, the fund flow's
// balances follow one another to the account's cash, and an account shows
// only its own shareholder codes.
#include <gtest/gtest.h>

#include <algorithm>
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
  bool Next(std::vector<Row>* rows, std::string* code, std::string* message, int* pageState, std::string* why) {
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
    *message = reply->message;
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

// The shareholder codes a login's row names.
std::set<std::string> ShareholderCodes(const Row& login) {
  std::set<std::string> codes;
  for (const char* market : {"沪A", "深A", "沪B", "深B"}) {
    auto code = login.find(market);
    if (code != login.end() && !code->second.empty()) codes.insert(code->second);
  }
  return codes;
}

// Cents of a money text ("-88.20").
long long Cents(const std::string& text) { return std::llround(std::strtod(text.c_str(), nullptr) * 100.0); }

struct Account {
  const char* account;
  const char* password;
};

// A service of its own, on the fixed stocks or trading a market.
class Books {
 public:
  explicit Books(std::shared_ptr<const simtrade::TradeMarket> market) {
    simtrade::TradeServiceOptions options;
    options.pageSize = 3;  // every list runs over several pages
    options.today = "20240315";
    options.market = std::move(market);
    service_ = simtrade::RunTradeService(options);
  }
  ~Books() {
    if (service_) simtrade::StopTradeService(service_);
  }
  Books(const Books&) = delete;
  Books& operator=(const Books&) = delete;
  bool Running() const { return service_ != nullptr; }
  std::string Address() const { return simtrade::TradeServiceAddress(service_); }

 private:
  simtrade::TradeService* service_ = nullptr;
};

// One terminal's session talking to the service.
class Client {
 public:
  explicit Client(const Books& books) : session_(CreateTradeSession()) {
    if (books.Running()) SetTradeAddress(session_, books.Address().c_str());
  }
  ~Client() { DestroyTradeSession(session_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // One request's reply rows; with code null the reply must succeed (or say
  // "no data"), else *code and *message take its first record.
  std::vector<Row> Ask(const std::function<int(TradeSession*, TradeNotify, void*)>& send, int* pageState = nullptr,
                       std::string* code = nullptr, std::string* message = nullptr) {
    std::vector<Row> rows;
    std::string got, text, why;
    int state = kTradePageOnly;
    EXPECT_GT(send(session_, Replies::Notify, &replies_), 0);
    EXPECT_TRUE(replies_.Next(&rows, &got, &text, &state, &why)) << why;
    if (code == nullptr) {
      EXPECT_TRUE(got == "0000" || got == "1010") << got << " " << text;
    }
    if (code) *code = got;
    if (message) *message = text;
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
  // Logs in; the login's row (the shareholder codes by market), empty when
  // refused.
  Row LogIn(const Account& a) {
    Ask([](TradeSession* s, TradeNotify n, void* u) { return RequestTradeCaptcha(s, n, u, 0, 4, 0); });
    char captcha[kTradeCaptchaSize];
    GetTradeCaptcha(session_, captcha);
    std::vector<Row> login = Ask([&](TradeSession* s, TradeNotify n, void* u) {
      return RequestTradeLogin(s, n, u, 0, a.account, a.password, 2, captcha);
    });
    return login.empty() ? Row() : login[0];
  }

 private:
  TradeSession* session_;
  Replies replies_;
};

// An account's pages over the week of its history (every page of each list)
// as a client signed in to it reads them.
struct WeekPages {
  Row login;
  std::vector<Row> orders, deals, flows, holdings, funds;
};

// Reads the week of each account's starting book (880001's, then
// 880002's, through one client) on a service of the fixed stocks and on one
// trading the market, and hands each to check with the service's name.
void ForEachStartingWeek(const std::function<void(const char* service, const Account&, const WeekPages&)>& check) {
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
    Client client(books);
    for (const Account& a : accounts) {
      SCOPED_TRACE(a.account);
      WeekPages week;
      week.login = client.LogIn(a);
      ASSERT_FALSE(week.login.empty()) << "not signed in";
      week.orders = client.AllPages([](TradeSession* s, TradeNotify n, void* u, int page) {
        return RequestOrderQuery(s, n, u, "20240301", "20240315", page);
      });
      week.deals = client.AllPages([](TradeSession* s, TradeNotify n, void* u, int page) {
        return RequestDealQuery(s, n, u, "20240301", "20240315", page);
      });
      week.flows = client.AllPages([](TradeSession* s, TradeNotify n, void* u, int page) {
        return RequestFundFlowQuery(s, n, u, "20240301", "20240315", 0, page);
      });
      week.holdings = client.AllPages(
          [](TradeSession* s, TradeNotify n, void* u, int page) { return RequestHoldingsQuery(s, n, u, page); });
      week.funds = client.Ask([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
      ASSERT_FALSE(week.deals.empty());
      ASSERT_EQ(week.funds.size(), 1u);
      check(service.name, a, week);
    }
  }
}

TEST(SimTradeServiceBooks, EveryFillHasItsOrderAndItsFundFlowLine) {
  // service -> account -> its order numbers
  std::map<std::string, std::map<std::string, std::set<std::string>>> ordersOf;
  ForEachStartingWeek([&](const char* service, const Account& a, const WeekPages& week) {
    const std::set<std::string> codes = ShareholderCodes(week.login);
    ASSERT_FALSE(codes.empty());
    const std::vector<Row>& orders = week.orders;
    const std::vector<Row>& deals = week.deals;
    const std::vector<Row>& flows = week.flows;
    const std::vector<Row>& holdings = week.holdings;
    const std::vector<Row>& funds = week.funds;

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
      ordersOf[service][a.account].insert(o.at("委托序号"));
    }
    for (const Row& h : holdings)
      EXPECT_TRUE(codes.count(h.at("股东代码"))) << "holding " << h.at("证券代码") << ": " << h.at("股东代码");
  });
  // The two accounts' orders are their own.
  for (auto& [service, accounts] : ordersOf) {
    for (const std::string& number : accounts["880002"])
      EXPECT_FALSE(accounts["880001"].count(number)) << service << ": " << number;
  }
}

// A price or money text in units of its last decimal ("6.715" 6715, "0.74"
// 74) and how many decimals it has.
long long Units(const std::string& text, int* decimals) {
  const size_t dot = text.find('.');
  *decimals = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
  std::string digits = text;
  if (dot != std::string::npos) digits.erase(dot, 1);
  return std::stoll(digits);
}

// The starting books hold what their fills leave. Replayed here from each
// account's 历史成交 alone: a buy adds its shares and its amount to the
// cost, a sell takes its shares off at the average cost. The holdings page
// shows each holding's 股份余额, its 成本价 (the cost a share, rounded half
// up to the decimals the page gives 当前价), 最新市值 and 浮动盈亏 (its
// value less the cost), 可用股数 (less its open sells' unfilled shares), and
// the funds line the holdings' 浮动盈亏 together.
TEST(SimTradeServiceBooks, TheStartingHoldingsAreWhatTheStartingFillsLeave) {
  ForEachStartingWeek([](const char*, const Account&, const WeekPages& week) {
    std::vector<Row> deals = week.deals;
    const std::vector<Row>& orders = week.orders;
    const std::vector<Row>& holdings = week.holdings;
    const std::vector<Row>& funds = week.funds;

    struct Held {
      long long shares = 0;
      long long cost = 0;  // cents
    };
    std::map<std::string, Held> held;
    std::stable_sort(deals.begin(), deals.end(),
                     [](const Row& x, const Row& y) { return x.at("成交日期") < y.at("成交日期"); });
    for (const Row& deal : deals) {
      Held& h = held[deal.at("证券代码")];
      const long long quantity = std::stoll(deal.at("成交数量"));
      if (deal.at("买卖标志") == "买入") {
        h.shares += quantity;
        h.cost += Cents(deal.at("成交金额"));
        continue;
      }
      ASSERT_LE(quantity, h.shares) << "a sale of shares never bought: " << deal.at("证券代码");
      const long long left = h.shares - quantity;
      h.cost = (2 * h.cost * left + h.shares) / (2 * h.shares);
      h.shares = left;
    }
    std::map<std::string, long long> underOpenSells;
    for (const Row& order : orders) {
      if (order.at("委托状态") == "未成" && order.at("买卖标志") == "卖出")
        underOpenSells[order.at("证券代码")] += std::stoll(order.at("委托数量")) - std::stoll(order.at("成交数量"));
    }

    std::set<std::string> shown, expected;
    for (const auto& [code, h] : held)
      if (h.shares > 0) expected.insert(code);
    long long profits = 0;
    for (const Row& row : holdings) {
      const std::string& code = row.at("证券代码");
      SCOPED_TRACE(code);
      shown.insert(code);
      const Held h = held[code];
      if (h.shares == 0) continue;
      EXPECT_EQ(row.at("股份余额"), std::to_string(h.shares));
      int decimals = 0;
      const long long last = Units(row.at("当前价"), &decimals);
      long long scale = 1;
      for (int i = 0; i < decimals; ++i) scale *= 10;
      // The cost a share in the price's units, rounded half up.
      const long long costAShare = (2 * h.cost * scale + 100 * h.shares) / (200 * h.shares);
      int costDecimals = 0;
      EXPECT_EQ(Units(row.at("成本价"), &costDecimals), costAShare) << "成本价 " << row.at("成本价");
      EXPECT_EQ(costDecimals, decimals);
      const long long value = (2 * last * h.shares * 100 + scale) / (2 * scale);  // cents
      EXPECT_EQ(Cents(row.at("最新市值")), value) << "最新市值 " << row.at("最新市值");
      EXPECT_EQ(Cents(row.at("浮动盈亏")), value - h.cost) << "浮动盈亏 " << row.at("浮动盈亏");
      EXPECT_EQ(row.at("可用股数"), std::to_string(h.shares - underOpenSells[code]));
      profits += value - h.cost;
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Cents(funds[0].at("浮动盈亏")), profits) << "the funds line";
  });
}

// Order numbers of rows.
std::set<std::string> Numbers(const std::vector<Row>& rows) {
  std::set<std::string> numbers;
  for (const Row& row : rows) numbers.insert(row.at("委托序号"));
  return numbers;
}

// Two terminals signed in at once, one with 880001 and one with 880002, each
// buying and cancelling in its own book. Each step of one comes right after
// the same step of the other, so that a request is never answered for the
// account that signed in last but for its own.
TEST(SimTradeServiceBooks, TwoTerminalsTradeSideBySideEachInItsOwnBook) {
  simbroker::MarketData market(5);
  const struct {
    const char* name;
    std::shared_ptr<const simtrade::TradeMarket> market;
    const char* stock;  // a 沪A stock both buy
  } services[] = {{"fixed stocks", nullptr, "600001"},
                  {"the market", std::make_shared<simbroker::MarketTradeQuotes>(market), "600000"}};
  for (const auto& service : services) {
    SCOPED_TRACE(service.name);
    Books books(service.market);
    ASSERT_TRUE(books.Running());
    struct Terminal {
      Account account;
      std::unique_ptr<Client> client;
      std::set<std::string> codes;  // its shareholder codes
      std::string holder;           // its 沪A code
      std::string order;            // the number of its buy
    } terminals[] = {{{"880001", "135790"}, nullptr, {}, {}, {}}, {{"880002", "112233"}, nullptr, {}, {}, {}}};
    auto other = [&terminals](const Terminal& t) -> const Terminal& {
      return &t == &terminals[0] ? terminals[1] : terminals[0];
    };
    for (Terminal& t : terminals) {
      t.client = std::make_unique<Client>(books);
      const Row login = t.client->LogIn(t.account);
      t.codes = ShareholderCodes(login);
      ASSERT_TRUE(login.count("沪A")) << t.account.account << " not signed in";
      t.holder = login.at("沪A");
    }
    ASSERT_NE(terminals[0].holder, terminals[1].holder);

    // The order form's question, then a buy at the lower limit, which waits.
    for (Terminal& t : terminals) {
      SCOPED_TRACE(t.account.account);
      std::string code, message;
      const std::vector<Row> info = t.client->Ask(
          [&](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, service.stock, 1); },
          nullptr, &code, &message);
      ASSERT_EQ(code + " " + message, "0000 查询成功");
      ASSERT_EQ(info.size(), 1u);
      const std::string price = info[0].at("跌停");
      t.client->Ask(
          [&](TradeSession* s, TradeNotify n, void* u) {
            return RequestPlaceOrder(s, n, u, 1, t.holder.c_str(), service.stock, "0", "100", price.c_str(),
                                     TradePriceTypeCode(1, 0));
          },
          nullptr, &code, &message);
      const std::string placed = "委托成功，委托序号：";
      ASSERT_EQ(code, "0000") << message;
      ASSERT_EQ(message.rfind(placed, 0), 0u) << message;
      t.order = message.substr(placed.size());
    }
    ASSERT_NE(terminals[0].order, terminals[1].order);

    // Each sees its own buy among its cancellable orders, and not the other's.
    for (Terminal& t : terminals) {
      SCOPED_TRACE(t.account.account);
      const std::vector<Row> open = t.client->AllPages(
          [](TradeSession* s, TradeNotify n, void* u, int page) { return RequestCancellableQuery(s, n, u, page); });
      EXPECT_TRUE(Numbers(open).count(t.order)) << "its own buy " << t.order;
      EXPECT_FALSE(Numbers(open).count(other(t).order)) << "the other's buy " << other(t).order;
      for (const Row& row : open) EXPECT_TRUE(t.codes.count(row.at("股东代码"))) << row.at("委托序号");
    }
    // The other's order is not in its book; its own cancels.
    for (Terminal& t : terminals) {
      SCOPED_TRACE(t.account.account);
      std::string code, message;
      t.client->Ask(
          [&](TradeSession* s, TradeNotify n, void* u) {
            return RequestCancelOrder(s, n, u, t.holder.c_str(), 1, other(t).order.c_str());
          },
          nullptr, &code, &message);
      EXPECT_EQ(code + " " + message, "1021 委托不存在");
    }
    for (Terminal& t : terminals) {
      SCOPED_TRACE(t.account.account);
      std::string code, message;
      t.client->Ask(
          [&](TradeSession* s, TradeNotify n, void* u) {
            return RequestCancelOrder(s, n, u, t.holder.c_str(), 1, t.order.c_str());
          },
          nullptr, &code, &message);
      EXPECT_EQ(code + " " + message, "0000 撤单成功");
    }
    // Today's orders: its own buy, cancelled; nothing of the other's.
    for (Terminal& t : terminals) {
      SCOPED_TRACE(t.account.account);
      const std::vector<Row> today = t.client->AllPages(
          [](TradeSession* s, TradeNotify n, void* u, int page) { return RequestOrderQuery(s, n, u, "", "", page); });
      const std::set<std::string> numbers = Numbers(today);
      EXPECT_FALSE(numbers.count(other(t).order)) << "the other's buy " << other(t).order;
      for (const Row& row : today) {
        EXPECT_TRUE(t.codes.count(row.at("股东代码"))) << row.at("委托序号");
        if (row.at("委托序号") == t.order) {
          EXPECT_EQ(row.at("委托状态"), "已撤");
        }
      }
      EXPECT_TRUE(numbers.count(t.order)) << "its own buy " << t.order;
      const std::vector<Row> open = t.client->AllPages(
          [](TradeSession* s, TradeNotify n, void* u, int page) { return RequestCancellableQuery(s, n, u, page); });
      EXPECT_FALSE(Numbers(open).count(t.order)) << "cancelled, still cancellable";
    }
  }
}

// A market of one stock whose last price and first ask the test sets: asks
// from that one up and bids from the last price down, a tick apart, plenty
// at every level. Prices in thousandths of a yuan, as the service keeps
// them. The accounts' starting books keep the fixed stocks, which this
// market does not quote, so the pages show only what the test trades.
class OneStockMarket : public simtrade::TradeMarket {
 public:
  struct Listing {
    const char* code;
    const char* name;
    int market;  // the trade's: 1 沪A, 3 沪B
    long long prevClose;
    long long tick;
  };
  explicit OneStockMarket(const Listing& listing) : listing_(listing), last_(listing.prevClose) {}
  void Set(long long last, long long ask) {
    std::lock_guard<std::mutex> guard(lock_);
    last_ = last;
    ask_ = ask;
  }
  bool Quote(const std::string& code, simtrade::TradeQuote* out) const override {
    if (code != listing_.code) return false;
    std::lock_guard<std::mutex> guard(lock_);
    *out = simtrade::TradeQuote{};
    out->code = code;
    out->name = listing_.name;
    out->market = listing_.market;
    out->last = last_;
    out->prevClose = listing_.prevClose;
    for (int level = 0; level < 5; ++level) {
      out->ask[level] = ask_ + level * listing_.tick;
      out->askVolume[level] = 100000;
      out->bid[level] = last_ - level * listing_.tick;
      out->bidVolume[level] = 100000;
    }
    return true;
  }
  std::vector<std::string> StartingCodes() const override { return {}; }

 private:
  const Listing listing_;
  mutable std::mutex lock_;
  long long last_;
  long long ask_ = 0;
};

// One account signed in to a service trading one stock, its trades and its
// pages.
class OneStockAccount {
 public:
  explicit OneStockAccount(const OneStockMarket::Listing& listing)
      : listing_(listing), market_(std::make_shared<OneStockMarket>(listing)), books_(market_), client_(books_) {}
  OneStockMarket& Market() { return *market_; }
  bool SignedIn() {
    if (!books_.Running()) return false;
    const Row login = client_.LogIn({"880001", "135790"});
    auto holder = login.find(listing_.market == 3 ? "沪B" : "沪A");
    if (holder == login.end()) return false;
    holder_ = holder->second;
    return true;
  }
  // An order at a limit price: the service's code and message.
  std::string Trade(const char* side, const char* quantity, const char* price) {
    std::string code, message;
    client_.Ask(
        [&](TradeSession* s, TradeNotify n, void* u) {
          return RequestPlaceOrder(s, n, u, listing_.market, holder_.c_str(), listing_.code, side, quantity, price,
                                   TradePriceTypeCode(listing_.market, 0));
        },
        nullptr, &code, &message);
    return code + " " + message;
  }
  std::vector<Row> Holdings() {
    return client_.AllPages(
        [](TradeSession* s, TradeNotify n, void* u, int page) { return RequestHoldingsQuery(s, n, u, page); });
  }
  std::vector<Row> Funds() {
    return client_.Ask([](TradeSession* s, TradeNotify n, void* u) { return RequestFundsQuery(s, n, u, 1); });
  }
  // The order form's question for the stock: side 1 the buy form's, 2 the sell form's.
  std::vector<Row> OrderInfo(int side = 1) {
    const char* code = listing_.code;
    return client_.Ask(
        [code, side](TradeSession* s, TradeNotify n, void* u) { return RequestOrderInfo(s, n, u, code, side); });
  }
  // A 撤单 of the order: the service's code and message.
  std::string Cancel(const std::string& number) {
    std::string code, message;
    client_.Ask(
        [&](TradeSession* s, TradeNotify n, void* u) {
          return RequestCancelOrder(s, n, u, holder_.c_str(), listing_.market, number.c_str());
        },
        nullptr, &code, &message);
    return code + " " + message;
  }
  std::vector<Row> TodaysDeals() {
    return client_.AllPages([](TradeSession* s, TradeNotify n, void* u, int page) {
      return RequestDealQuery(s, n, u, "", "", page);
    });
  }
  std::vector<Row> TodaysOrders() {
    return client_.AllPages([](TradeSession* s, TradeNotify n, void* u, int page) {
      return RequestOrderQuery(s, n, u, "", "", page);
    });
  }
  std::vector<Row> TodaysFundFlow() {
    return client_.AllPages([](TradeSession* s, TradeNotify n, void* u, int page) {
      return RequestFundFlowQuery(s, n, u, "", "", 0, page);
    });
  }

 private:
  const OneStockMarket::Listing listing_;
  std::shared_ptr<OneStockMarket> market_;
  Books books_;
  Client client_;
  std::string holder_;
};

// A holding's cost is what its fills cost: 1,000 bought at 6.75 and 100 at
// 6.96 cost 7,446.00, 6.769… a share (6.77 shown), and at 6.95 they gain
// 199.00, on the holdings page and in the funds line alike. A sell leaves
// the shares kept at that average. A B share keeps its three decimals
// throughout: 1,000 at 0.743 and 300 at 0.745 cost 966.50, 0.74346… a share
// (0.743 shown), and at 0.744 gain 0.70.
TEST(SimTradeServiceBooks, AHoldingCostsWhatItsFillsCost) {
  struct Step {
    const char* name;
    long long last, ask;                   // the market before the trade, thousandths
    const char* side;                      // "0" buy, "1" sell
    const char* quantity;
    const char* price;
    long long lastAfter;                   // the market the pages value at
    const char* shares;
    const char* cost;                      // 成本价
    const char* value;                     // 最新市值
    const char* profit;                    // 浮动盈亏
  };
  const struct {
    OneStockMarket::Listing listing;
    std::vector<Step> steps;
  } stocks[] = {
      {{"600000", "浦发银行", 1, 7030, 10},
       {{"1,000 at 6.75", 6750, 6750, "0", "1000", "6.75", 6750, "1000", "6.75", "6750.00", "0.00"},
        {"then 100 at 6.96", 6960, 6960, "0", "100", "6.96", 6950, "1100", "6.77", "7645.00", "199.00"},
        {"then 600 sold at 6.95", 6950, 6960, "1", "600", "6.95", 6950, "500", "6.77", "3475.00", "90.45"}}},
      {{"900911", "金桥B股", 3, 744, 1},
       {{"1,000 at 0.743", 742, 743, "0", "1000", "0.743", 742, "1000", "0.743", "742.00", "-1.00"},
        {"then 300 at 0.745", 744, 745, "0", "300", "0.745", 744, "1300", "0.743", "967.20", "0.70"},
        {"then 55 sold at 0.744", 744, 745, "1", "55", "0.744", 744, "1245", "0.743", "926.28", "0.67"}}},
  };
  for (const auto& stock : stocks) {
    SCOPED_TRACE(stock.listing.code);
    OneStockAccount account(stock.listing);
    ASSERT_TRUE(account.SignedIn());
    for (const Step& step : stock.steps) {
      SCOPED_TRACE(step.name);
      account.Market().Set(step.last, step.ask);
      EXPECT_EQ(account.Trade(step.side, step.quantity, step.price).substr(0, 4), "0000");
      account.Market().Set(step.lastAfter, step.lastAfter + stock.listing.tick);
      const std::vector<Row> holdings = account.Holdings();
      ASSERT_EQ(holdings.size(), 1u);
      const Row& h = holdings[0];
      EXPECT_EQ(h.at("证券代码"), stock.listing.code);
      EXPECT_EQ(h.at("股份余额"), step.shares);
      EXPECT_EQ(h.at("成本价"), step.cost);
      EXPECT_EQ(h.at("最新市值"), step.value);
      EXPECT_EQ(h.at("浮动盈亏"), step.profit);
      const std::vector<Row> funds = account.Funds();
      ASSERT_EQ(funds.size(), 1u);
      EXPECT_EQ(funds[0].at("最新市值"), step.value);
      EXPECT_EQ(funds[0].at("浮动盈亏"), step.profit) << "the account's";
    }
  }
}

// What open sells hold stays theirs: a sell that fills as it is placed
// takes only the shares no other order holds, a resting sell that the
// market fills later gives up only its own, and a 撤单 gives back what its
// order held. After every step the holdings page's 可用股数 and the sell
// form's (its 最大可卖) are 股份余额 less the unfilled open sells.
TEST(SimTradeServiceBooks, OpenSellsKeepTheSharesTheyHold) {
  struct Step {
    const char* name;
    long long last, ask;   // the market from this step on (0: as it was), thousandths
    const char* side;      // "0" buy, "1" sell, "cancel" the last order placed, null nothing
    const char* quantity;
    const char* price;
    const char* reply;     // its code and the start of its message
    const char* shares;    // 股份余额 after it
    const char* available; // 可用股数 after it
  } const steps[] = {
      {"500 bought", 7390, 7400, "0", "500", "7.40", "0000 委托成功", "500", "500"},
      {"166 to sell above the bid", 0, 0, "1", "166", "7.50", "0000 委托成功", "500", "334"},
      {"167 sold at the bid", 0, 0, "1", "167", "7.39", "0000 委托成功", "333", "167"},
      {"168 more: what the open sell holds is not free", 0, 0, "1", "168", "7.39", "1039 可用股数不足", "333", "167"},
      {"the market reaches the open sell's price", 7500, 7510, nullptr, nullptr, nullptr, "", "167", "167"},
      {"100 to sell above the bid", 0, 0, "1", "100", "7.60", "0000 委托成功", "167", "67"},
      {"its 撤单", 0, 0, "cancel", nullptr, nullptr, "0000 撤单成功", "167", "167"},
  };
  OneStockAccount account({"600000", "浦发银行", 1, 7030, 10});
  ASSERT_TRUE(account.SignedIn());
  const std::string placed = "0000 委托成功，委托序号：";
  std::string lastOrder;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.last > 0) account.Market().Set(step.last, step.ask);
    std::string reply;
    if (step.side != nullptr && std::string(step.side) == "cancel") {
      reply = account.Cancel(lastOrder);
    } else if (step.side != nullptr) {
      reply = account.Trade(step.side, step.quantity, step.price);
      if (reply.rfind(placed, 0) == 0) lastOrder = reply.substr(placed.size());
    }
    EXPECT_EQ(reply.substr(0, std::string(step.reply).size()), step.reply) << reply;
    const std::vector<Row> holdings = account.Holdings();
    ASSERT_EQ(holdings.size(), 1u);
    EXPECT_EQ(holdings[0].at("股份余额"), step.shares);
    EXPECT_EQ(holdings[0].at("可用股数"), step.available) << "the holdings page";
    const std::vector<Row> sellForm = account.OrderInfo(2);
    ASSERT_EQ(sellForm.size(), 1u);
    EXPECT_EQ(sellForm[0].at("可用股数"), step.available) << "the sell form's 最大可卖";
  }
}

// Thousandths of a yuan of a price text ("0.743", "7.04").
long long Thousandths(const std::string& text) { return std::llround(std::strtod(text.c_str(), nullptr) * 1000.0); }

// The order form's 可买数量 is what the cash available buys at the first
// ask, in whole lots of 100: the lots it names fit the cash, one more does
// not.
void ExpectBuysWhatTheCashBuys(const Row& info) {
  const long long shares = std::stoll(info.at("可买数量"));
  const long long cash = Cents(info.at("可用金额")) * 10;  // thousandths, as the ask
  const long long ask = Thousandths(info.at("卖1价"));
  EXPECT_EQ(shares % 100, 0) << shares;
  EXPECT_LE(shares * ask, cash) << shares << " at " << info.at("卖1价") << " for " << info.at("可用金额");
  EXPECT_GT((shares + 100) * ask, cash) << shares << " at " << info.at("卖1价") << " for " << info.at("可用金额");
}

// A B share is traded at its own three decimals: the order form's prices,
// limits and 可买数量, an order at a thousandth, its fill and the fill's
// amount, the orders' 委托价格 among today's orders; a price finer than the
// stock's tick is refused, on either kind of share.
TEST(SimTradeServiceBooks, ABShareTradesAtItsThreeDecimals) {
  OneStockAccount b({"900911", "金桥B股", 3, 744, 1});
  ASSERT_TRUE(b.SignedIn());
  b.Market().Set(742, 743);
  const std::vector<Row> info = b.OrderInfo();
  ASSERT_EQ(info.size(), 1u);
  for (const auto& [column, text] : std::vector<std::pair<const char*, const char*>>{
           {"当前价", "0.742"}, {"昨收盘", "0.744"}, {"卖1价", "0.743"}, {"卖2价", "0.744"},
           {"买1价", "0.742"}, {"买2价", "0.741"}, {"涨停", "0.818"}, {"跌停", "0.670"}}) {
    EXPECT_EQ(info[0].at(column), text) << column;
  }
  ExpectBuysWhatTheCashBuys(info[0]);
  EXPECT_EQ(b.Trade("0", "100", "0.7431").substr(0, 4), "1036") << "finer than a thousandth";
  EXPECT_EQ(b.Trade("0", "100", "0.742").substr(0, 4), "0000") << "below the ask: it waits";
  EXPECT_EQ(b.Trade("0", "1000", "0.743").substr(0, 4), "0000");
  const std::vector<Row> deals = b.TodaysDeals();
  ASSERT_FALSE(deals.empty());
  const Row& fill = deals.back();
  EXPECT_EQ(fill.at("证券代码"), "900911");
  EXPECT_EQ(fill.at("成交价格"), "0.743");
  EXPECT_EQ(fill.at("成交金额"), "743.00");

  OneStockAccount a({"600000", "浦发银行", 1, 7030, 10});
  ASSERT_TRUE(a.SignedIn());
  a.Market().Set(7030, 7040);
  const std::vector<Row> aInfo = a.OrderInfo();
  ASSERT_EQ(aInfo.size(), 1u);
  EXPECT_EQ(aInfo[0].at("卖1价"), "7.04");
  ExpectBuysWhatTheCashBuys(aInfo[0]);
  EXPECT_EQ(a.Trade("0", "100", "7.035").substr(0, 4), "1036") << "finer than a cent";
  EXPECT_EQ(a.Trade("0", "100", "7.04").substr(0, 4), "0000");

  struct Placed {
    OneStockAccount* account;
    const char* code;
    std::vector<std::string> prices;  // 委托价格 of the stock's orders today, in order
  } const placed[] = {{&b, "900911", {"0.742", "0.743"}}, {&a, "600000", {"7.04"}}};
  for (const Placed& p : placed) {
    std::vector<std::string> prices;
    for (const Row& order : p.account->TodaysOrders())
      if (order.at("证券代码") == p.code) prices.push_back(order.at("委托价格"));
    EXPECT_EQ(prices, p.prices) << p.code;
  }
}

// An odd lot of a B share comes to a half cent, 55 at 0.745 to 40.975, and
// is 40.98 wherever it shows: the holding's value at 0.745, the sale among
// today's deals and its line in the fund flow.
TEST(SimTradeServiceBooks, AnOddLotOfABShareComesToTheSameCentEverywhere) {
  OneStockAccount b({"900911", "金桥B股", 3, 744, 1});
  ASSERT_TRUE(b.SignedIn());
  b.Market().Set(745, 745);
  ASSERT_EQ(b.Trade("0", "100", "0.745").substr(0, 4), "0000");
  ASSERT_EQ(b.Trade("1", "45", "0.745").substr(0, 4), "0000");
  const std::vector<Row> holdings = b.Holdings();
  ASSERT_EQ(holdings.size(), 1u);
  EXPECT_EQ(holdings[0].at("股份余额"), "55");
  EXPECT_EQ(holdings[0].at("最新市值"), "40.98") << "the holding";

  ASSERT_EQ(b.Trade("1", "55", "0.745").substr(0, 4), "0000");
  const std::vector<Row> deals = b.TodaysDeals();
  ASSERT_FALSE(deals.empty());
  EXPECT_EQ(deals.back().at("成交数量"), "55");
  EXPECT_EQ(deals.back().at("成交金额"), "40.98") << "today's deals";
  const std::vector<Row> flows = b.TodaysFundFlow();
  ASSERT_FALSE(flows.empty());
  EXPECT_EQ(flows.back().at("摘要"), "证券卖出");
  EXPECT_EQ(flows.back().at("发生金额"), "40.98") << "the fund flow";
}

}  // namespace

}  // namespace sim_trade_books_test
