#include "tools/simbroker/quote_field_values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/simbroker/bar_reply_builders.h"
#include "tools/simbroker/minute_tick_replies.h"

namespace simbroker {

namespace {

// A small stable number per stock (0..9,999) for its fixed traits (a
// continuous contract has those of the contract it quotes as).
int Trait(const SimStock& s) {
  uint32_t h = 2166136261u;
  for (char c : s.quotesAs.empty() ? s.code : s.quotesAs) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<int>(h % 10000);
}

double ChangeFraction(const SimStock& s) { return s.prevClose > 0 ? (s.last - s.prevClose) / s.prevClose : 0.0; }

// Volume at one level of the book, in lots of 100: a rising price thickens
// the bid side and thins the ask side.
int64_t BookVolume(const SimStock& s, int level, bool ask) {
  const double base = 100.0 * ((level * 37 + Trait(s)) % 50 + 1);
  const double tilt = std::clamp(5.0 * ChangeFraction(s), -0.5, 0.5);
  const double factor = ask ? 1.0 - tilt : 1.0 + tilt;
  // Contracts are ordered one by one, shares by the hundred.
  if (s.multiplier > 0) return std::max<int64_t>(1, std::llround(base * factor / 100.0));
  return std::max<int64_t>(100, std::llround(base * factor / 100.0) * 100);
}

}  // namespace

BookLevel BookLevelOf(const SimStock& s, int level, bool ask) {
  // A contract's book is against its previous settlement, in its own tick.
  const bool contract = s.multiplier > 0;
  const double unit = contract ? 0.2 : std::pow(10.0, -s.decimals);
  BookLevel out;
  out.price = s.last + (ask ? level : -level) * unit;
  out.volume = BookVolume(s, level, ask);
  if ((s.market == 1 || s.market == 2) && s.kind != 1 && !contract) {
    double up = 0, down = 0;
    DayLimits(s, &up, &down);
    if (out.price > up + unit / 2 || out.price < down - unit / 2) out = BookLevel{};
  }
  return out;
}

namespace {

// The book volume an id names: level 1..10, ask or bid; false otherwise.
bool BookVolumeId(int id, int* level, bool* ask) {
  int offset;
  if (id >= 12 && id <= 31) {
    *level = (id - 12) / 4 + 1;
    offset = (id - 12) % 4;
  } else if (id >= 400 && id <= 419) {
    *level = (id - 400) / 4 + 6;
    offset = (id - 400) % 4;
  } else {
    return false;
  }
  *ask = offset == 2;
  return offset >= 2;
}

int64_t OrderRatio(const SimStock& s) {
  int64_t bid = 0, ask = 0;
  for (int level = 1; level <= 10; ++level) {
    bid += BookLevelOf(s, level, false).volume;
    ask += BookLevelOf(s, level, true).volume;
  }
  return bid + ask > 0 ? std::llround(10000.0 * static_cast<double>(bid - ask) / static_cast<double>(bid + ask)) : 0;
}

// Shares in free float, fixed per stock.
double FloatShares(const SimStock& s) { return 1e8 * (1 + Trait(s) % 50); }

// What the three-day and n-day fields need of the days before today: the
// close n bars before today's, the volumes of the n - 1 days before today and
// their main-force net inflows. They read the stock's recent served days,
// made once per stock and date.
struct HistoryTail {
  bool enough = false;
  int64_t baseClose = 0;     // in price units of the stock's decimals
  int64_t volumes = 0;       // the days before today the period holds
  int64_t inflows = 0;       // their main-force net inflows (n-day fields)
};

double InflowLean(const SimStock& s) { return ((Trait(s) % 21) - 10) / 200.0; }

// The main force's net share of a day's amount: it follows the day's price
// move, with a lean fixed per stock.
double InflowShare(const SimStock& s, double change) { return std::clamp(3.0 * change + InflowLean(s), -0.3, 0.3); }

HistoryTail PeriodTailOf(const SimStock& s, int n) {
  HistoryTail tail;
  const std::shared_ptr<const std::vector<WireBar>> recent = RecentServedDays(s, s.tradeDate);
  const std::vector<WireBar>& days = *recent;
  if (n >= 2 && days.size() >= static_cast<size_t>(n)) {
    const size_t count = days.size();
    tail.enough = true;
    tail.baseClose = days[count - static_cast<size_t>(n)].close;
    for (size_t i = count - static_cast<size_t>(n - 1); i < count; ++i) {
      tail.volumes += days[i].volume;
      const double before = static_cast<double>(days[i - 1].close);
      const double change = before > 0 ? (static_cast<double>(days[i].close) - before) / before : 0.0;
      tail.inflows += std::llround(static_cast<double>(days[i].amount) * InflowShare(s, change));
    }
  }
  return tail;
}

// The three-day fields: the close three bars before today's and the volumes
// of the two days before today.
HistoryTail TailOf(const SimStock& s) { return PeriodTailOf(s, 3); }

// The n-day change (hundredths of a percent), turnover (hundredths of a
// percent) and accumulated volume, today's bar included.
int64_t PeriodChange(const SimStock& s, int n) {
  if (s.tradeDate <= 0) return 0;
  const HistoryTail tail = PeriodTailOf(s, n);
  if (!tail.enough || tail.baseClose <= 0) return 0;
  const int64_t close = TodayBar(s, s.tradeDate).close;
  return std::llround(static_cast<double>(close - tail.baseClose) / static_cast<double>(tail.baseClose) * 10000.0);
}

int64_t PeriodVolume(const SimStock& s, int n) {
  if (s.tradeDate <= 0) return 0;
  const HistoryTail tail = PeriodTailOf(s, n);
  return tail.enough ? tail.volumes + TodayBar(s, s.tradeDate).volume : 0;
}

// Today's main-force net inflow.
int64_t MainNetInflow(const SimStock& s) {
  return std::llround(static_cast<double>(s.amount) * InflowShare(s, ChangeFraction(s)));
}

// The n-day main-force net inflow: today's and that of the n - 1 served day
// bars before it.
int64_t PeriodInflow(const SimStock& s, int n) {
  const int64_t today = MainNetInflow(s);
  if (s.tradeDate <= 0) return today;
  const HistoryTail tail = PeriodTailOf(s, n);
  return today + (tail.enough ? tail.inflows : 0);
}

// The four order sizes: super-large and large make up the main force, medium
// and small take the other side.
int64_t OrderSizeNet(const SimStock& s, int id) {
  const int64_t main = MainNetInflow(s);
  const double split = 0.4 + (Trait(s) % 30) / 100.0;  // super-large's part of the main force
  switch (id) {
    case 852: case 855: return std::llround(static_cast<double>(main) * split);
    case 858: case 861: return main - std::llround(static_cast<double>(main) * split);
    case 864: case 867: return -std::llround(static_cast<double>(main) * 0.6);
    case 870: case 873: return -main + std::llround(static_cast<double>(main) * 0.6);
    default: return 0;
  }
}

// A DDX value over n days (thousandths on the wire): the main force's net
// share of the amount, widened and damped with the period.
int64_t DdxThousandths(const SimStock& s, int days) {
  const double today = s.amount > 0 ? static_cast<double>(MainNetInflow(s)) / static_cast<double>(s.amount) : 0.0;
  const double lean = ((Trait(s) / 7 % 41) - 20) / 100.0;
  return std::llround((today * 3.0 + lean * std::sqrt(static_cast<double>(days)) / 3.0) * 1000.0);
}

// Position values of a ranked stock (period 0 one day, 1 five days, 2 ten
// days): the share (809 in thousandths, 5079/5080 in ten-thousandths), the
// place among the ranked stocks and the change of that place (the place the
// day before less today's, positive when the stock moved up; the place
// before stays within the ranking); 0 for a stock outside the ranking.
int64_t PositionValue(const SimStock& s, int id) {
  static const int kShares[3] = {809, 5079, 5080}, kPlaces[3] = {810, 5082, 5083}, kChanges[3] = {811, 5085, 5086};
  for (int period = 0; period < 3; ++period) {
    const int place = s.positionPlace[period];
    if (place <= 0) {
      if (id == kShares[period] || id == kPlaces[period] || id == kChanges[period]) return 0;
      continue;
    }
    if (id == kShares[period]) return PositionShare(s, period);
    if (id == kPlaces[period]) return place;
    if (id == kChanges[period]) {
      const int spread = 200 * (period + 1);
      const int lean = (Trait(s) * (2 * period + 3)) % (2 * spread + 1) - spread;
      return std::clamp(lean, 1 - place, s.positionRanked - place);
    }
  }
  return 0;
}

}  // namespace

int64_t PositionShare(const SimStock& s, int period) {
  const int t = Trait(s);
  switch (period) {
    case 0: return (t % 4001) - 1500;
    case 1: return ((t * 7) % 40001) - 15000;
    case 2: return ((t * 13) % 60001) - 25000;
    default: return 0;
  }
}

void RankPositions(std::vector<SimStock>* stocks) {
  std::vector<size_t> ranked;
  for (size_t i = 0; i < stocks->size(); ++i) {
    SimStock& s = (*stocks)[i];
    for (int& place : s.positionPlace) place = 0;
    s.positionRanked = 0;
    if (s.kind == 2 && s.multiplier == 0) ranked.push_back(i);
  }
  for (int period = 0; period < 3; ++period) {
    std::vector<std::pair<int64_t, size_t>> order;
    order.reserve(ranked.size());
    for (size_t i : ranked) order.emplace_back(PositionShare((*stocks)[i], period), i);
    // The largest share first; equal shares by code.
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first > b.first;
      return (*stocks)[a.second].code < (*stocks)[b.second].code;
    });
    for (size_t k = 0; k < order.size(); ++k) {
      SimStock& s = (*stocks)[order[k].second];
      s.positionPlace[period] = static_cast<int>(k) + 1;
      s.positionRanked = static_cast<int>(order.size());
    }
  }
}

double UsualVolume(const SimStock& s) {
  if (s.usualVolume > 0) return s.usualVolume;
  // Contracts trade in lots of one, stocks in hundreds of shares.
  return (s.multiplier > 0 ? 4e3 : 2e5) * (1 + Trait(s) % 20);
}

int64_t TurnoverHundredths(const SimStock& s, int64_t volume) {
  return std::llround(static_cast<double>(volume) / FloatShares(s) * 10000.0);
}

int64_t ThreeDayChange(const SimStock& s) {
  if (s.tradeDate <= 0) return 0;
  const HistoryTail tail = TailOf(s);
  if (!tail.enough || tail.baseClose <= 0) return 0;
  const int64_t close = TodayBar(s, s.tradeDate).close;
  return std::llround(static_cast<double>(close - tail.baseClose) / static_cast<double>(tail.baseClose) * 10000.0);
}

int64_t ThreeDayTurnover(const SimStock& s) {
  if (s.tradeDate <= 0) return 0;
  const HistoryTail tail = TailOf(s);
  if (!tail.enough) return 0;
  return TurnoverHundredths(s, tail.volumes + TodayBar(s, s.tradeDate).volume);
}

bool PutDerivedQuoteField(Bytes* out, const SimStock& s, int id) {
  int level = 0;
  bool ask = false;
  if (BookVolumeId(id, &level, &ask)) {
    PutU64(out, static_cast<uint64_t>(BookLevelOf(s, level, ask).volume));
    return true;
  }
  // The day's usual volume, fixed per stock.
  const double usualVolume = UsualVolume(s);
  int64_t value = 0;
  switch (id) {
    case 33: value = std::llround(10000.0 * static_cast<double>(s.volume) / usualVolume); break;
    case 36: {
      const double before = PriceFiveMinutesBefore(s);
      value = before > 0 ? std::llround((s.last - before) / before * 10000.0) : 0;
      break;
    }
    case 37: value = TurnoverHundredths(s, s.volume); break;
    case 38: value = OrderRatio(s); break;
    case 40: value = s.kind == 2 && s.multiplier == 0 ? std::llround(s.last / (0.2 + Trait(s) % 300 / 100.0) * 10000.0) : 0; break;
    case 1015: PutU64(out, static_cast<uint64_t>(s.memberListId != 0 ? s.memberListId : 900000 + Trait(s))); return true;
    case 5000: value = ThreeDayChange(s); break;
    case 5001: value = ThreeDayTurnover(s); break;
    case 5005: case 5010: case 5025: value = PeriodChange(s, id == 5005 ? 5 : id == 5010 ? 10 : 60); break;
    case 5006: case 5011: case 5026:
      value = TurnoverHundredths(s, PeriodVolume(s, id == 5006 ? 5 : id == 5011 ? 10 : 60));
      break;
    case 5009: case 5014: case 5029:
      PutU64(out, static_cast<uint64_t>(PeriodVolume(s, id == 5009 ? 5 : id == 5014 ? 10 : 60)));
      return true;
    case 879: PutU64(out, static_cast<uint64_t>(MainNetInflow(s))); return true;
    case 852: case 855: case 858: case 861: case 864: case 867: case 870: case 873:
      PutU64(out, static_cast<uint64_t>(OrderSizeNet(s, id)));
      return true;
    case 5073: case 5074: PutU64(out, static_cast<uint64_t>(PeriodInflow(s, id == 5073 ? 5 : 10))); return true;
    case 5500: PutU64(out, static_cast<uint64_t>(s.amount)); return true;
    case 800: case 5042: value = DdxThousandths(s, 3); break;
    case 5043: value = DdxThousandths(s, 5); break;
    case 5047: value = DdxThousandths(s, 60); break;
    case 809: case 810: case 811: case 5079: case 5080: case 5082: case 5083: case 5085: case 5086:
      value = PositionValue(s, id);
      break;
    default: return false;
  }
  PutU32(out, static_cast<uint64_t>(value));
  return true;
}

}  // namespace simbroker
