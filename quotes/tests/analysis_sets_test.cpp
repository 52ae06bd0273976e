// The analysis column sets of the main quote table (fund flow, period
// statistics, position ranking): every column, the group rows, the cell
// rules and the sort and local values, against records made by hand and a
// real grid.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controls/grid_ctrl.h"
#include "platform/window/win_desktop.h"
#include "quotes/analysis_sets.h"
#include "quotes/quote_formats.h"

namespace analysis_sets_test {

namespace {

struct HeaderRow {
  const char16_t* text;
  int width;
  UINT format;
  int sortable;  // -1: as the 序号 flag
};

void ExpectColumns(int mode, const std::vector<HeaderRow>& want) {
  ASSERT_EQ(AnalysisColumnCount(mode), static_cast<int>(want.size())) << mode;
  for (bool flag : {false, true}) {
    for (size_t c = 0; c < want.size(); ++c) {
      const AnalysisHeader h = AnalysisColumnHeader(mode, static_cast<int>(c), flag);
      EXPECT_EQ(std::u16string(h.text), want[c].text) << mode << ":" << c;
      EXPECT_EQ(h.width, want[c].width) << mode << ":" << c;
      EXPECT_EQ(h.format, want[c].format) << mode << ":" << c;
      EXPECT_EQ(h.sortable, want[c].sortable < 0 ? (flag ? 1 : 0) : want[c].sortable) << mode << ":" << c;
    }
  }
}

constexpr UINT R = 0x26, C = 0x25, E = 0x8026;

TEST(AnalysisSets, FundFlowColumnsAndGroups) {
  ExpectColumns(kModeFundFlow, {{u"序号", 40, R, -1},        {u"", 20, C, 0},          {u"代码", 80, E, 1},
                                {u"名称", 90, E, 0},         {u"最新", 70, R, 1},      {u"涨幅", 80, R, 1},
                                {u"主力净流入", 120, R, 1},  {u"净额", 80, R, 1},      {u"占比", 80, R, 0},
                                {u"净额", 80, R, 1},         {u"占比", 80, R, 0},      {u"净额", 80, R, 1},
                                {u"占比", 80, R, 0},         {u"净额", 80, R, 1},      {u"占比", 80, R, 0},
                                {u"5日主力净流入", 120, R, 0}, {u"10日主力净流入", 120, R, 0}});
  const HeaderRow groups[] = {{u"", 40, R, 0},       {u"", 20, C, 0},         {u"", 80, E, 0},
                              {u"", 90, E, 0},       {u"", 150, C, 0},        {u"每日23：00更新", 120, C, 0},
                              {u"超大单", 160, C, 0}, {u"大单", 160, C, 0},     {u"中单", 160, C, 0},
                              {u"小单", 160, C, 0},   {u"", 240, C, 0}};
  ASSERT_EQ(AnalysisGroupCount(kModeFundFlow), 11);
  for (int g = 0; g < 11; ++g) {
    const AnalysisHeader h = AnalysisGroupCell(kModeFundFlow, g);
    EXPECT_EQ(std::u16string(h.text), groups[g].text) << g;
    EXPECT_EQ(h.width, groups[g].width) << g;
    EXPECT_EQ(h.format, groups[g].format) << g;
  }
}

TEST(AnalysisSets, PeriodStatsColumnsWithoutGroups) {
  ExpectColumns(kModePeriodStats, {{u"序号", 40, R, -1},           {u"", 20, C, 0},
                                   {u"代码", 80, E, 1},            {u"名称", 90, E, 0},
                                   {u"最新", 70, R, 1},            {u"涨幅", 80, R, 1},
                                   {u"3日DDX", 80, R, 1},          {u"5日DDX", 100, R, 1},
                                   {u"60日DDX", 100, R, 1},        {u"5日涨幅", 100, R, 1},
                                   {u"5日换手", 100, R, 1},        {u"5日累计成交量 ", 120, R, 1},
                                   {u"10日涨幅", 100, R, 1},       {u"10日换手", 100, R, 1},
                                   {u"10日累计成交量 ", 120, R, 1}, {u"60日涨幅", 100, R, 1},
                                   {u"60日换手", 100, R, 1},       {u"60日累计成交量 ", 120, R, 1}});
  EXPECT_EQ(AnalysisGroupCount(kModePeriodStats), 0);
}

TEST(AnalysisSets, PositionRankingColumnsAndGroups) {
  ExpectColumns(kModePositionRanking, {{u"序号", 40, R, -1},     {u"", 20, C, 0},        {u"代码", 80, E, 1},
                                       {u"名称", 90, E, 0},      {u"现价", 70, R, 1},    {u"涨幅", 80, R, 1},
                                       {u"增仓占比", 100, R, 1}, {u"排名", 80, R, 1},    {u"排名变化", 100, R, 1},
                                       {u"涨幅", 80, R, 1},      {u"增仓占比", 100, R, 1}, {u"排名", 80, R, 1},
                                       {u"排名变化", 100, R, 1}, {u"涨幅", 80, R, 1},    {u"增仓占比", 100, R, 1},
                                       {u"排名", 80, R, 1},      {u"排名变化", 100, R, 1}, {u"", 0, R, 0}});
  const HeaderRow groups[] = {{u"", 40, R, 0},  {u"", 20, C, 0},  {u"", 80, E, 0},
                              {u"", 90, E, 0},  {u"", 150, E, 0}, {u"每日23：00更新", 100, C, 0},
                              {u"日增仓排名", 260, C, 0}, {u"5日增仓排名", 360, C, 0}, {u"10日增仓排名", 360, C, 0}};
  ASSERT_EQ(AnalysisGroupCount(kModePositionRanking), 9);
  for (int g = 0; g < 9; ++g) {
    const AnalysisHeader h = AnalysisGroupCell(kModePositionRanking, g);
    EXPECT_EQ(std::u16string(h.text), groups[g].text) << g;
    EXPECT_EQ(h.width, groups[g].width) << g;
    EXPECT_EQ(h.format, groups[g].format) << g;
  }
}

QuoteRecord Record() {
  QuoteRecord r{};
  std::strcpy(r.key.code, "600000");
  std::strcpy(r.key.name, "浦发银行");
  r.key.decimals = 2;
  r.key.market = 1;
  r.previousClose = 10.0f;
  r.lastPrice = 10.0f;
  return r;
}

TEST(AnalysisSets, CellRules) {
  struct Case {
    const char* name;
    int mode, column;
    void (*set)(QuoteRecord*);
    const char16_t* text;
    COLORREF color;
  } const cases[] = {
      {"base 0: share dash, coloured by the net", kModeFundFlow, 8,
       [](QuoteRecord* r) { r->superLargeNetAmount = -5000; r->field5500 = 0; }, u"-", kQuoteFall},
      {"25,000,000 of 100,000,000", kModeFundFlow, 10,
       [](QuoteRecord* r) { r->largeNetAmount = 25000000; r->field5500 = 100000000; }, u"25.00%", kQuoteRise},
      {"main inflow 0: dash, grey", kModeFundFlow, 6, [](QuoteRecord*) {}, u"-", kQuoteFlat},
      {"main inflow in 亿", kModeFundFlow, 6, [](QuoteRecord* r) { r->mainNetInflow = 123456789; }, u"1.23亿",
       kQuoteRise},
      {"net 0 shows 0, grey", kModeFundFlow, 7, [](QuoteRecord*) {}, u"0", kQuoteFlat},
      {"net -12,345", kModeFundFlow, 13, [](QuoteRecord* r) { r->smallNetAmount = -12345; }, u"-1.23万", kQuoteFall},
      {"5-day inflow 0 shows 0", kModeFundFlow, 15, [](QuoteRecord*) {}, u"0", kQuoteFlat},
      {"fund-flow 涨幅 by the price", kModeFundFlow, 5,
       [](QuoteRecord* r) { r->changePercent = -150; r->lastPrice = 10.5f; }, u"-1.50%", kQuoteRise},
      {"最新 against the close", kModeFundFlow, 4, [](QuoteRecord* r) { r->lastPrice = 9.5f; }, u"9.50", kQuoteFall},
      {"period 涨幅 by sign", kModePeriodStats, 5,
       [](QuoteRecord* r) { r->changePercent = -150; r->lastPrice = 10.5f; }, u"-1.50%", kQuoteFall},
      {"DDX 0", kModePeriodStats, 6, [](QuoteRecord*) {}, u"0.000", kQuoteFlat},
      {"3日DDX is field 800", kModePeriodStats, 6,
       [](QuoteRecord* r) { r->threeDayDdx = -0.125f; r->field5042 = 3.0f; }, u"-0.125", kQuoteFall},
      {"60日DDX", kModePeriodStats, 8, [](QuoteRecord* r) { r->sixtyDayDdx = 1.5f; }, u"1.500", kQuoteRise},
      {"DDX -0 has no sign", kModePeriodStats, 8, [](QuoteRecord* r) { r->sixtyDayDdx = -0.0f; }, u"0.000",
       kQuoteFlat},
      {"DDX rounding to 0 has no sign", kModePeriodStats, 7, [](QuoteRecord* r) { r->fiveDayDdx = -0.0004f; },
       u"0.000", kQuoteFall},
      {"DDX -0.0006 keeps its sign", kModePeriodStats, 7, [](QuoteRecord* r) { r->fiveDayDdx = -0.0006f; }, u"-0.001",
       kQuoteFall},
      {"5日换手 orange", kModePeriodStats, 10, [](QuoteRecord* r) { r->fiveDayTurnover = 1234; }, u"12.34%",
       kQuoteVolume},
      {"accumulated volume yellow", kModePeriodStats, 14, [](QuoteRecord* r) { r->tenDayVolume = 250000; },
       u"25.00万", kQuoteCode},
      {"day 增仓占比 per mille", kModePositionRanking, 6, [](QuoteRecord* r) { r->positionShare1Day = 1234; },
       u"1.23%", kQuoteRise},
      {"5-day 增仓占比 per 10,000", kModePositionRanking, 10, [](QuoteRecord* r) { r->positionShare5Day = 1234; },
       u"0.12%", kQuoteRise},
      {"排名 positive is red", kModePositionRanking, 7, [](QuoteRecord* r) { r->positionPlace1Day = 17; }, u"17",
       kQuoteRise},
      {"排名变化 negative", kModePositionRanking, 16, [](QuoteRecord* r) { r->placeChange10Day = -3; }, u"-3",
       kQuoteFall},
      {"position 涨幅 by the price", kModePositionRanking, 5,
       [](QuoteRecord* r) { r->changePercent = 200; r->lastPrice = 9.0f; }, u"2.00%", kQuoteFall},
      {"code with a blank, yellow", kModeFundFlow, 2, [](QuoteRecord*) {}, u" 600000", kQuoteCode},
      {"name", kModePositionRanking, 3, [](QuoteRecord*) {}, u"浦发银行", kQuoteCode},
      {"blank column", kModePeriodStats, 1, [](QuoteRecord*) {}, u"", kQuoteFlat},
      {"row number", kModePeriodStats, 0, [](QuoteRecord*) {}, u"7", kQuoteFlat},
  };
  for (const Case& c : cases) {
    QuoteRecord r = Record();
    c.set(&r);
    char16_t text[64];
    COLORREF color = 1;
    FormatAnalysisCell(c.mode, c.column, r, 7, false, text, 64, &color);
    EXPECT_EQ(std::u16string(text), c.text) << c.name;
    EXPECT_EQ(color, c.color) << c.name;
  }
  // Own stocks: code and name cyan in every mode.
  for (int mode : {1, 2, 3}) {
    for (int column : {2, 3}) {
      char16_t text[64];
      COLORREF color = 0;
      FormatAnalysisCell(mode, column, Record(), 1, true, text, 64, &color);
      EXPECT_EQ(color, kQuoteOwnStock) << mode << ":" << column;
    }
  }
}

TEST(AnalysisSets, SortKeysAndLocalValues) {
  // Sort ids as the server defines them, beyond the sets' columns too.
  struct Key {
    int mode, column, id;
  } const keys[] = {
      {1, 2, 1},    {1, 4, 8},     {1, 5, 34},    {1, 6, 879},   {1, 7, 853},   {1, 8, 854},   {1, 9, 855},
      {1, 10, 855}, {1, 11, 859},  {1, 12, 860},  {1, 14, 861},  {1, 15, 865},  {1, 16, 866},  {1, 18, 867},
      {1, 19, 871}, {1, 20, 872},  {1, 22, 873},  {1, 3, 0},     {1, 23, 0},    {2, 2, 1},     {2, 6, 800},
      {2, 7, 801},  {2, 8, 802},   {2, 9, 5043},  {2, 10, 5049}, {2, 11, 5047}, {2, 12, 5053}, {2, 13, 808},
      {2, 14, 807}, {2, 15, 0},    {3, 2, 1},     {3, 6, 809},   {3, 9, 5000},  {3, 10, 5078}, {3, 12, 5084},
      {3, 13, 5005}, {3, 17, 5010}, {3, 20, 5086}, {3, 21, 0},   {0, 4, 0},
  };
  for (const Key& k : keys) EXPECT_EQ(AnalysisSortKey(k.mode, k.column), k.id) << k.mode << ":" << k.column;

  QuoteRecord r = Record();
  r.superLargeNetAmount = 855;
  r.mainNetInflow = 879;
  r.threeDayDdx = 0.8f;
  r.field5042 = 50.42f;
  r.positionShare5Day = 5079;
  r.placeChange10Day = 5086;
  struct Local {
    int mode, column;
    double value;
  } const locals[] = {{1, 7, 855}, {1, 6, 879}, {1, 8, 0},   {1, 15, 0},  {1, 4, 10.0},
                      {2, 6, 0.8}, {2, 1, 0},   {3, 10, 5079}, {3, 16, 5086}, {3, 17, 0}};
  for (const Local& l : locals)
    EXPECT_NEAR(AnalysisLocalValue(l.mode, r, l.column), l.value, 1e-6) << l.mode << ":" << l.column;
}

TEST(AnalysisSets, HeadersAndRowsInAGrid) {
  TestDesktop desk;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0));
  CGridCtrl grid;
  ASSERT_TRUE(grid.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 400), &parent, 0));
  grid.SetRowCount(2);
  SetPeriodStatsHeaders(&grid, false);
  const int plainRows = grid.GetVisibleRowCount();
  grid.SetRowCount(2);
  SetPositionRankingHeaders(&grid, true);
  EXPECT_EQ(grid.GetColumnCount(), 18);
  EXPECT_EQ(grid.GetKeyColumn(), 2);
  EXPECT_EQ(grid.GetColumnSortable(0), 1);
  EXPECT_EQ(grid.GetColumnWidth(17), 0);
  EXPECT_LT(grid.GetVisibleRowCount(), plainRows);  // the group row takes its place
  FillPositionRankingRow(&grid, Record(), 0, false, 3);
  WString text;
  COLORREF color = 0;
  UINT format = 0;
  EXPECT_FALSE(grid.GetCell(1, 1, &text, &color, &format) && !text.empty());  // no cell in the blank column
  ASSERT_TRUE(grid.GetCell(1, 0, &text, &color, &format));
  EXPECT_EQ(text, u"3");
  ASSERT_TRUE(grid.GetCell(1, 17, &text, &color, &format));
  EXPECT_EQ(text, u"");
  ASSERT_TRUE(grid.GetCell(1, 2, &text, &color, &format));
  EXPECT_EQ(text, u" 600000");
  EXPECT_EQ(format, 0x8026u);
  // A new row count drops the group row.
  grid.SetRowCount(2);
  SetFundFlowHeaders(&grid, false);
  const int fundRows = grid.GetVisibleRowCount();
  grid.SetRowCount(2);
  SetPeriodStatsHeaders(&grid, false);
  EXPECT_GT(grid.GetVisibleRowCount(), fundRows);
  EXPECT_EQ(grid.GetColumnCount(), 18);
  EXPECT_EQ(grid.GetColumnSortable(0), 0);
}

}  // namespace

}  // namespace analysis_sets_test
