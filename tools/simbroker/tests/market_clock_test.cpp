// The demo market as one market: one clock for ticks, minute points and
// intraday bars, blocks whose minute average is on their index's scale, an
// index listed in both markets moving as one, and an order book with nothing
// beyond the day's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/simbroker/bar_reply_builders.h"
#include "tools/simbroker/block_data.h"
#include "tools/simbroker/market_data.h"
#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/quote_list_replies.h"
#include "tools/simbroker/stock_dataset.h"
#include "tools/simbroker/trade_market.h"

namespace simbroker {
namespace {

// The market of the demo: the fixed stocks, the data set's beside them and
// the committed blocks.
void LoadDemoMarket(MarketData* data) {
  StockDataset dataset;
  BlockSet blocks;
  std::string error;
  ASSERT_TRUE(LoadStockDataset(DefaultStockDatasetPath(), &dataset, &error)) << error;
  ASSERT_TRUE(LoadBlockSet(DefaultBlockSetPath(), &blocks, &error)) << error;
  data->AddStocks(DatasetStocksBeside(dataset, *data));
  data->SetBlocks(blocks);
}

// The market's time now: its latest step, or its close once the day is over.
int32_t ClockTime(const MarketData& data, int market) {
  int minute = 0;
  int32_t time = 0;
  EXPECT_TRUE(MarketClockAt(market, std::min(data.Steps(), TradingMinutesOf(market)) - 1, &minute, &time));
  return time;
}

uint32_t PackedClock(const MarketData& data, int32_t time) {
  const int32_t date = data.TradeDate();
  return PackDateTime(date / 10000, date / 100 % 100, date % 100, time / 10000, time / 100 % 100);
}

TEST(MarketServerClock, TicksMinutePointsAndBarsNeverPassTheClock) {
  MarketData data(21);
  LoadDemoMarket(&data);
  const std::vector<std::pair<std::string, int>> watched = {{"600000", 1}, {"000001", 2}, {"1A0001", 1}};
  SimStock block = data.Blocks(kIndustryBlocks).front();
  // Steps recorded one by one up to 09:52, then twenty steps nobody looks at
  // (a tape that catches up at once), then past the close.
  struct Phase {
    int steps;
    bool record;
  } const phases[] = {{23, true}, {20, false}, {230, true}};
  for (const Phase& phase : phases) {
    for (int i = 0; i < phase.steps; ++i) {
      data.Step();
      if (phase.record) RecordTapeTrades(data);
    }
    const int32_t clock = ClockTime(data, 1);
    std::vector<SimStock> stocks;
    for (const auto& [code, market] : watched) {
      SimStock s;
      ASSERT_TRUE(data.Find(code, market, &s)) << code;
      stocks.push_back(s);
    }
    ASSERT_TRUE(data.Find(block.code, block.market, &block));
    stocks.push_back(block);
    for (const SimStock& s : stocks) {
      SCOPED_TRACE(s.code + " at " + std::to_string(clock));
      const std::vector<TapeTrade> tape = TradeTape(data, s);
      ASSERT_FALSE(tape.empty());
      for (const TapeTrade& t : tape) EXPECT_LE(t.time, clock);
      EXPECT_EQ(tape.back().time, clock) << "the newest trade is now";
      const std::vector<WireMinutePoint> points = TapeMinutePoints(data, s);
      EXPECT_EQ(static_cast<int>(points.size()), tape.back().minute + 1) << "one point a minute up to now";
      for (int period = 34; period <= 38; ++period) {
        const std::vector<WireBar> bars = ServedBars(s, data.TradeDate(), period);
        ASSERT_FALSE(bars.empty());
        EXPECT_EQ(bars.back().time, PackedClock(data, clock)) << "period " << period;
        int64_t volume = 0;
        for (const WireBar& b : bars) volume += b.volume;
        EXPECT_EQ(volume, s.volume) << "period " << period;
      }
    }
  }
  // The day is over: 15:00 and nothing trades any more.
  EXPECT_EQ(ClockTime(data, 1), 150000);
  SimStock closed, later;
  ASSERT_TRUE(data.Find("600000", 1, &closed));
  data.Step();
  ASSERT_TRUE(data.Find("600000", 1, &later));
  EXPECT_EQ(later.volume, closed.volume);
  EXPECT_EQ(later.last, closed.last);
}

TEST(MarketServerClock, AWholeDayOfMinuteBars) {
  MarketData data(22);
  LoadDemoMarket(&data);
  for (int i = 0; i < 250; ++i) {
    data.Step();
    RecordTapeTrades(data);
  }
  SimStock later;
  ASSERT_TRUE(data.Find("600000", 1, &later));
  // The one-minute bars of the whole day: 09:31 to 11:30 and 13:01 to 15:00.
  const std::vector<WireBar> minutes = ServedBars(later, data.TradeDate(), 34);
  ASSERT_EQ(minutes.size(), 240u);
  EXPECT_EQ(minutes.front().time, PackedClock(data, 93100));
  EXPECT_EQ(minutes[119].time, PackedClock(data, 113000));
  EXPECT_EQ(minutes[120].time, PackedClock(data, 130100));
  EXPECT_EQ(ServedBars(later, data.TradeDate(), 35).size(), 48u);
}

TEST(MarketServerClock, TheClockOfEachMarketsDay) {
  struct Case {
    int market;
    int step;
    bool open;
    int32_t time;
  } const cases[] = {
      {1, 0, true, 93000},    {1, 1, true, 93113},   {1, 120, true, 113000}, {1, 121, true, 130013},
      {1, 241, true, 150000}, {1, 242, false, 0},    {4, 0, true, 210000},   {4, 240, true, 10000},
      {4, 482, true, 150000}, {4, 483, false, 0},    {1, -1, false, 0},
  };
  for (const Case& c : cases) {
    int minute = -1;
    int32_t time = 0;
    EXPECT_EQ(MarketClockAt(c.market, c.step, &minute, &time), c.open) << c.market << " step " << c.step;
    if (c.open) {
      EXPECT_EQ(time, c.time) << c.market << " step " << c.step;
    }
  }
}

// The trade service's market closes with the clock's 15:00; a clock stopped
// at an earlier minute (the desktop stage's 14:59) stays there, with the
// market still, and the day never ends.
TEST(MarketServerClock, TheTradersDayEndsAt1500UnlessTheClockStopsBefore) {
  struct Case {
    const char* name;
    int stop;  // hhmm; 0 none
    int32_t end;
    bool over;
  } const cases[] = {{"running", 0, 150000, true}, {"stopped at 14:59", 1459, 145900, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarketData data(23);
    if (c.stop != 0) {
      ASSERT_TRUE(data.StopClockAt(c.stop));
    }
    const MarketTradeQuotes quotes(data);
    while (data.Steps() < TradingMinutesOf(1) - 1) {
      data.Step();
      EXPECT_FALSE(quotes.DayOver()) << ClockTime(data, 1);
    }
    EXPECT_EQ(ClockTime(data, 1), 145900);
    SimStock at1459, later;
    ASSERT_TRUE(data.Find("600000", 1, &at1459));
    for (int i = 0; i < 50; ++i) data.Step();
    EXPECT_EQ(ClockTime(data, 1), c.end);
    EXPECT_EQ(quotes.DayOver(), c.over);
    ASSERT_TRUE(data.Find("600000", 1, &later));
    EXPECT_EQ(later.time / 100 * 100, c.end);
    if (c.stop != 0) {
      EXPECT_EQ(later.volume, at1459.volume) << "a stopped clock trades nothing";
      EXPECT_EQ(later.last, at1459.last);
    }
  }
  MarketData data(23);
  for (int minute : {930, 1130, 1300}) EXPECT_TRUE(data.StopClockAt(minute)) << minute;
  for (int minute : {929, 1200, 1501, 2359}) EXPECT_FALSE(data.StopClockAt(minute)) << minute;
}

TEST(MarketServerClock, ABlocksMinuteAverageIsOnItsIndexsScale) {
  MarketData data(9);
  LoadDemoMarket(&data);
  for (int i = 0; i < 30; ++i) {
    data.Step();
    RecordTapeTrades(data);
  }
  int checked = 0;
  for (int category : {kIndustryBlocks, kRegionBlocks, kConceptBlocks}) {
    for (const SimStock& b : data.Blocks(category)) {
      if (b.volume == 0) continue;
      SCOPED_TRACE(b.code);
      for (const WireMinutePoint& p : TapeMinutePoints(data, b)) {
        const double average = static_cast<double>(p.average) / 10000.0;
        EXPECT_GE(average, b.low - 0.01);
        EXPECT_LE(average, b.high + 0.01);
      }
      const double field42 = static_cast<double>(QuoteFieldValue(b, 42)) / 10000.0;
      EXPECT_GE(field42, b.low - 0.01);
      EXPECT_LE(field42, b.high + 0.01);
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
}

TEST(MarketServerClock, AnIndexListedInBothMarketsMovesAsOne) {
  MarketData data(4);
  LoadDemoMarket(&data);
  for (int i = 0; i < 40; ++i) {
    data.Step();
    RecordTapeTrades(data);
    SimStock shanghai, shenzhen;
    ASSERT_TRUE(data.Find("1A0300", 1, &shanghai));
    ASSERT_TRUE(data.Find("399300", 2, &shenzhen));
    ASSERT_EQ(shenzhen.prevClose, shanghai.prevClose);
    EXPECT_EQ(shenzhen.last, shanghai.last) << "step " << i;
    EXPECT_EQ(shenzhen.high, shanghai.high);
    EXPECT_EQ(shenzhen.low, shanghai.low);
    EXPECT_EQ(shenzhen.volume, shanghai.volume);
    if (i == 39) {
      const std::vector<WireMinutePoint> a = TapeMinutePoints(data, shanghai);
      const std::vector<WireMinutePoint> b = TapeMinutePoints(data, shenzhen);
      ASSERT_EQ(a.size(), b.size());
      for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].price, b[k].price) << "minute " << k;
      EXPECT_NE(shanghai.last, shanghai.prevClose) << "it moved";
    }
  }
}

TEST(MarketServerClock, TheBookHasNothingBeyondTheDaysLimits) {
  MarketData data(2);
  SimStock up{};
  up.code = "600998";
  up.name = "涨停股份";
  up.market = 1;
  up.kind = 2;
  up.decimals = 2;
  up.prevClose = 10.00;
  up.open = up.low = 10.00;
  up.high = up.last = 11.00;
  SimStock down = up;
  down.code = "600997";
  down.high = 10.00;
  down.low = down.last = 9.00;
  SimStock near = up;
  near.code = "600996";
  near.last = 10.98;
  data.AddStocks({up, down, near});
  ASSERT_TRUE(data.Find("600998", 1, &up));
  ASSERT_TRUE(data.Find("600997", 1, &down));
  ASSERT_TRUE(data.Find("600996", 1, &near));
  // Ids 12-31: per level ask price, bid price, ask volume, bid volume.
  for (int level = 0; level < 5; ++level) {
    EXPECT_EQ(QuoteFieldValue(up, 12 + 4 * level), 0) << "no ask at the upper limit, level " << level + 1;
    EXPECT_EQ(QuoteFieldValue(up, 14 + 4 * level), 0);
    EXPECT_EQ(QuoteFieldValue(up, 13 + 4 * level), std::llround((11.00 - 0.01 * (level + 1)) * 10000.0));
    EXPECT_GT(QuoteFieldValue(up, 15 + 4 * level), 0);
    EXPECT_EQ(QuoteFieldValue(down, 13 + 4 * level), 0) << "no bid at the lower limit, level " << level + 1;
    EXPECT_EQ(QuoteFieldValue(down, 15 + 4 * level), 0);
    EXPECT_GT(QuoteFieldValue(down, 12 + 4 * level), 0);
  }
  EXPECT_EQ(QuoteFieldValue(near, 12), 109900);
  EXPECT_EQ(QuoteFieldValue(near, 16), 110000);
  EXPECT_EQ(QuoteFieldValue(near, 20), 0) << "the third ask would be above the limit";
}

// The walk keeps every stock within its own day's limits: a 创业板 or
// 科创板 stock that stands 15% from its previous close walks on from there,
// one beyond 20% is brought back to it, and one of the main board beyond
// 10% to that (a step moves a price by a fraction of a percent).
TEST(MarketServerClock, TheWalkKeepsEachStockWithinItsOwnLimits) {
  MarketData data(7);
  struct Case {
    const char* code;
    int market;
    double start;      // the last price before the step, as a part of the previous close
    double low, high;  // where it may stand after the step, the same way
  } const cases[] = {
      {"300997", 2, 1.15, 1.12, 1.18}, {"301997", 2, 0.85, 0.82, 0.88}, {"688997", 1, 1.15, 1.12, 1.18},
      {"300996", 2, 1.30, 1.17, 1.20}, {"688996", 1, 0.70, 0.80, 0.83}, {"600997", 1, 1.15, 1.07, 1.10},
      {"000997", 2, 0.85, 0.90, 0.93},
  };
  std::vector<SimStock> added;
  for (const Case& c : cases) {
    SimStock s{};
    s.code = c.code;
    s.name = "测试股份";
    s.market = c.market;
    s.kind = 2;
    s.decimals = 2;
    s.prevClose = s.open = s.low = 20.00;
    s.high = s.last = std::round(20.00 * c.start * 100.0) / 100.0;
    added.push_back(s);
  }
  data.AddStocks(added);
  for (int step = 0; step < 5; ++step) {
    data.Step();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.code) + " step " + std::to_string(step));
      SimStock s;
      ASSERT_TRUE(data.Find(c.code, c.market, &s));
      EXPECT_GE(s.last, 20.00 * c.low - 0.005) << s.last;
      EXPECT_LE(s.last, 20.00 * c.high + 0.005) << s.last;
    }
  }
}

// Fields 44 and 45 are the exchange's limits, 10% either side of the
// previous close (20% for 创业板, 300xxx and 301xxx, and 科创板, 688xxx)
// rounded half up to the price's decimals; an index and a block have none
// and send 0.
TEST(MarketServerClock, LimitFieldsAreTheRoundedLimitsAndNoneForAnIndex) {
  MarketData data(2);
  LoadDemoMarket(&data);
  SimStock fund{};
  fund.code = "510998";
  fund.name = "测试基金";
  fund.market = 1;
  fund.kind = 3;
  fund.decimals = 3;
  fund.prevClose = fund.open = fund.high = fund.low = fund.last = 1.005;
  data.AddStocks({fund});
  struct Case {
    const char* code;
    int market;
    int64_t up, down;
  } const cases[] = {
      {"000001", 2, 116100, 95000},  // 10.55: 11.605 and 9.495 round up
      {"600000", 1, 77300, 63300},   // 7.03: 7.733 and 6.327
      {"510998", 1, 11060, 9050},    // 1.005: 1.1055 and 0.9045 at three decimals
      {"159915", 2, 19930, 16310},   // 创业板ETF, a fund, 1.812: 1.9932 and 1.6308
      {"300750", 2, 2172200, 1448200},  // 181.02: 217.224 and 144.816
      {"301269", 2, 1109800, 739800},   // 92.48: 110.976 and 73.984
      {"688981", 1, 483000, 322000},    // 40.25: 48.30 and 32.20
      {"688111", 1, 3220800, 2147200},  // 268.40: 322.08 and 214.72
      {"600519", 1, 18834200, 15409800},  // 1712.20: 1883.42 and 1540.98
      {"900901", 1, 3500, 2860},     // a B share, 0.318: 0.3498 and 0.2862 at three decimals
      {"200011", 2, 68970, 56430},   // 6.27: 6.897 and 5.643
      {"1A0001", 1, 0, 0},           // 上证指数
      {"399001", 2, 0, 0},           // 深证成指
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SimStock s;
    ASSERT_TRUE(data.Find(c.code, c.market, &s));
    EXPECT_EQ(QuoteFieldValue(s, 44), c.up);
    EXPECT_EQ(QuoteFieldValue(s, 45), c.down);
  }
  int blocks = 0;
  for (int category : {1011, 1010, 1016}) {
    for (const SimStock& s : data.Blocks(category)) {
      ++blocks;
      EXPECT_EQ(QuoteFieldValue(s, 44), 0) << s.code;
      EXPECT_EQ(QuoteFieldValue(s, 45), 0) << s.code;
    }
  }
  EXPECT_GT(blocks, 0);
}

}  // namespace
}  // namespace simbroker
