// The quote summary: the row model for the edge cases of the record, and
// what a paint draws (labels, title row, lines, colours) at the page's
// sizes.
#include "stockpage/tests/panels_test_support.h"

namespace handicap_view_test {

using namespace board_test;
using namespace panel_test;

namespace {

QuoteRecord StockRecord() {
  QuoteRecord q{};
  q.key = Key("600000", "浦发银行", 1);
  q.previousClose = 10.0f;
  q.open = 10.1f;
  q.high = 10.5f;
  q.low = 9.8f;
  q.lastPrice = 10.2f;
  q.change = 0.2f;
  q.limitUp = 11.0f;
  q.limitDown = 9.0f;
  q.turnoverRate = 123;
  q.volumeRatio = 12399;
  q.totalVolume = 123456789;
  q.amount = 12345;
  q.outerVolume = 60000;
  q.innerVolume = 63456789;
  return q;
}

std::u16string Value(const HandicapRows& rows, int row, int column) { return rows.cells[row][column].value; }

TEST(HandicapRows, NoRecordGivesTheStockLabelsOnly) {
  HandicapRows rows;
  BuildHandicapRows(nullptr, &rows);
  EXPECT_FALSE(rows.futures);
  EXPECT_EQ(std::u16string(rows.cells[0][0].label), u"现价");
  EXPECT_EQ(std::u16string(rows.cells[5][1].label), u"量比");
  for (auto& row : rows.cells)
    for (auto& cell : row) EXPECT_EQ(cell.value[0], 0);
}

TEST(HandicapRows, StockValuesAndEdgeCases) {
  QuoteRecord q = StockRecord();
  HandicapRows rows;
  BuildHandicapRows(&q, &rows);
  EXPECT_EQ(Value(rows, 0, 0), u"10.20");
  EXPECT_EQ(rows.cells[0][0].color, panel::kRed);
  EXPECT_EQ(Value(rows, 2, 0), u"2.00%");
  EXPECT_EQ(Value(rows, 3, 1), u"0.10");
  EXPECT_EQ(Value(rows, 5, 0), u"1.23%");
  EXPECT_EQ(rows.cells[5][0].color, panel::kYellow);
  EXPECT_EQ(Value(rows, 5, 1), u"1.23");
  EXPECT_EQ(rows.cells[5][1].color, panel::kRed);
  EXPECT_EQ(Value(rows, 6, 0), u"1.23亿");
  EXPECT_EQ(Value(rows, 6, 1), u"1.23万");
  EXPECT_EQ(rows.cells[7][0].color, panel::kRed);
  EXPECT_EQ(rows.cells[7][1].color, panel::kGreen);

  // Last price 0.
  q = StockRecord();
  q.lastPrice = 0;
  BuildHandicapRows(&q, &rows);
  EXPECT_EQ(Value(rows, 0, 0), u"-");
  EXPECT_EQ(rows.cells[0][0].color, panel::kGreen) << "0 against the previous close";
  EXPECT_EQ(Value(rows, 2, 0), u"0.00%");
  EXPECT_EQ(Value(rows, 3, 0), u"0.00%");

  // Open 0: 今涨 "-" in the colour of the cell before (今幅: 10.2 against 0).
  q = StockRecord();
  q.open = 0;
  BuildHandicapRows(&q, &rows);
  EXPECT_EQ(Value(rows, 0, 1), u"-");
  EXPECT_EQ(Value(rows, 3, 0), u"0.00%");
  EXPECT_EQ(Value(rows, 3, 1), u"-");
  EXPECT_EQ(rows.cells[3][1].color, rows.cells[3][0].color);
  EXPECT_EQ(rows.cells[3][1].color, panel::kRed);

  // 涨跌 0 is written; a zero previous close colours white and gives 0.00%.
  q = StockRecord();
  q.change = 0;
  q.previousClose = 0;
  q.lastPrice = 0;
  BuildHandicapRows(&q, &rows);
  EXPECT_EQ(Value(rows, 1, 0), u"0.00");
  EXPECT_EQ(rows.cells[1][0].color, panel::kWhite);
  EXPECT_EQ(Value(rows, 2, 0), u"0.00%");
  EXPECT_EQ(rows.cells[0][0].color, panel::kWhite);

  // A negative inner volume (total below outer) keeps its sign.
  q = StockRecord();
  q.totalVolume = 10000;
  q.outerVolume = 22345;
  SetUnflooredInnerVolume(&q);
  BuildHandicapRows(&q, &rows);
  EXPECT_EQ(Value(rows, 7, 1), u"-1.23万");

  // A decimals byte other than 2 prints three decimals.
  q = StockRecord();
  q.key.decimals = 3;
  BuildHandicapRows(&q, &rows);
  EXPECT_EQ(Value(rows, 0, 0), u"10.200");
}

TEST(HandicapRows, FuturesMarketsTakeTheFuturesRows) {
  for (int market : {3, 4, 5, 19, 2, 1}) {
    QuoteRecord q = StockRecord();
    q.key.market = static_cast<uint8_t>(market);
    q.previousSettlement = 10.3f;  // id 703: 10.2 is below it, 10.0 close too
    q.averagePrice = 10.4f;
    q.settlementPrice = 10.3f;
    q.currentVolume = 15;
    q.openInterest = 54321;
    q.openInterestChange = -12;
    HandicapRows rows;
    BuildHandicapRows(&q, &rows);
    const bool futures = market != 1 && market != 2;
    EXPECT_EQ(rows.futures, futures) << market;
    if (!futures) {
      EXPECT_EQ(rows.cells[0][0].color, panel::kRed) << "against the previous close";
      continue;
    }
    EXPECT_EQ(std::u16string(rows.cells[3][0].label), u"均价");
    EXPECT_EQ(rows.cells[0][0].color, panel::kGreen) << "现价 against id 703";
    EXPECT_EQ(rows.cells[0][1].color, panel::kGreen) << "今开 against id 703";
    EXPECT_EQ(rows.cells[1][1].color, panel::kRed) << "最高 against id 703";
    EXPECT_EQ(rows.cells[1][0].color, panel::kRed) << "涨跌 by sign";
    EXPECT_EQ(Value(rows, 2, 0), u"-0.97%");
    EXPECT_EQ(rows.cells[3][0].color, panel::kRed);
    EXPECT_EQ(Value(rows, 3, 1), u"10.00");
    EXPECT_EQ(rows.cells[3][1].color, panel::kGreen) << "昨收 against id 703";
    EXPECT_EQ(Value(rows, 4, 0), u"15");
    EXPECT_EQ(rows.cells[4][1].color, panel::kWhite) << "结算 equal to id 703";
    EXPECT_EQ(Value(rows, 6, 0), u"5.43万");
    EXPECT_EQ(Value(rows, 6, 1), u"-12");
  }
}

class HandicapPaint : public ViewFixture<Recording<CHandicapView>> {};

TEST_F(HandicapPaint, NoRecordDrawsLabelsAndInIndexModeAnEmptyTitleBar) {
  Make(202, 186);
  std::vector<TextCall> calls = Calls();
  EXPECT_EQ(calls.size(), 16u) << "labels only";
  EXPECT_EQ(Find(calls, u"现价")->rect.top, 0);
  QImage img = Paint();
  EXPECT_EQ(PixelRgb(img, 100, 10), 0x000000u);
  view->SetIndexMode(1);
  calls = Calls();
  EXPECT_EQ(calls.size(), 16u);
  EXPECT_EQ(Find(calls, u"现价")->rect.top, 26);
  EXPECT_EQ(Find(calls, u"外盘")->rect.bottom, 186) << "186 px with the title";
  img = Paint();
  EXPECT_EQ(PixelRgb(img, 100, 10), 0x292929u) << "empty title bar";
}

TEST_F(HandicapPaint, StockRenderProbes) {
  Make(202, 186);
  const QuoteRecord q = StockRecord();
  view->SetQuote(&q);
  const std::vector<TextCall> calls = Calls();
  const TextCall* last = Find(calls, u"10.20");
  ASSERT_TRUE(last);
  // Left cell 1 .. 1 + (202 - 4) / 2 = 100, right cell 102 .. 201.
  EXPECT_EQ(last->rect.left, 1);
  EXPECT_EQ(last->rect.right, 100);
  EXPECT_EQ(last->alignment, 2);
  EXPECT_EQ(Find(calls, u"今开")->rect.left, 102);
  EXPECT_EQ(Find(calls, u"今开")->rect.right, 201);
  EXPECT_FALSE(Find(calls, u"600000  浦发银行")) << "no title in the stock layout";
  EXPECT_EQ(Find(calls, u"外盘")->rect.bottom, 160) << "the stock layout needs 160 px";

  const QImage img = Paint();
  EXPECT_EQ(PixelRgb(img, 0, 100), 0x303030u) << "left line";
  EXPECT_EQ(PixelRgb(img, 150, 0), 0x303030u) << "line at the top of row 1";
  EXPECT_EQ(PixelRgb(img, 150, 140), 0x303030u) << "line at the top of row 8";
  EXPECT_EQ(PixelRgb(img, 150, 170), 0x000000u) << "black background";
  EXPECT_TRUE(HasColor(img, 0xFF0000, 50, 1, 100, 19)) << "red 现价 above the previous close";
}

TEST_F(HandicapPaint, FuturesLayoutHasItsTitleAndFitsItsRowsToTheWindow) {
  Make(270, 186);
  QuoteRecord q = StockRecord();
  q.key = Key("IF2406", "沪深主连", 3, 2, 0);
  q.previousSettlement = 10.0f;
  q.openInterest = 121400;
  view->SetQuote(&q);
  std::vector<TextCall> calls = Calls();
  const TextCall* title = Find(calls, u"IF2406  沪深主连");
  ASSERT_TRUE(title) << "title although the index flag is 0";
  EXPECT_EQ(title->color, 0xFFFF00u);
  EXPECT_TRUE(HasColor(Paint(), 0xFFFF00, 40, 2, 230, 24)) << "yellow title text";

  // Tall enough: 20-pixel rows below the 26-pixel title. Shorter (the stock
  // page gives the summary 158 pixels under the board): the rows share what
  // is left, so 持仓 and the last row stay inside the window, none shorter
  // than the share and none taller than 20.
  struct Case {
    int height;
    int lastBottom;
  } cases[] = {{186, 186}, {200, 186}, {158, 158}, {150, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height);
    view->MoveWindow(0, 0, 270, c.height);
    calls = Calls();
    const char16_t* labels[8] = {u"现价", u"涨跌", u"涨幅", u"均价", u"现手", u"总手", u"持仓", u"外盘"};
    int top = 26;
    for (const char16_t* label : labels) {
      const TextCall* cell = Find(calls, label);
      ASSERT_TRUE(cell) << Utf8(label);
      EXPECT_EQ(cell->rect.top, top) << Utf8(label);
      EXPECT_GE(cell->rect.bottom - cell->rect.top, std::min(20, (c.height - 26) / 8));
      EXPECT_LE(cell->rect.bottom - cell->rect.top, 20);
      top = cell->rect.bottom;
    }
    EXPECT_EQ(top, c.lastBottom);
    const TextCall* interest = Find(calls, u"12.14万");
    ASSERT_TRUE(interest);
    EXPECT_EQ(interest->rect.top, Find(calls, u"持仓")->rect.top);
    const QImage img = Paint();
    EXPECT_EQ(img.height(), c.height);
    EXPECT_TRUE(HasColor(img, 0xFFFF00, 60, interest->rect.top, 134, interest->rect.bottom)) << "the open interest";
    EXPECT_EQ(PixelRgb(img, 150, Find(calls, u"外盘")->rect.top), 0x303030u) << "line at the top of row 8";
  }
}

// The stock layout keeps its 20-pixel rows in 160 pixels; in the page's 158
// its last row (外盘, 内盘) ends at the window's bottom instead of past it.
TEST_F(HandicapPaint, StockRowsFitThePagesSummary) {
  Make(202, 158);
  const QuoteRecord q = StockRecord();
  view->SetQuote(&q);
  const std::vector<TextCall> calls = Calls();
  EXPECT_EQ(Find(calls, u"现价")->rect.top, 0);
  EXPECT_EQ(Find(calls, u"外盘")->rect.bottom, 158);
  EXPECT_EQ(Find(calls, u"6.00万")->rect.bottom, 158) << "the outer volume";
}

}  // namespace

namespace {

// Ink columns of one cell of the painted summary: the label is drawn in
// grey (equal channels), the value in a colour.
struct CellInk {
  int labelLeft = 1 << 20, labelRight = -1;
  int valueLeft = 1 << 20, valueRight = -1;
};

CellInk ScanCell(const QImage& img, const RECT& cell) {
  CellInk ink;
  for (int y = cell.top + 1; y < cell.bottom - 1; ++y) {
    for (int x = cell.left; x < cell.right + 2 && x < img.width(); ++x) {
      const uint32_t rgb = PixelRgb(img, x, y);
      const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
      if (std::max({r, g, b}) < 48) continue;
      if (std::max({r, g, b}) - std::min({r, g, b}) < 24) {
        ink.labelLeft = std::min(ink.labelLeft, x);
        ink.labelRight = std::max(ink.labelRight, x);
      } else {
        ink.valueLeft = std::min(ink.valueLeft, x);
        ink.valueRight = std::max(ink.valueRight, x);
      }
    }
  }
  return ink;
}

// Counts as long as a busy day gives them (金额 2198.98万, 总量 314.19万, a
// negative 内盘) in the page's 202 x 158 summary: every value stays in its
// cell, clear of its label; a count that fits keeps its usual text.
TEST_F(HandicapPaint, LongCountsStayClearOfTheirLabels) {
  Make(202, 158);
  struct Case {
    const char* name;
    int64_t total, amount, outer;
  } cases[] = {
      {"amounts in 万", 3141900, 21989800, 1234},
      {"the largest 万", 99999999, 99994999, 99999999},
      {"amounts in 亿", 1234567890, 1234567890123, 2345678},
      {"negative inner volume", 0, 0, 21989800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuoteRecord q = StockRecord();
    q.totalVolume = c.total;
    q.amount = c.amount;
    q.outerVolume = c.outer;
    q.innerVolume = c.total - c.outer;
    view->SetQuote(&q);
    const std::vector<TextCall> calls = Calls();
    const QImage img = Paint();
    for (const char16_t* label : {u"总量", u"金额", u"外盘", u"内盘"}) {
      SCOPED_TRACE(Utf8(label));
      const TextCall* cell = Find(calls, label);
      ASSERT_TRUE(cell);
      const CellInk ink = ScanCell(img, cell->rect);
      ASSERT_GE(ink.labelRight, 0);
      ASSERT_GE(ink.valueRight, 0);
      EXPECT_GE(ink.valueLeft - ink.labelRight, 3) << "value clear of its label";
      EXPECT_LT(ink.valueRight, cell->rect.right) << "value inside its cell";
    }
  }
  // What fits keeps its text: 12,345 in 金额 and 6.00万 in 外盘.
  const QuoteRecord q = StockRecord();
  view->SetQuote(&q);
  const std::vector<TextCall> calls = Calls();
  EXPECT_TRUE(Find(calls, u"1.23万"));
  EXPECT_TRUE(Find(calls, u"6.00万"));
  EXPECT_TRUE(Find(calls, u"1.23亿"));
  // Shortened, 99,999,999 goes to the next unit, not to "10000万".
  QuoteRecord full = StockRecord();
  full.amount = 99999999;
  view->SetQuote(&full);
  const std::vector<TextCall> fullCalls = Calls();
  const TextCall* amount = Find(fullCalls, u"金额");
  ASSERT_TRUE(amount);
  bool inYi = false;
  for (const TextCall& call : fullCalls)
    if (call.rect.top == amount->rect.top && call.rect.left == amount->rect.left && call.text != u"金额")
      inYi = call.text.find(u'亿') != std::u16string::npos;
  EXPECT_TRUE(inYi);
}

}  // namespace

}  // namespace handicap_view_test
