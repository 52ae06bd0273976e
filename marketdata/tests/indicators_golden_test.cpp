// Every indicator series against golden files made by an independent
// reference: marketdata/tests/tools/indicator_golden.py, written from the
// indicator formulas in Python (standard library only), writes
// marketdata/tests/golden/indicators/*.csv with the inputs (bars, level-2
// and supplement records, minute prices and flow records; the 8,000-bar case
// is regenerated here from the same LCG) and the expected series. Re-run the
// script and commit its output when a formula changes on purpose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "marketdata/kline_indicators.h"
#include "marketdata/l2_indicators.h"
#include "marketdata/minute_indicators.h"
#include "marketdata/tests/indicator_test_support.h"

namespace indicators_golden_test {

namespace {

using namespace indicator_test;

double Num(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
long long Int(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }

// Relative tolerance of each series (scaled by max(1, |expected|)); 0 means
// exact. The reference keeps the terminal's order of operations, so the
// differences left are those of the 12-digit files; CCI's deviation goes
// through a float and gets more room.
double Tolerance(const std::string& column) {
  static const std::map<std::string, double> kExceptions = {
      {"CCI", 1e-7}, {"BBD", 0}, {"BBD3", 0}, {"BBD5", 0}, {"BBD10", 0}, {"TREND", 0}};
  auto it = kExceptions.find(column);
  return it == kExceptions.end() ? 1e-9 : it->second;
}

using KSeries = std::function<double(const IndicatorWorkspace&, int)>;

const std::map<std::string, KSeries>& KLineColumns() {
  static const std::map<std::string, KSeries> columns = {
      {"MA1", [](auto& w, int i) { return w.ma[0][i]; }},
      {"MA2", [](auto& w, int i) { return w.ma[1][i]; }},
      {"MA3", [](auto& w, int i) { return w.ma[2][i]; }},
      {"MA4", [](auto& w, int i) { return w.ma[3][i]; }},
      {"DIF", [](auto& w, int i) { return w.macdDif[i]; }},
      {"DEA", [](auto& w, int i) { return w.macdDea[i]; }},
      {"MACD", [](auto& w, int i) { return w.macdMacd[i]; }},
      {"SEMA", [](auto& w, int i) { return w.macdShortEma[i]; }},
      {"LEMA", [](auto& w, int i) { return w.macdLongEma[i]; }},
      {"K", [](auto& w, int i) { return w.kdjK[i]; }},
      {"D", [](auto& w, int i) { return w.kdjD[i]; }},
      {"J", [](auto& w, int i) { return w.kdjJ[i]; }},
      {"RSI1", [](auto& w, int i) { return w.rsi1[i]; }},
      {"RSI2", [](auto& w, int i) { return w.rsi2[i]; }},
      {"RSI3", [](auto& w, int i) { return w.rsi3[i]; }},
      {"WR1", [](auto& w, int i) { return w.wr1[i]; }},
      {"WR2", [](auto& w, int i) { return w.wr2[i]; }},
      {"BOLLM", [](auto& w, int i) { return w.bollMiddle[i]; }},
      {"BOLLU", [](auto& w, int i) { return w.bollUpper[i]; }},
      {"BOLLL", [](auto& w, int i) { return w.bollLower[i]; }},
      {"BIAS1", [](auto& w, int i) { return w.bias[0][i]; }},
      {"BIAS2", [](auto& w, int i) { return w.bias[1][i]; }},
      {"BIAS3", [](auto& w, int i) { return w.bias[2][i]; }},
      {"DDD", [](auto& w, int i) { return w.dmaDdd[i]; }},
      {"AMA", [](auto& w, int i) { return w.dmaAma[i]; }},
      {"CCI", [](auto& w, int i) { return w.cci[i]; }},
      {"AR", [](auto& w, int i) { return w.brarAr[i]; }},
      {"BR", [](auto& w, int i) { return w.brarBr[i]; }},
      {"PSY", [](auto& w, int i) { return w.psy[i]; }},
      {"DDX", [](auto& w, int i) { return w.ddx[i]; }},
      {"DDX1", [](auto& w, int i) { return w.ddx1[i]; }},
      {"DDX2", [](auto& w, int i) { return w.ddx2[i]; }},
      {"DDX3", [](auto& w, int i) { return w.ddx3[i]; }},
      {"DDY", [](auto& w, int i) { return w.ddy[i]; }},
      {"DDY1", [](auto& w, int i) { return w.ddy1[i]; }},
      {"DDY2", [](auto& w, int i) { return w.ddy2[i]; }},
      {"DDY3", [](auto& w, int i) { return w.ddy3[i]; }},
      {"DDZ", [](auto& w, int i) { return w.ddz[i]; }},
      {"DDZ1", [](auto& w, int i) { return w.ddz1[i]; }},
      {"RH", [](auto& w, int i) { return w.retailHoldings[i]; }},
      {"RC", [](auto& w, int i) { return w.retailChange[i]; }},
      {"MH", [](auto& w, int i) { return w.mainHoldings[i]; }},
      {"MC", [](auto& w, int i) { return w.mainChange[i]; }},
      {"BBD", [](auto& w, int i) { return static_cast<double>(w.bbd[i]); }},
      {"BBD3", [](auto& w, int i) { return static_cast<double>(w.bbdSum3[i]); }},
      {"BBD5", [](auto& w, int i) { return static_cast<double>(w.bbdSum5[i]); }},
      {"BBD10", [](auto& w, int i) { return static_cast<double>(w.bbdSum10[i]); }},
      {"VPT", [](auto& w, int i) { return w.volumePerTrade[i]; }},
      {"APT", [](auto& w, int i) { return w.amountPerTrade[i]; }},
      {"TREND", [](auto& w, int i) { return static_cast<double>(w.trendState[i]); }},
  };
  return columns;
}

void ExpectNear(const std::string& where, const std::string& column, double expected, double actual) {
  const double tol = Tolerance(column) * std::max(1.0, std::fabs(expected));
  if (tol == 0) {
    EXPECT_EQ(expected, actual) << where << " " << column;
    return;
  }
  EXPECT_NEAR(expected, actual, tol) << where << " " << column;
}

std::unique_ptr<KLineArea> AreaFromGolden(const std::string& name, const GoldenFile& g) {
  auto area = NewArea();
  if (name == "kline_big") {
    FillBigArea(area.get());
    return area;
  }
  const auto meta = g.Tagged("meta").at(0);
  area->end = static_cast<int>(Int(meta[0]));
  area->first = static_cast<int>(Int(meta[1]));
  area->barCount = area->end - area->first;
  area->level2Count = static_cast<int>(Int(meta[2]));
  area->level2Values[0] = Int(meta[3]);
  area->supplementCount = static_cast<int>(Int(meta[4]));
  for (const auto& b : g.Tagged("bar")) {
    DayBar& bar = area->bars[Int(b[0])];
    bar.open = std::strtof(b[1].c_str(), nullptr);
    bar.high = std::strtof(b[2].c_str(), nullptr);
    bar.low = std::strtof(b[3].c_str(), nullptr);
    bar.close = std::strtof(b[4].c_str(), nullptr);
    bar.amount = Int(b[5]);
    bar.volume = Int(b[6]);
  }
  for (const auto& r : g.Tagged("l2"))
    for (int v = 0; v < 10; ++v) area->level2Records[Int(r[0])].values[v] = Int(r[1 + v]);
  for (const auto& r : g.Tagged("sup")) area->supplementRecords[Int(r[0])].values[2] = Int(r[1]);
  return area;
}

class IndicatorGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(IndicatorGolden, KLineSeriesAndTurnsMatchTheReference) {
  const std::string name = GetParam();
  const GoldenFile g = ReadGolden(name);
  ASSERT_FALSE(g.columns.empty()) << name;
  auto area = AreaFromGolden(name, g);
  Workspace ws(CreateIndicatorWorkspace());
  CalcMovingAverages(ws.get(), area.get());
  for (int number = 1; number <= 17; ++number) CalcKLineIndicator(ws.get(), area.get(), number);
  CalcTrendState(ws.get(), area.get());
  CalcZigZagTurns(ws.get(), area.get());

  const auto rows = g.Tagged("row");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const int i = static_cast<int>(Int(row[0]));
    for (size_t c = 0; c < g.columns.size(); ++c) {
      const auto& column = g.columns[c];
      auto it = KLineColumns().find(column);
      ASSERT_NE(it, KLineColumns().end()) << column;
      ExpectNear(name + " bar " + std::to_string(i), column, Num(row[1 + c]), it->second(*ws, i));
    }
  }
  const auto turns = g.Tagged("turn");
  ASSERT_EQ(static_cast<int>(turns.size()), ws->turnCount) << name;
  for (size_t k = 0; k < turns.size(); ++k) {
    EXPECT_EQ(std::strtof(turns[k][0].c_str(), nullptr), ws->turns[k].price) << name << " turn " << k;
    EXPECT_EQ(Int(turns[k][1]), ws->turns[k].barNumber) << name << " turn " << k;
    EXPECT_EQ(Int(turns[k][2]), ws->turns[k].kind) << name << " turn " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IndicatorGolden,
                         ::testing::Values("kline_trend", "kline_flat", "kline_zeros", "kline_big"));

using MSeries = std::function<double(const MinuteIndicatorWorkspace&, int)>;

const std::map<std::string, MSeries>& MinuteColumns() {
  static const std::map<std::string, MSeries> columns = {
      {"DDX", [](auto& w, int i) { return w.ddx[i]; }},
      {"DDXSUM", [](auto& w, int i) { return w.ddxSum[i]; }},
      {"BBD", [](auto& w, int i) { return static_cast<double>(w.bbd[i]); }},
      {"DIF", [](auto& w, int i) { return w.macdDif[i]; }},
      {"DEA", [](auto& w, int i) { return w.macdDea[i]; }},
      {"MACD", [](auto& w, int i) { return w.macdMacd[i]; }},
      {"SEMA", [](auto& w, int i) { return w.macdShortEma[i]; }},
      {"LEMA", [](auto& w, int i) { return w.macdLongEma[i]; }},
      {"K", [](auto& w, int i) { return w.kdjK[i]; }},
      {"D", [](auto& w, int i) { return w.kdjD[i]; }},
      {"J", [](auto& w, int i) { return w.kdjJ[i]; }},
      {"RSI1", [](auto& w, int i) { return w.rsi1[i]; }},
      {"RSI2", [](auto& w, int i) { return w.rsi2[i]; }},
      {"RSI3", [](auto& w, int i) { return w.rsi3[i]; }},
      {"WR1", [](auto& w, int i) { return w.wr1[i]; }},
      {"WR2", [](auto& w, int i) { return w.wr2[i]; }},
      {"BIAS1", [](auto& w, int i) { return w.bias[0][i]; }},
      {"BIAS2", [](auto& w, int i) { return w.bias[1][i]; }},
      {"BIAS3", [](auto& w, int i) { return w.bias[2][i]; }},
      {"PSY", [](auto& w, int i) { return w.psy[i]; }},
  };
  return columns;
}

class MinuteIndicatorGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(MinuteIndicatorGolden, SeriesMatchTheReference) {
  const std::string name = GetParam();
  const GoldenFile g = ReadGolden(name);
  ASSERT_FALSE(g.columns.empty()) << name;
  auto area = NewMinuteArea();
  const auto meta = g.Tagged("meta").at(0);
  area->pointsHeld = static_cast<int>(Int(meta[0]));
  area->flowsHeld = static_cast<int>(Int(meta[1]));
  area->flowHead = Int(meta[2]);
  for (const auto& p : g.Tagged("price")) area->points[Int(p[0])].price = std::strtof(p[1].c_str(), nullptr);
  for (const auto& f : g.Tagged("flow")) {
    MinuteFlowRecord& r = area->flows[Int(f[0])];
    r.running[2] = Int(f[1]);
    r.running[3] = Int(f[2]);
    r.field117 = Int(f[3]);
  }
  MinuteWorkspace ws(CreateMinuteIndicatorWorkspace());
  for (int number : {2, 4, 6, 7, 8, 9, 10, 11}) MinuteCalcIndicator(ws.get(), area.get(), number);
  const auto rows = g.Tagged("row");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const int i = static_cast<int>(Int(row[0]));
    for (size_t c = 0; c < g.columns.size(); ++c) {
      auto it = MinuteColumns().find(g.columns[c]);
      ASSERT_NE(it, MinuteColumns().end()) << g.columns[c];
      ExpectNear(name + " minute " + std::to_string(i), g.columns[c], Num(row[1 + c]), it->second(*ws, i));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MinuteIndicatorGolden,
                         ::testing::Values("minute_242", "minute_1024", "minute_short", "minute_flat"));

}  // namespace

}  // namespace indicators_golden_test
