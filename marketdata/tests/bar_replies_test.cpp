// The simulated server's bar path: every period agrees with the day bars
// and today's quote, and the ex-rights days open at the reference price.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tools/simbroker/bar_reply_builders.h"

namespace bar_replies_test {

namespace {

using simbroker::WireBar;

simbroker::SimStock MovedStock(simbroker::MarketData* data) {
  for (int i = 0; i < 50; ++i) data->Step();
  for (const simbroker::SimStock& s : data->All()) {
    if (s.kind == 2) return s;
  }
  return {};
}

TEST(BarReplies, EveryPeriodAgreesWithTheDaysAndTheQuote) {
  simbroker::MarketData data(7);
  const simbroker::SimStock s = MovedStock(&data);
  const int32_t date = data.TradeDate();
  const auto days = simbroker::ServedBars(s, date, 33);
  const WireBar today = simbroker::TodayBar(s, date);
  ASSERT_GT(days.size(), 600u);
  EXPECT_EQ(days.back().close, std::llround(s.last * 100));
  EXPECT_EQ(days.back().volume, s.volume);
  EXPECT_EQ(days[days.size() - 2].close, std::llround(s.prevClose * 100));

  struct Case {
    const char* name;
    int period;
    bool intraday;
  };
  const Case cases[] = {
      {"week", 39, false}, {"month", 40, false}, {"year", 41, false},
      {"1 minute", 34, true}, {"5 minutes", 35, true}, {"60 minutes", 38, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bars = simbroker::ServedBars(s, date, c.period);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.back().close, today.close);
    int64_t volume = 0, high = 0, low = INT64_MAX;
    for (const WireBar& b : bars) {
      volume += b.volume;
      high = std::max(high, b.high);
      low = std::min(low, b.low);
      EXPECT_LE(b.low, std::min(b.open, b.close));
      EXPECT_GE(b.high, std::max(b.open, b.close));
    }
    if (c.intraday) {
      EXPECT_EQ(bars.front().open, today.open);
      EXPECT_EQ(volume, today.volume);
      EXPECT_EQ(high, today.high);
      EXPECT_EQ(low, today.low);
      continue;
    }
    int64_t dayVolume = 0;
    for (const WireBar& d : days) dayVolume += d.volume;
    EXPECT_EQ(volume, dayVolume);
    EXPECT_EQ(bars.front().open, days.front().open);
  }
}

// The history every reply reads is made once for a stock and a date, and
// made again when what it walks back from changes: another previous close,
// another date, another stock.
TEST(BarReplies, TheSharedHistoryIsMadeAgainWhenItsStockOrDateChanges) {
  simbroker::MarketData data(7);
  const simbroker::SimStock s = data.All().front();
  const int32_t date = data.TradeDate();
  const auto first = simbroker::SharedServedHistory(s, date);
  EXPECT_EQ(simbroker::SharedServedHistory(s, date).get(), first.get());
  ASSERT_FALSE(first->days.empty());

  simbroker::SimStock moved = s;
  moved.prevClose = s.prevClose * 1.5;
  const auto other = simbroker::SharedServedHistory(moved, date);
  ASSERT_FALSE(other->days.empty());
  EXPECT_NE(other->days.back().close, first->days.back().close);

  const int32_t earlier = date - 10000;  // a year before
  EXPECT_NE(simbroker::SharedServedHistory(s, earlier)->days.back().time, first->days.back().time);
  const simbroker::SimStock another = data.All().back();
  EXPECT_EQ(simbroker::SharedServedHistory(another, date)->stock.code, another.code);
}

// The quote fields' look-back days are the served history's newest days,
// field by field, for a stock, an index, a fund with bonus shares and a
// contract (its open interest walks too), on two dates; a stock's are made
// once for its date and again for another previous close.
TEST(BarReplies, RecentDaysAreTheNewestDaysOfTheServedHistory) {
  simbroker::MarketData data(7);
  auto first = [&](const std::function<bool(const simbroker::SimStock&)>& match) {
    for (const simbroker::SimStock& s : data.All())
      if (match(s)) return s;
    ADD_FAILURE() << "no such stock";
    return simbroker::SimStock{};
  };
  simbroker::SimStock contract = first([](const simbroker::SimStock& s) { return s.kind == 2; });
  contract.multiplier = 300;
  contract.prevOpenInterest = 52'000;
  struct Case {
    const char* name;
    simbroker::SimStock stock;
  };
  const Case cases[] = {
      {"stock", first([](const simbroker::SimStock& s) { return s.kind == 2; })},
      {"index", first([](const simbroker::SimStock& s) { return s.kind == 1; })},
      {"stock with bonus shares", first([&](const simbroker::SimStock& s) {
         return s.kind == 2 && simbroker::ServedHistory(s, data.TradeDate()).events.size() == 3;
       })},
      {"fund", first([](const simbroker::SimStock& s) { return s.kind == 3; })},
      {"contract", contract},
  };
  for (const Case& c : cases) {
    for (const int32_t date : {data.TradeDate(), 20250102}) {
      SCOPED_TRACE(std::string(c.name) + " " + c.stock.code + " " + std::to_string(date));
      const std::vector<WireBar> history = simbroker::ServedHistory(c.stock, date).days;
      const auto recent = simbroker::RecentServedDays(c.stock, date);
      ASSERT_EQ(recent->size(), static_cast<size_t>(simbroker::kRecentServedDays));
      ASSERT_GE(history.size(), recent->size());
      const size_t from = history.size() - recent->size();
      for (size_t i = 0; i < recent->size(); ++i) {
        const WireBar& a = (*recent)[i];
        const WireBar& b = history[from + i];
        ASSERT_EQ(std::make_tuple(a.time, a.open, a.high, a.low, a.close, a.volume, a.amount, a.field8, a.field11),
                  std::make_tuple(b.time, b.open, b.high, b.low, b.close, b.volume, b.amount, b.field8, b.field11))
            << "day " << i;
      }
      EXPECT_EQ(simbroker::RecentServedDays(c.stock, date).get(), recent.get()) << "made once";
    }
  }
  simbroker::SimStock moved = cases[0].stock;
  moved.prevClose *= 1.5;
  EXPECT_NE(simbroker::RecentServedDays(moved, data.TradeDate())->back().close,
            simbroker::ServedHistory(cases[0].stock, data.TradeDate()).days.back().close);
  EXPECT_EQ(simbroker::RecentServedDays(moved, data.TradeDate())->back().close,
            simbroker::ServedHistory(moved, data.TradeDate()).days.back().close);
}

TEST(BarReplies, ExRightsDaysOpenAtTheReferencePrice) {
  simbroker::MarketData data(7);
  int checked = 0;
  for (const simbroker::SimStock& s : data.All()) {
    const auto h = simbroker::ServedHistory(s, data.TradeDate());
    for (const auto& e : h.events) {
      for (size_t i = 1; i < h.days.size(); ++i) {
        const WireBar& d = h.days[i];
        const int32_t day = static_cast<int32_t>((d.time >> 20) * 10000 + (d.time >> 16 & 15) * 100 + (d.time >> 11 & 31));
        if (day != e.date) continue;
        const double unit = std::pow(10.0, s.decimals);
        const double o = 1.0 + (e.rightsShares + e.bonusShares + e.transferredShares) / 100.0;
        const double reference = (static_cast<double>(h.days[i - 1].close) + e.rightsPrice * e.rightsShares / 100.0 -
                                  e.cash / 100.0 * unit) / o;
        EXPECT_NEAR(static_cast<double>(d.open), reference, 1.0) << s.code << " " << day;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 3);
}

}  // namespace

}  // namespace bar_replies_test
