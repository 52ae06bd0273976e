// The trade service's requests: login, orders, cancels, queries, transfers,
// the paging of lists, and the book they read and change (quotes, holdings,
// fills). Each runs under the service's lock on a connection thread.
#include "tools/simbroker/trade/trade_service_state.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "tools/simbroker/cipher/sim_blowfish.h"
#include "trading/trade_key.h"

namespace simtrade {
namespace {

std::string Money(long long cents) {
  char text[40];
  snprintf(text, sizeof(text), "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100, std::llabs(cents) % 100);
  return text;
}

// a / b rounded to the nearest whole number, a half away from zero; b > 0.
long long RoundedQuotient(long long a, long long b) {
  return a >= 0 ? (2 * a + b) / (2 * b) : -((b - 2 * a) / (2 * b));
}

// A B share (沪B, 深B) is priced to three decimals, every other stock to two.
int PriceDecimals(int market) { return market == 3 || market == 4 ? 3 : 2; }
long long Tick(int market) { return PriceDecimals(market) == 3 ? 1 : 10; }

// A price (thousandths) as the pages show it: "6.75", "0.742".
std::string PriceText(long long price, int market) {
  char text[40];
  if (PriceDecimals(market) == 3) {
    snprintf(text, sizeof(text), "%s%lld.%03lld", price < 0 ? "-" : "", std::llabs(price) / 1000,
             std::llabs(price) % 1000);
    return text;
  }
  return Money(RoundedQuotient(price, 10));
}

// The average price a share of a holding whose shares cost `cost` (cents,
// all together), rounded once to the stock's decimals.
std::string AveragePriceText(long long cost, long long shares, int market) {
  const long long tick = Tick(market);
  return PriceText(RoundedQuotient(cost * 10, shares * tick) * tick, market);
}

const char* MarketName(int market) {
  switch (market) {
    case 1: return "沪A";
    case 2: return "深A";
    case 3: return "沪B";
    case 4: return "深B";
    case 12: return "三板A";
    case 13: return "三板B";
    default: return "";
  }
}

// Parses a non-negative decimal amount with at most `decimals` decimals (2
// or 3) into hundredths or thousandths; false for anything else.
bool ParseDecimal(const std::string& text, int decimals, long long* value) {
  if (text.empty() || text.size() > 15) return false;
  long long whole = 0;
  long long fraction = 0;
  int fractionDigits = -1;
  for (char ch : text) {
    if (ch == '.') {
      if (fractionDigits >= 0) return false;
      fractionDigits = 0;
      continue;
    }
    if (ch < '0' || ch > '9') return false;
    if (fractionDigits < 0) {
      whole = whole * 10 + (ch - '0');
    } else if (++fractionDigits <= decimals) {
      fraction = fraction * 10 + (ch - '0');
    } else {
      return false;
    }
  }
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  for (int i = std::max(fractionDigits, 0); i < decimals; ++i) fraction *= 10;
  *value = whole * scale + fraction;
  return true;
}

bool ParseCents(const std::string& text, long long* cents) { return ParseDecimal(text, 2, cents); }

// An order's price in thousandths, to the stock's decimals.
bool ParsePrice(const std::string& text, int market, long long* price) {
  if (!ParseDecimal(text, PriceDecimals(market), price)) return false;
  if (PriceDecimals(market) == 2) *price *= 10;
  return true;
}

bool ParseCount(const std::string& text, long long* value) {
  if (text.empty() || text.size() > 9) return false;
  *value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    *value = *value * 10 + (ch - '0');
  }
  return true;
}

// A fixed stock's quote: asks a tick apart above its price, bids a tick
// apart from it down.
TradeQuote FixedQuote(const Stock& stock) {
  TradeQuote q;
  q.code = stock.code;
  q.name = stock.name;
  q.market = stock.market;
  q.last = stock.last;
  q.prevClose = stock.prevClose;
  for (int level = 1; level <= 5; ++level) {
    if (stock.askKind != 1) {
      q.ask[level - 1] = stock.last + level * Tick(stock.market);
      q.askVolume[level - 1] = level * 100;
    }
    q.bid[level - 1] = stock.last - (level - 1) * Tick(stock.market);
    q.bidVolume[level - 1] = level * 200;
  }
  q.firstAskReadsZero = stock.askKind == 2;
  return q;
}

// percent of the previous close, rounded half up to the stock's tick.
long long PartOfClose(const TradeQuote& q, int percent) {
  const long long tick = Tick(q.market);
  return RoundedQuotient(q.prevClose * percent, 100 * tick) * tick;
}

ReplyTable Error(const std::string& code, const std::string& message) {
  ReplyTable table;
  table.code = code;
  table.message = message;
  return table;
}

// Inclusive date filter; both empty means today.
bool DateRange(const std::string& start, const std::string& end, const std::string& today, std::string* from,
               std::string* to, ReplyTable* error) {
  if (start.empty() && end.empty()) {
    *from = today;
    *to = today;
    return true;
  }
  auto valid = [](const std::string& d) {
    return d.size() == 8 && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!valid(start) || !valid(end)) {
    *error = Error("1012", "日期格式错误");
    return false;
  }
  if (start > end) {
    *error = Error("1011", "起始日期不能晚于结束日期");
    return false;
  }
  *from = start;
  *to = end;
  return true;
}

Holding* FindHolding(Book& book, const std::string& code) {
  for (auto& holding : book.holdings) {
    if (holding.code == code) return &holding;
  }
  return nullptr;
}

bool CredentialsOk(const SimAccount& a, const DecodedRequest& request) {
  return request.fields.size() >= 3 && request.fields[1] == a.account && request.fields[2] == a.password;
}

bool HoldsCode(const SimAccount& a, const std::string& holder) {
  for (const auto& entry : a.holders) {
    if (entry.second == holder) return true;
  }
  return false;
}

}  // namespace

long long FrozenCash(const Book& book) {
  long long frozen = 0;
  for (const auto& order : book.orders) {
    if (order.side == 0 && order.status == "未成") frozen += AmountOf(order.price, order.quantity - order.filled);
  }
  return frozen;
}

long long SharesUnderOpenSells(const Book& book, const std::string& code) {
  long long held = 0;
  for (const auto& order : book.orders) {
    if (order.side == 1 && order.status == "未成" && order.code == code) held += order.quantity - order.filled;
  }
  return held;
}

long long AvailableShares(const Book& book, const Holding& holding) {
  return holding.shares - SharesUnderOpenSells(book, holding.code);
}

bool BookIsSound(const Book& book) {
  for (const auto& holding : book.holdings) {
    if (holding.shares < 0 || holding.cost < 0 || AvailableShares(book, holding) < 0) return false;
  }
  for (const auto& order : book.orders) {
    if (order.side != 1 || order.status != "未成") continue;
    const auto held = std::find_if(book.holdings.begin(), book.holdings.end(),
                                   [&order](const Holding& holding) { return holding.code == order.code; });
    if (held == book.holdings.end()) return false;  // a sell of shares never held
  }
  return book.cash >= FrozenCash(book);
}

void HoldFill(Book* book, const std::string& code, int side, long long price, long long quantity) {
  Holding* holding = FindHolding(*book, code);
  if (side == 0) {
    if (holding == nullptr) {
      book->holdings.push_back({code, quantity, AmountOf(price, quantity)});
      return;
    }
    holding->cost += AmountOf(price, quantity);
    holding->shares += quantity;
    return;
  }
  if (holding == nullptr) return;
  // The shares left keep the average cost: their part of the cost stays.
  const long long left = std::max(0LL, holding->shares - quantity);
  holding->cost = holding->shares > 0 ? RoundedQuotient(holding->cost * left, holding->shares) : 0;
  holding->shares = left;
}

void HoldingsOfDeals(Book* book) {
  std::vector<const Deal*> deals;
  for (const auto& deal : book->deals) deals.push_back(&deal);
  std::stable_sort(deals.begin(), deals.end(), [](const Deal* a, const Deal* b) { return a->date < b->date; });
  book->holdings.clear();
  for (const Deal* deal : deals) HoldFill(book, deal->code, deal->side, deal->price, deal->quantity);
}

bool TradeService::QuoteOf(const std::string& code, TradeQuote* out) const {
  bool found = false;
  if (options.market) {
    found = options.market->Quote(code, out) && out->prevClose > 0;
  } else {
    for (const auto& stock : stocks) {
      if (stock.code != code) continue;
      *out = FixedQuote(stock);
      found = true;
      break;
    }
  }
  if (!found) return false;
  if (out->upLimit <= 0) out->upLimit = PartOfClose(*out, 110);
  if (out->downLimit <= 0) out->downLimit = PartOfClose(*out, 90);
  return true;
}

ReplyTable TradeService::NotTraded(const std::string& code, const char* unknownCode) const {
  if (options.market && options.market->IsFund(code)) return Error("1045", "演示券商不交易基金");
  return Error(unknownCode, "证券代码不存在");
}

std::string TradeService::ClockTime() const {
  std::string time = options.market ? options.market->ClockTime() : std::string();
  if (!time.empty()) return time;
  const time_t now = ::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  snprintf(text, sizeof(text), "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string TradeService::NameOf(const std::string& code) const {
  TradeQuote quote;
  return QuoteOf(code, &quote) ? quote.name : std::string();
}

int TradeService::MarketOf(const std::string& code) const {
  TradeQuote quote;
  return QuoteOf(code, &quote) ? quote.market : 0;
}

std::string TradeService::NewToken(const char* kind) {
  char text[40];
  snprintf(text, sizeof(text), "%s%s%012d", kind, run.c_str(), nextToken++);
  return text;
}

SimAccount* TradeService::AccountOf(const DecodedRequest& request) {
  if (options.checkToken) {
    auto session = loginSessions.find(request.token);
    return session == loginSessions.end() ? nullptr : &accounts[session->second];
  }
  const std::string& named = request.fields[1];
  const bool byHolder = request.code == "01" || request.code == "02";
  for (auto& a : accounts) {
    if (byHolder ? HoldsCode(a, named) : a.account == named) return &a;
  }
  return &accounts[0];
}

void TradeService::MatchOpenOrders() {
  if (!options.market) return;
  for (auto& a : accounts) {
    for (auto& order : a.book.orders) {
      if (order.status != "未成") continue;
      TradeQuote q;
      if (!QuoteOf(order.code, &q)) continue;
      if (order.side == 0 && q.ask[0] > 0 && order.price >= q.ask[0]) Fill(a.book, order, q.ask[0]);
      if (order.side == 1 && q.bid[0] > 0 && order.price <= q.bid[0]) Fill(a.book, order, q.bid[0]);
    }
  }
}

// The accounts' starting books in the market's stocks, priced from their
// previous closes: 880001's open buy well below the market and its open
// sell well above it, so they wait; 880002's one earlier buy.
void TradeService::StartingBooks(const std::vector<std::string>& codes, const std::map<int, std::string>& firstHolders,
                                 Book* first, Book* second) {
  TradeQuote q[4];
  for (size_t i = 0; i < 4; ++i) {
    if (i >= codes.size() || !QuoteOf(codes[i], &q[i])) return;
  }
  auto at = [](const TradeQuote& quote, int percent) { return PartOfClose(quote, percent); };
  auto holderOf = [&firstHolders](const TradeQuote& quote) {
    auto holder = firstHolders.find(quote.market);
    return holder == firstHolders.end() ? std::string() : holder->second;
  };
  const std::string& t = options.today;
  const std::string firstDay = DaysBefore(t, kFirstDealDaysBack), secondDay = DaysBefore(t, kSecondDealDaysBack);
  // The holdings are what the fills below leave: [0] 900 + 100, [1] 600 -
  // 100, [3] 100 (HoldingsOfDeals, once the books are set).
  first->orders = {{901, firstDay, q[0].code, 0, at(q[0], 95), 900, 900, "已成", holderOf(q[0]), q[0].market},
                   {902, secondDay, q[1].code, 0, at(q[1], 103), 600, 600, "已成", holderOf(q[1]), q[1].market},
                   {1001, t, q[0].code, 0, at(q[0], 100), 100, 100, "已成", holderOf(q[0]), q[0].market},
                   {1002, t, q[1].code, 1, at(q[1], 100), 100, 100, "已成", holderOf(q[1]), q[1].market},
                   {1003, t, q[2].code, 0, at(q[2], 93), 200, 0, "未成", holderOf(q[2]), q[2].market},
                   {1004, t, q[3].code, 0, at(q[3], 100), 100, 100, "已成", holderOf(q[3]), q[3].market},
                   {1005, t, q[0].code, 1, at(q[0], 108), 100, 0, "未成", holderOf(q[0]), q[0].market},
                   {1006, t, q[1].code, 0, at(q[1], 95), 100, 0, "已撤", holderOf(q[1]), q[1].market}};
  first->deals = {{firstDay, 901, q[0].code, 0, at(q[0], 95), 900},
                  {secondDay, 902, q[1].code, 0, at(q[1], 103), 600},
                  {t, 1001, q[0].code, 0, at(q[0], 100), 100},
                  {t, 1002, q[1].code, 1, at(q[1], 100), 100},
                  {t, 1004, q[3].code, 0, at(q[3], 100), 100}};
  // 880002 holds [2], a 沪A stock.
  const std::string otherDay = DaysBefore(t, kOtherAccountDealDaysBack);
  const std::string other = second->orders.front().holder;
  second->orders = {{903, otherDay, q[2].code, 0, at(q[2], 98), 500, 500, "已成", other, q[2].market}};
  second->deals = {{otherDay, 903, q[2].code, 0, at(q[2], 98), 500}};
}

void LinkFundFlow(Book* book) {
  struct Line {
    const std::string* date;
    int rank;  // transfers first within a day
    const char* summary;
    long long amount;
  };
  std::vector<Line> lines;
  for (const auto& transfer : book->transfers) {
    const bool in = transfer.direction == "转入";
    lines.push_back({&transfer.date, 0, in ? "银行转入" : "银行转出", in ? transfer.amount : -transfer.amount});
  }
  for (const auto& deal : book->deals) {
    const long long amount = AmountOf(deal.price, deal.quantity);
    lines.push_back({&deal.date, 1, deal.side == 0 ? "证券买入" : "证券卖出", deal.side == 0 ? -amount : amount});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return *a.date != *b.date ? *a.date < *b.date : a.rank < b.rank;
  });
  book->flows.assign(lines.size(), FundFlow{});
  long long balance = book->cash;
  for (size_t k = lines.size(); k-- > 0;) {
    book->flows[k] = {*lines[k].date, lines[k].summary, lines[k].amount, balance};
    balance -= lines[k].amount;
  }
}

// The order fills whole at price: its deal, its cash and fund-flow line, and
// the holding. Once it is 已成 it holds nothing any more, so a sell takes
// off the holding exactly the shares it held.
void TradeService::Fill(Book& book, Order& order, long long price) {
  const long long quantity = order.quantity - order.filled;
  order.filled = order.quantity;
  order.status = "已成";
  book.deals.push_back({order.date, order.number, order.code, order.side, price, quantity});
  const long long amount = AmountOf(price, quantity);
  book.cash += order.side == 0 ? -amount : amount;
  book.flows.push_back({order.date, order.side == 0 ? "证券买入" : "证券卖出", order.side == 0 ? -amount : amount,
                        book.cash});
  HoldFill(&book, order.code, order.side, price, quantity);
}

Row TradeService::OrderRow(const Order& order) const {
  return {std::to_string(order.number), order.date, order.code, NameOf(order.code),
          order.side == 0 ? "买入" : "卖出", PriceText(order.price, order.market), std::to_string(order.quantity),
          std::to_string(order.filled), order.status, order.holder, MarketName(order.market)};
}

ReplyTable TradeService::Page(ReplyTable table, int page) {
  if (page < 1) page = 1;
  size_t size = static_cast<size_t>(std::max(1, options.pageSize));
  size_t first = (static_cast<size_t>(page) - 1) * size;
  if (first >= table.rows.size()) {
    table.code = "1010";
    table.message = "没有相关数据";
    table.rows.clear();
    return table;
  }
  size_t last = std::min(table.rows.size(), first + size);
  table.more = last < table.rows.size();
  table.rows = std::vector<Row>(table.rows.begin() + static_cast<long>(first), table.rows.begin() + static_cast<long>(last));
  return table;
}

ReplyTable TradeService::Login(const DecodedRequest& request, std::string* token) {
  const auto& f = request.fields;
  if (f.size() != 5) return Error("1003", "请输入验证码");
  auto issued = captchaSessions.find(request.token);
  if (f[3] != "2" || issued == captchaSessions.end() || issued->second != f[4]) return Error("1002", "验证码错误");
  size_t found = accounts.size();
  for (size_t i = 0; i < accounts.size(); ++i)
    if (accounts[i].account == f[1]) found = i;
  if (found == accounts.size() || accounts[found].password != f[2]) return Error("1001", "账号或密码错误");
  if (f[0] != "0") return Error("1004", "账号类型不符");
  captchaSessions.erase(issued);
  // Each sign-in a session of its own; the account's earlier ones stay.
  *token = NewToken("SES");
  loginSessions[*token] = found;
  lastLogin = found;
  const auto& holders = accounts[found].holders;
  ReplyTable table;
  table.message = "登录成功";
  table.columns = {"客户姓名", "沪A", "深A", "沪B", "深B", "三板A", "三板B", "弹出公告", "营业部"};
  auto holder = [&holders](int market) {
    auto it = holders.find(market);
    return it == holders.end() ? std::string() : it->second;
  };
  table.rows = {{"王小明", holder(1), holder(2), holder(3), holder(4), "", "", "欢迎使用模拟交易", "模拟营业部"}};
  return table;
}

ReplyTable TradeService::PlaceOrder(SimAccount& a, const DecodedRequest& request) {
  const auto& f = request.fields;  // market, holder, password, stock, side, quantity, price, price type
  if (f[2] != a.password) return Error("1001", "账号或密码错误");
  long long market = 0;
  if (!ParseCount(f[0], &market) || MarketName(static_cast<int>(market))[0] == 0) return Error("1031", "市场代码错误");
  static const std::map<int, std::vector<std::string>> kPriceTypes = {
      {1, {"0", "4", "7"}}, {3, {"0", "4", "7"}}, {2, {"0", "1", "2", "3", "4", "5"}}, {4, {"0", "1", "2", "3", "4", "5"}}};
  auto types = kPriceTypes.find(static_cast<int>(market));
  std::vector<std::string> allowed = types != kPriceTypes.end() ? types->second : std::vector<std::string>{"0"};
  if (std::find(allowed.begin(), allowed.end(), f[7]) == allowed.end()) return Error("1032", "价格类型错误");
  auto holder = a.holders.find(static_cast<int>(market));
  if (holder == a.holders.end() || holder->second != f[1]) return Error("1033", "股东代码错误");
  TradeQuote quote;
  if (!QuoteOf(f[3], &quote)) return NotTraded(f[3], "1034");
  if (quote.market != market) return Error("1034", "证券代码不存在");
  const TradeQuote* stock = &quote;
  if (f[4] != "0" && f[4] != "1") return Error("1040", "买卖方向错误");
  int side = f[4] == "0" ? 0 : 1;
  long long quantity = 0;
  if (!ParseCount(f[5], &quantity) || quantity <= 0 || (side == 0 && quantity % 100 != 0)) {
    return Error("1035", "委托数量错误");
  }
  long long price = 0;
  bool limit = f[7] == "0";
  if (limit) {
    if (!ParsePrice(f[6], stock->market, &price) || price <= 0) return Error("1036", "委托价格错误");
    if (price > stock->upLimit || price < stock->downLimit) return Error("1037", "委托价格超出涨跌停限制");
  }
  // Nobody sells a stock at its upper limit: a buy cannot trade.
  if (side == 0 && stock->ask[0] <= 0) return Error("1043", "该证券涨停无卖盘，不能买入");
  if (side == 1 && stock->bid[0] <= 0) return Error("1044", "该证券跌停无买盘，不能卖出");
  if (!limit) price = side == 0 ? stock->ask[0] : stock->bid[0];
  Book& book = a.book;
  if (side == 0 && AmountOf(price, quantity) > book.cash - FrozenCash(book)) return Error("1038", "可用资金不足");
  const Holding* holding = FindHolding(book, stock->code);
  if (side == 1 && (holding == nullptr || AvailableShares(book, *holding) < quantity)) {
    return Error("1039", "可用股数不足");
  }
  Order order{nextOrder++, options.today, stock->code, side, price, quantity, 0, "未成", f[1], static_cast<int>(market)};
  // A buy at or above the ask fills at the ask, a sell at or below the bid
  // at the bid; any other limit waits for the market, holding its shares
  // or its cash while it is open.
  const bool fills = side == 0 ? price >= stock->ask[0] : price <= stock->bid[0];
  if (fills) Fill(book, order, side == 0 ? stock->ask[0] : stock->bid[0]);
  book.orders.push_back(order);
  return Error("0000", "委托成功，委托序号：" + std::to_string(order.number));
}

ReplyTable TradeService::Cancel(SimAccount& a, const DecodedRequest& request) {
  const auto& f = request.fields;  // market, holder, password, order number
  if (f[2] != a.password) return Error("1001", "账号或密码错误");
  for (auto& order : a.book.orders) {
    if (std::to_string(order.number) != f[3]) continue;
    if (order.status != "未成") return Error("1022", "该委托不可撤");
    if (std::to_string(order.market) != f[0] || order.holder != f[1]) return Error("1023", "股东代码与市场不符");
    // Cancelled, it holds nothing any more: its shares or cash are free again.
    order.status = "已撤";
    return Error("0000", "撤单成功");
  }
  return Error("1021", "委托不存在");
}

ReplyTable TradeService::DoOrderInfo(SimAccount& a, const DecodedRequest& request) {
  TradeQuote quote;
  if (!QuoteOf(request.fields[3], &quote)) return NotTraded(request.fields[3], "1041");
  const TradeQuote* stock = &quote;
  const Holding* holding = FindHolding(a.book, stock->code);
  long long available = a.book.cash - FrozenCash(a.book);
  ReplyTable table;
  table.message = "查询成功";
  table.columns = {"股票代码", "股票名称", "市场代码", "可买数量", "可用股数", "可用金额",
                   options.recentPriceColumn ? "最近价格" : "当前价", "昨收盘"};
  Row row = {stock->code, stock->name, std::to_string(stock->market),
             std::to_string(available * 10 / (stock->ask[0] <= 0 ? stock->upLimit : stock->ask[0]) / 100 * 100),
             std::to_string(holding != nullptr ? AvailableShares(a.book, *holding) : 0), Money(available),
             PriceText(stock->last, stock->market), PriceText(stock->prevClose, stock->market)};
  for (int level = 5; level >= 1; --level) {
    table.columns.push_back("卖" + std::to_string(level) + "价");
    table.columns.push_back("卖" + std::to_string(level) + "量");
    if (stock->ask[level - 1] <= 0) {
      row.insert(row.end(), {"", ""});
      continue;
    }
    row.push_back(level == 1 && stock->firstAskReadsZero ? "0.00" : PriceText(stock->ask[level - 1], stock->market));
    row.push_back(std::to_string(stock->askVolume[level - 1]));
  }
  for (int level = 1; level <= 5; ++level) {
    table.columns.push_back("买" + std::to_string(level) + "价");
    table.columns.push_back("买" + std::to_string(level) + "量");
    if (stock->bid[level - 1] <= 0) {
      row.insert(row.end(), {"", ""});
      continue;
    }
    row.push_back(PriceText(stock->bid[level - 1], stock->market));
    row.push_back(std::to_string(stock->bidVolume[level - 1]));
  }
  table.columns.insert(table.columns.end(), {"涨停", "跌停", "涨幅"});
  char change[32];
  snprintf(change, sizeof(change), "%.2f%%", 100.0 * static_cast<double>(stock->last - stock->prevClose) /
                                                 static_cast<double>(stock->prevClose));
  row.insert(row.end(), {PriceText(stock->upLimit, stock->market), PriceText(stock->downLimit, stock->market), change});
  table.rows = {row};
  return table;
}

ReplyTable TradeService::DoTransfer(SimAccount& a, const DecodedRequest& request) {
  const auto& f = request.fields;  // T, A, fund pw, bank code, bank account, direction, bank pw, amount, currency
  if (f[1] != a.account) return Error("1001", "账号或密码错误");
  const Bank* bank = nullptr;
  for (const auto& entry : a.banks) {
    if (entry.code == f[3] && entry.account == f[4]) bank = &entry;
  }
  if (bank == nullptr) return Error("1051", "银行账号错误");
  if (f[5] != "0" && f[5] != "1") return Error("1056", "转账方向错误");
  const std::string& flag = f[5] == "1" ? bank->inFlag : bank->outFlag;
  if ((flag == "1" || flag == "3") && f[2] != a.fundPassword) return Error("1052", "资金密码错误");
  if ((flag == "2" || flag == "3") && f[6] != a.bankPassword) return Error("1053", "银行密码错误");
  long long amount = 0;
  if (!ParseCents(f[7], &amount) || amount <= 0) return Error("1054", "转账金额错误");
  Book& book = a.book;
  if (f[5] == "0" && amount > book.cash - FrozenCash(book)) return Error("1055", "可取资金不足");
  book.cash += f[5] == "1" ? amount : -amount;
  book.transfers.push_back({options.today, ClockTime(), bank->code, f[5] == "1" ? "转入" : "转出", amount});
  book.flows.push_back(
      {options.today, f[5] == "1" ? "银行转入" : "银行转出", f[5] == "1" ? amount : -amount, book.cash});
  return Error("0000", "转账成功");
}

ReplyTable TradeService::OrderList(const Book& book, const DecodedRequest& request, bool dealsWanted) {
  const auto& f = request.fields;
  std::string from, to;
  ReplyTable error;
  if (!DateRange(f[4], f[5], options.today, &from, &to, &error)) return error;
  ReplyTable table;
  table.message = "查询成功";
  if (!dealsWanted) {
    table.columns = {"委托序号", "委托日期", "证券代码", "证券名称", "买卖标志", "委托价格", "委托数量", "成交数量", "委托状态", "股东代码", "市场名称"};
    for (const auto& order : book.orders) {
      if (order.date >= from && order.date <= to) table.rows.push_back(OrderRow(order));
    }
    return table;
  }
  table.columns = {"成交日期", "委托序号", "证券代码", "证券名称", "买卖标志", "成交价格", "成交数量", "成交金额"};
  for (const auto& deal : book.deals) {
    if (deal.date < from || deal.date > to) continue;
    table.rows.push_back({deal.date, std::to_string(deal.order), deal.code, NameOf(deal.code),
                          deal.side == 0 ? "买入" : "卖出", PriceText(deal.price, MarketOf(deal.code)),
                          std::to_string(deal.quantity), Money(AmountOf(deal.price, deal.quantity))});
  }
  return table;
}

ReplyTable TradeService::Dispatch(const DecodedRequest& request, std::string* token) {
  const std::string& code = request.code;
  if (code == "39") {
    *token = NewToken("CAP");
    captcha = std::to_string(nextCaptcha++ % 10000);
    while (captcha.size() < 4) captcha = "0" + captcha;
    captchaSessions[*token] = captcha;
    // What the code picture shows, for a script that signs in as a user reads it.
    fprintf(stderr, "simbroker trade: verification code %s\n", captcha.c_str());
    ReplyTable table;
    table.columns = {"验证码"};
    table.rows = {{captcha}};
    return table;
  }
  if (code == "07") return Login(request, token);
  SimAccount* account = AccountOf(request);
  if (account == nullptr) return Error("9999", "会话已失效，请重新登录");
  MatchOpenOrders();
  if (code == "01") return PlaceOrder(*account, request);
  if (code == "02") return Cancel(*account, request);
  if (code == "13") return DoTransfer(*account, request);
  if (code == "08") return ChangePassword(*account, request);
  if (!CredentialsOk(*account, request)) return Error("1001", "账号或密码错误");
  if (code == "31" || code == "32") return DoOrderInfo(*account, request);
  return Query(*account, request);
}

ReplyTable TradeService::ChangePassword(SimAccount& a, const DecodedRequest& request) {
  const auto& f = request.fields;  // type, account, current password, new password
  if (f[1] != a.account || f[2] != a.password) return Error("1005", "原密码错误");
  const std::string& next = f[3];
  if (next.size() != 6 || !std::all_of(next.begin(), next.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return Error("1006", "新密码须为6位数字");
  }
  a.password = next;
  return Error("0000", "密码修改成功");
}

ReplyTable TradeService::Query(SimAccount& a, const DecodedRequest& request) {
  const std::string& code = request.code;
  const auto& f = request.fields;
  const Book& book = a.book;
  ReplyTable table;
  table.message = "查询成功";
  if (code == "20") {
    long long value = 0;
    long long profit = 0;
    for (const auto& holding : book.holdings) {
      TradeQuote stock;
      if (!QuoteOf(holding.code, &stock)) continue;
      value += AmountOf(stock.last, holding.shares);
      profit += AmountOf(stock.last, holding.shares) - holding.cost;
    }
    long long available = book.cash - FrozenCash(book);
    table.columns = {"币种", "资金余额", "可用资金", "最新市值", "浮动盈亏", "可取资金"};
    table.rows = {{"人民币", Money(book.cash), Money(available), Money(value), Money(profit), Money(available)}};
    return table;
  }
  if (code == "03") {
    table.columns = {"证券代码", "证券名称", "股份余额", "可用股数", "成本价", "当前价", "最新市值", "浮动盈亏", "股东代码", "市场名称"};
    for (const auto& holding : book.holdings) {
      TradeQuote stock;
      if (!QuoteOf(holding.code, &stock) || holding.shares == 0) continue;
      table.rows.push_back({holding.code, stock.name, std::to_string(holding.shares),
                            std::to_string(AvailableShares(book, holding)),
                            AveragePriceText(holding.cost, holding.shares, stock.market),
                            PriceText(stock.last, stock.market), Money(AmountOf(stock.last, holding.shares)),
                            Money(AmountOf(stock.last, holding.shares) - holding.cost),
                            a.holders.count(stock.market) ? a.holders[stock.market] : "", MarketName(stock.market)});
    }
    return Page(table, request.page);
  }
  if (code == "05" || code == "06") {
    table = OrderList(book, request, code == "06");
    return table.code == "0000" ? Page(table, request.page) : table;
  }
  if (code == "21") {
    table.columns = {"委托序号", "证券代码", "证券名称", "买卖标志", "委托价格", "委托数量", "股东代码", "市场名称"};
    for (const auto& order : book.orders) {
      if (order.status != "未成") continue;
      Row row = OrderRow(order);
      table.rows.push_back({row[0], row[2], row[3], row[4], row[5], row[6], row[9], row[10]});
    }
    return Page(table, request.page);
  }
  if (code == "11" || code == "09") {
    std::string from, to;
    ReplyTable error;
    if (!DateRange(f[3], f[4], options.today, &from, &to, &error)) return error;
    if (code == "11") {
      table.columns = {"发生日期", "摘要", "发生金额", "资金余额"};
      for (const auto& flow : book.flows) {
        if (flow.date >= from && flow.date <= to) {
          table.rows.push_back({flow.date, flow.summary, Money(flow.amount), Money(flow.balance)});
        }
      }
    } else {
      table.columns = {"配号日期", "证券代码", "证券名称", "起始配号", "配号数量"};
      const std::string allotted = DaysBefore(options.today, kTransferDaysBack);
      if (allotted >= from && allotted <= to) table.rows.push_back({allotted, "780001", "己新股", "10023456", "2"});
    }
    return Page(table, request.page);
  }
  if (code == "12") {
    table.columns = {"银行代码", "银行名称", "银行账号", "银行类别", "币种", "银行类型", "密码标志", "转入密码", "转出密码"};
    for (const auto& bank : a.banks) {
      table.rows.push_back({bank.code, bank.name, bank.account, "1", "人民币", "0", "1", bank.inFlag, bank.outFlag});
    }
    return table;
  }
  if (code == "33") {
    table.columns = {"转账日期", "转账时间", "银行代码", "银行名称", "转账方向", "转账金额", "币种", "转账状态"};
    for (const auto& transfer : book.transfers) {
      if (transfer.bankCode != f[3]) continue;
      std::string name;
      for (const auto& bank : a.banks) {
        if (bank.code == transfer.bankCode) name = bank.name;
      }
      table.rows.push_back({transfer.date, transfer.time, transfer.bankCode, name, transfer.direction,
                            Money(transfer.amount), "人民币", "成功"});
    }
    return Page(table, request.page);
  }
  return Error("9001", "请求格式错误");
}

Answer TradeService::Process(const std::string& received) {
  static const SimBlowfish cipher(kTradeCipherKey, kTradeCipherKeyLength);
  std::lock_guard<std::mutex> guard(lock);
  Answer answer;
  DecodedRequest request;
  std::string error;
  bool decoded = DecodeRequest(cipher, received, &request, &error);
  LoggedRequest entry;
  entry.code = request.code;
  entry.page = request.page;
  entry.fields = request.fields;
  entry.token = request.token;

  // A new order: the order itself, or the order form's order information.
  const bool newOrder = request.code == "01" || request.code == "31" || request.code == "32";
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (!it->code.empty() && it->code != request.code) continue;
    if (it->fault == TradeFault::kMarketClosed && !newOrder) continue;
    answer.fault = it->fault;
    answer.delayMs = it->delayMs;
    if (it->times > 0 && --it->times == 0) faults.erase(it);
    break;
  }
  // After the market's close it is the closed-market fault's answer.
  if (answer.fault == TradeFault::kNone && newOrder && options.market && options.market->DayOver())
    answer.fault = TradeFault::kMarketClosed;

  ReplyTable table;
  std::string token = request.token;
  if (!decoded) {
    fprintf(stderr, "simbroker trade: refused request: %s\n", error.c_str());
    table = Error("9001", "请求格式错误");
  } else if (answer.fault == TradeFault::kSessionExpired) {
    table = Error("9999", "会话已失效，请重新登录");
  } else if (answer.fault == TradeFault::kMarketClosed) {
    table = Error("1042", "非交易时间");
  } else {
    table = Dispatch(request, &token);
    assert(std::all_of(accounts.begin(), accounts.end(), [](const SimAccount& a) { return BookIsSound(a.book); }) &&
           "a request left a book beyond its invariants");
  }
  std::string body = EncodeReplyBody(table);
  if (body.size() > kMaxReplyBody) body = EncodeReplyBody(Error("9002", "返回数据过长"));
  if (answer.fault == TradeFault::kOneFieldRecord) body = std::string("0000\0\x01", 6);
  entry.replyCode = answer.fault == TradeFault::kOneFieldRecord ? "" : table.code;
  log.push_back(entry);

  std::string plain = EncodeReplyPlain(request.header, table.more, token, body);
  if (answer.fault == TradeFault::kBodyLengthTooLong) memcpy(&plain[75], "9000", 4);
  if (answer.fault == TradeFault::kWrongKey) {
    static const SimBlowfish otherKey("000000000000000000000000", 24);
    answer.wire = EncodeReplyWire(otherKey, plain);
    return answer;
  }
  answer.wire = EncodeReplyWire(cipher, plain);
  if (answer.fault == TradeFault::kStatedTooLong) {
    answer.wire[3] = static_cast<char>(0xFF);  // 0x??FF plain bytes stated, far more than sent
    answer.wire[4] = static_cast<char>(0x7F);
  }
  if (answer.fault == TradeFault::kShortReply) answer.wire.resize(40);
  return answer;
}


}  // namespace simtrade
