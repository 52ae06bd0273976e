#include "tools/simbroker/bar_reply_builders.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "tools/simbroker/market_replies.h"
#include "tools/simbroker/minute_tick_replies.h"

namespace simbroker {

namespace {

constexpr int kHistoryDays = 900;
constexpr int kWindow = 512;

int64_t Units(double price, int decimals) { return std::llround(price * std::pow(10.0, decimals)); }

uint32_t SeedOf(const SimStock& s) {
  uint32_t h = 2166136261u;
  for (char c : s.code) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h ^ static_cast<uint32_t>(s.market);
}

int32_t WeekdayBefore(int32_t date) {
  int y = date / 10000, m = date / 100 % 100, d = date % 100;
  // Step back one civil day at a time until a weekday.
  for (;;) {
    if (--d == 0) {
      if (--m == 0) {
        m = 12;
        --y;
      }
      static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      d = kDays[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
    }
    // Sakamoto's day of the week: 0 Sunday.
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int yy = m < 3 ? y - 1 : y;
    const int w = (yy + yy / 4 - yy / 100 + yy / 400 + t[m - 1] + d) % 7;
    if (w != 0 && w != 6) return y * 10000 + m * 100 + d;
  }
}

BarStock KeyOf(const SimStock& s) { return {s.code, s.name, s.decimals, s.market, s.kind}; }

// Ex-rights events of a stock: indices and contracts have none; stocks and
// funds pay a cash dividend every June, and every other stock gave bonus
// shares two years ago.
std::vector<WireExRights> EventsOf(const SimStock& s, int32_t tradeDate) {
  std::vector<WireExRights> events;
  if (s.kind == 1 || s.multiplier > 0) return events;
  const uint32_t seed = SeedOf(s);
  const int year = tradeDate / 10000;
  const int32_t cashPerShare = 10 + static_cast<int32_t>(seed % 40);   // 0.10 to 0.49
  events.push_back({(year - 1) * 10000 + 615, cashPerShare, 0, 0, 0, 0});
  if (s.kind == 2 && seed % 2 == 0) events.push_back({(year - 2) * 10000 + 710, 0, 0, 0, 30, 0});
  events.push_back({(year - 3) * 10000 + 615, cashPerShare / 2, 0, 0, 0, 0});
  return events;
}

const int kMinutesOfPeriod[] = {1, 5, 15, 30, 60};   // periods 34 to 38

// Today's trades as bars of one minute each, from the stock's tape (the
// market's clock: no bar after the market's current minute); before the
// first trade one bar at the open minute with the open price.
std::vector<WireBar> TodayMinutes(const SimStock& s, int32_t tradeDate, const std::vector<TapeTrade>& tape) {
  const int d = s.decimals;
  auto bar = [&](int32_t time, double price, int64_t volume, int64_t amount, int64_t openInterest) {
    WireBar b;
    b.time = PackDateTime(tradeDate / 10000, tradeDate / 100 % 100, tradeDate % 100, time / 10000, time / 100 % 100);
    b.open = b.high = b.low = b.close = Units(price, d);
    b.volume = volume;
    b.amount = amount;
    b.field11 = openInterest;
    return b;
  };
  std::vector<WireBar> bars;
  for (const TapeTrade& t : tape) bars.push_back(bar(t.time, t.price, t.volume, t.amount, t.openInterest));
  if (bars.empty()) bars.push_back(bar(MarketTradingTime(s.market, 0, 0), s.open, 0, 0, s.openInterest));
  // The day opens at the quote's open, and its extremes appear in the bars
  // (a tape that caught up several steps at once holds fewer prices).
  WireBar& first = bars.front();
  first.open = Units(s.open, d);
  int64_t high = first.open, low = first.open;
  for (const WireBar& b : bars) {
    high = std::max(high, b.high);
    low = std::min(low, b.low);
  }
  first.high = std::max({first.high, first.open, Units(s.high, d) > high ? Units(s.high, d) : first.high});
  first.low = std::min({first.low, first.open, Units(s.low, d) < low ? Units(s.low, d) : first.low});
  return bars;
}

// The trades' minutes joined into bars of size minutes each, counted from
// each session's open.
std::vector<WireBar> MinuteBars(const SimStock& s, int32_t tradeDate, int size) {
  const std::vector<TapeTrade> tape = TradeTapeOf(s);
  const std::vector<WireBar> trades = TodayMinutes(s, tradeDate, tape);
  return JoinBars(trades, [&](size_t i, const WireBar&) {
    return static_cast<int64_t>(i < tape.size() ? IntradayBarKey(s.market, tape[i].minute, size) : 0);
  });
}

bool FindStock(const MarketData& data, const JournalEntry& request, SimStock* s) {
  return data.Find(request.parsed.code, request.parsed.market, s);
}

int64_t Number(const JournalEntry& request, size_t index) {
  return index < request.parsed.numbers.size() ? request.parsed.numbers[index] : 0;
}

template <typename T>
std::vector<T> Tail(const std::vector<T>& all, size_t n, size_t* from) {
  n = std::min(n, all.size());
  *from = all.size() - n;
  return std::vector<T>(all.begin() + static_cast<long>(*from), all.end());
}

// Supplement rows aligned with the bars of the period: the day rows for the
// days, today's row made from the last one.
std::vector<SupplementRow> RowsFor(const BarHistory& h, bool b, size_t bars) {
  std::vector<SupplementRow> rows = b ? h.supplement : h.level2;
  SupplementRow today = rows.empty() ? SupplementRow{} : rows.back();
  for (int64_t& v : today.values) v = v / 2 + 1;
  rows.push_back(today);
  while (rows.size() < bars) rows.insert(rows.begin(), SupplementRow{});
  rows.erase(rows.begin(), rows.end() - static_cast<long>(bars));
  return rows;
}

bool BuildSupplement(const MarketData& data, const JournalEntry& request, int mode, Bytes* body, bool b) {
  SimStock s;
  if (!FindStock(data, request, &s)) return false;
  const int32_t date = data.TradeDate();
  const std::vector<WireBar> bars = ServedBars(s, date, static_cast<int>(Number(request, 0)));
  const std::shared_ptr<const BarHistory> history = SharedServedHistory(s, date);
  const BarHistory& h = *history;
  const std::vector<SupplementRow> rows = RowsFor(h, b, bars.size());
  std::vector<int> codes(request.parsed.byteList.begin(), request.parsed.byteList.end());
  if (mode != kReplyComplete) {
    if (rows.empty()) return false;
    *body = SupplementUpdateBody(b, codes, 1, {rows.back()});
    return true;
  }
  const size_t asked = static_cast<size_t>(std::clamp<int64_t>(Number(request, 3), 1, kWindow));
  size_t from = 0;
  const std::vector<SupplementRow> sent = Tail(rows, asked, &from);
  std::vector<SupplementGroup> groups;
  for (const auto& [code, wish] : request.parsed.pairs) {
    const size_t c = std::min<size_t>({static_cast<size_t>(wish), from, 127});
    SupplementGroup g{code, {}};
    const int index = SupplementCodeIndex(b, code);
    for (size_t j = from - c; j < from; ++j) g.values.push_back(index < 0 ? 0 : rows[j].values[index]);
    groups.push_back(g);
  }
  const std::vector<int64_t> valueList = b ? std::vector<int64_t>{h.shareBase}
                                           : std::vector<int64_t>{h.shareBase, h.shareBase / 3};
  *body = SupplementBody(KeyOf(s), b, valueList, codes, sent, groups);
  return true;
}

// The history walks back from the newest day, so a shorter one holds the
// same newest days (an event on its oldest day is left out, which changes
// only the days before it).
BarHistory MakeServedHistory(const SimStock& s, int32_t tradeDate, int days = kHistoryDays) {
  BarHistory h = MakeBarHistory(KeyOf(s), SeedOf(s), days, WeekdayBefore(tradeDate),
                                Units(s.prevClose, s.decimals), EventsOf(s, tradeDate));
  if (s.multiplier > 0) {
    // A contract's open interest (field 11): a seeded walk back from the
    // previous day's.
    std::mt19937 rng(SeedOf(s) ^ 0x4F49u);
    std::uniform_int_distribution<int> move(-300, 300);   // hundredths of a percent
    int64_t openInterest = std::max<int64_t>(1, s.prevOpenInterest);
    for (size_t k = h.days.size(); k-- > 0;) {
      h.days[k].field11 = openInterest;
      openInterest = std::max<int64_t>(1, openInterest * 10'000 / (10'000 + move(rng)));
    }
  }
  return h;
}

// What a stock's history is a pure function of.
using HistoryKey = std::tuple<std::string, std::string, int, int, int, int32_t, int64_t, int, int64_t>;

HistoryKey HistoryKeyOf(const SimStock& s, int32_t tradeDate) {
  return {s.code, s.name, s.market, s.kind, s.decimals, tradeDate, Units(s.prevClose, s.decimals),
          s.multiplier, s.prevOpenInterest};
}

}  // namespace

std::shared_ptr<const BarHistory> SharedServedHistory(const SimStock& s, int32_t tradeDate) {
  // Every bar, supplement and push reply of a stock asks for its history, so
  // it is made once (a few stocks' worth kept: a whole history is large; a
  // new trade date or previous close makes it again).
  static std::mutex lock;
  static std::map<HistoryKey, std::shared_ptr<const BarHistory>> made;
  constexpr size_t kKept = 64;
  const HistoryKey key = HistoryKeyOf(s, tradeDate);
  {
    std::lock_guard<std::mutex> hold(lock);
    auto found = made.find(key);
    if (found != made.end()) return found->second;
  }
  auto h = std::make_shared<const BarHistory>(MakeServedHistory(s, tradeDate));
  std::lock_guard<std::mutex> hold(lock);
  if (made.size() >= kKept) made.clear();
  made.emplace(key, h);
  return h;
}

BarHistory ServedHistory(const SimStock& s, int32_t tradeDate) { return *SharedServedHistory(s, tradeDate); }

std::shared_ptr<const std::vector<WireBar>> RecentServedDays(const SimStock& s, int32_t tradeDate) {
  // One entry per stock, replaced when the stock's date or previous close
  // moves on.
  struct Made {
    HistoryKey key;
    std::shared_ptr<const std::vector<WireBar>> days;
  };
  static std::mutex lock;
  static std::map<std::pair<std::string, int>, Made> made;
  const HistoryKey key = HistoryKeyOf(s, tradeDate);
  const std::pair<std::string, int> stock{s.code, s.market};
  {
    std::lock_guard<std::mutex> hold(lock);
    auto found = made.find(stock);
    if (found != made.end() && found->second.key == key) return found->second.days;
  }
  auto days = std::make_shared<const std::vector<WireBar>>(MakeServedHistory(s, tradeDate, kRecentServedDays).days);
  std::lock_guard<std::mutex> hold(lock);
  made[stock] = Made{key, days};
  return days;
}

WireBar TodayBar(const SimStock& s, int32_t tradeDate) {
  const int d = s.decimals;
  WireBar b;
  b.time = PackDateTime(tradeDate / 10000, tradeDate / 100 % 100, tradeDate % 100, 0, 0);
  b.open = Units(s.open, d);
  b.close = Units(s.last, d);
  b.high = std::max({Units(s.high, d), b.open, b.close});
  b.low = std::min({Units(s.low, d), b.open, b.close});
  b.volume = s.volume;
  b.amount = s.amount;
  b.field11 = s.openInterest;
  return b;
}

std::vector<WireBar> ServedBars(const SimStock& s, int32_t tradeDate, int period) {
  if (period >= 34 && period <= 38) return MinuteBars(s, tradeDate, kMinutesOfPeriod[period - 34]);
  std::vector<WireBar> days = SharedServedHistory(s, tradeDate)->days;
  days.push_back(TodayBar(s, tradeDate));
  return AggregateBars(days, period);
}

bool BuildLatestBarsReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  SimStock s;
  if (!FindStock(data, request, &s)) return false;
  const int period = static_cast<int>(Number(request, 0));
  const std::vector<WireBar> all = ServedBars(s, data.TradeDate(), period);
  std::vector<int> ids(request.parsed.byteList.begin(), request.parsed.byteList.end());
  if (mode != kReplyComplete) {
    *body = BarsUpdateBody(period, ids, 1, {all.back()});
    return true;
  }
  const size_t count = static_cast<size_t>(std::clamp<int64_t>(Number(request, 3), 1, 65535));
  size_t from = 0;
  const std::vector<WireBar> bars = Tail(all, count, &from);
  std::vector<LookBackValues> groups;
  for (const auto& [id, wish] : request.parsed.pairs) {
    const size_t c = std::min<size_t>({static_cast<size_t>(wish), from, 127});
    LookBackValues g{id, {}};
    for (size_t j = from - c; j < from; ++j) g.values.push_back(WireBarValue(all[j], id));
    groups.push_back(g);
  }
  *body = LatestBarsBody(KeyOf(s), period, ids, bars, groups);
  return true;
}

bool BuildKLineBarsReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  SimStock s;
  if (!FindStock(data, request, &s)) return false;
  const int period = static_cast<int>(Number(request, 0));
  const uint32_t start = static_cast<uint32_t>(Number(request, 1));
  const int64_t count = Number(request, 2);
  const std::vector<WireBar> all = ServedBars(s, data.TradeDate(), period);
  std::vector<int> ids(request.parsed.byteList.begin(), request.parsed.byteList.end());
  if (mode != kReplyComplete) {
    *body = BarsUpdateBody(period, ids, 1, {all.back()});
    return true;
  }
  size_t from = 0;
  std::vector<WireBar> bars;
  if (count > 0) {
    // A start time asks for the bars before it (older bars); 0 or -1 for
    // the newest. The range flag says no older bar remains.
    size_t end = all.size();
    if (start != 0 && start != 0xFFFFFFFFu) {
      end = 0;
      while (end < all.size() && all[end].time < start) ++end;
    }
    const std::vector<WireBar> before(all.begin(), all.begin() + static_cast<long>(end));
    bars = Tail(before, static_cast<size_t>(std::min<int64_t>(count, kWindow)), &from);
  } else {
    // Count 0: the bars after the packed time start (at most the window).
    size_t after = 0;
    while (after < all.size() && all[after].time <= start) ++after;
    const std::vector<WireBar> newer(all.begin() + static_cast<long>(after), all.end());
    size_t cut = 0;
    bars = Tail(newer, kWindow, &cut);
    from = after + cut;
  }
  *body = RangeBarsBody(KeyOf(s), period, from == 0 ? 1 : 0, ids, bars);
  return true;
}

bool BuildExRightsReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  if (mode != kReplyComplete) return false;   // one-off
  SimStock s;
  if (!FindStock(data, request, &s)) return false;
  const std::shared_ptr<const BarHistory> history = SharedServedHistory(s, data.TradeDate());
  const BarHistory& h = *history;
  *body = ExRightsBody(KeyOf(s), h.events, static_cast<int>(h.events.size()));
  return true;
}

bool BuildSupplementAReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  return BuildSupplement(data, request, mode, body, false);
}

bool BuildSupplementBReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  return BuildSupplement(data, request, mode, body, true);
}

}  // namespace simbroker
