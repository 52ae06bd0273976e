// The block monitor's list fills against a grid: the column-set variants,
// the row numbers, the current row, and the own stocks' local order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/grid_ctrl.h"
#include "monitor/block_monitor_fills.h"
#include "monitor/tests/monitor_test_support.h"
#include "platform/window/win_desktop.h"

namespace block_monitor_fills_test {

using namespace monitor_test;

namespace {

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

struct Cell {
  std::u16string text;
  COLORREF color = 0xDEADBEEF;
  UINT format = 0xDEAD;
};

class MonitorFillsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_unique<TestDesktop>();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 400), nullptr, 0));
    ASSERT_TRUE(grid.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &parent, 1));
  }
  void TearDown() override {
    if (parent.m_hWnd) parent.DestroyWindow();
    desk.reset();
  }
  Cell At(int row, int column) {
    Cell c;
    WString text;
    grid.GetCell(row, column, &text, &c.color, &c.format);
    c.text = text;
    return c;
  }
  static std::vector<const QuoteRecord*> Rows(HandList& list) {
    std::vector<const QuoteRecord*> rows;
    for (auto& r : list.records) rows.push_back(&r);
    return rows;
  }

  std::unique_ptr<TestDesktop> desk;
  CWnd parent;
  CGridCtrl grid;
};

TEST_F(MonitorFillsTest, EachFillIsItsVariantOfTheStockColumns) {
  struct Case {
    const char* name;
    MonitorFill fill;
    int nameWidth;       // asked for
    int columns;
    int expectName;      // 名称 width
    int priceWidth;      // 现价 width
    UINT numberFormat;   // 涨幅% and 序号
    BYTE codeSortable;
    BYTE numberSortable; // 序号
    BYTE changeSortable; // 涨幅%
    int keyColumn;
    int firstNumber;
  } const cases[] = {
      {"blocks", MonitorFill::Blocks, 90, 20, 90, 70, 0x26, 0, 0, 1, 2, 1},
      {"members", MonitorFill::Members, 120, 22, 120, 70, 0x8026, 0, 0, 1, 2, 1},
      {"stocks", MonitorFill::Stocks, 120, 22, 90, 70, 0x8026, 0, 0, 1, 2, 41},
      {"index table", MonitorFill::IndexTable, 120, 20, 90, 70, 0x8026, 0, 0, 0, 2, 41},
      {"own stocks", MonitorFill::OwnStocks, 120, 22, 90, 70, 0x8026, 1, 0, 1, -1, 1},
  };
  HandList list(3);
  list[1].changePercent = 250;
  list[1].lastPrice = 10.25f;
  for (const Case& c : cases) {
    grid.SetRowCount(1);
    grid.SetCurRow(-1);
    const ColumnSet set = MonitorFillSet(c.fill, c.nameWidth);
    FillMonitorGrid(&grid, set, Rows(list), c.firstNumber, [](const QuoteRecord&) { return false; });
    SCOPED_TRACE(c.name);
    ASSERT_EQ(grid.GetColumnCount(), c.columns);
    ASSERT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(At(0, 6).text, u"涨幅%");
    for (int column : {2, 3}) {
      EXPECT_EQ(At(0, column).format, 0x8025u) << column;
      EXPECT_EQ(At(1, column).format, 0x8025u) << column;
    }
    EXPECT_EQ(At(0, 1).format, 0x8025u);
    EXPECT_EQ(At(0, 6).format, c.numberFormat);
    EXPECT_EQ(At(2, 6).format, c.numberFormat);
    EXPECT_EQ(At(1, 0).format, c.numberFormat);
    EXPECT_EQ(grid.GetColumnWidth(3), c.expectName);
    EXPECT_EQ(grid.GetColumnWidth(4), c.priceWidth);
    EXPECT_EQ(grid.GetColumnSortable(2), c.codeSortable);
    EXPECT_EQ(grid.GetColumnSortable(0), c.numberSortable);
    EXPECT_EQ(grid.GetColumnSortable(6), c.changeSortable);
    EXPECT_EQ(grid.GetKeyColumn(), c.keyColumn);
    // Rows numbered from the caller's first number; the change in its colour.
    EXPECT_EQ(At(1, 0).text, Utf16(std::to_string(c.firstNumber)));
    EXPECT_EQ(At(3, 0).text, Utf16(std::to_string(c.firstNumber + 2)));
    EXPECT_EQ(At(2, 6).text, u"2.50%");
    EXPECT_EQ(At(2, 2).text, u" 600001");
    // Own stocks are always cyan; the others not, here.
    EXPECT_EQ(At(1, 3).color, c.fill == MonitorFill::OwnStocks ? RGB(0x43, 0xFF, 0xFF) : RGB(0xFD, 0xFF, 0x33));
    // Row 0 was made current, since none was.
    EXPECT_EQ(grid.GetCurRow(), 0);
  }
}

TEST_F(MonitorFillsTest, CurrentRowIsKeptAndAnEmptyReplyLeavesTheHeader) {
  HandList list(5);
  const ColumnSet set = MonitorFillSet(MonitorFill::Members, 90);
  grid.SetCurRow(3);
  FillMonitorGrid(&grid, set, Rows(list), 1, nullptr);
  EXPECT_EQ(grid.GetCurRow(), 3);

  grid.SetCurRow(-1);
  FillMonitorGrid(&grid, set, {}, 1, nullptr);
  EXPECT_EQ(grid.GetRowCount(), 1);
  EXPECT_EQ(grid.GetColumnCount(), 22);
  EXPECT_EQ(At(0, 6).text, u"涨幅%");
  EXPECT_LT(grid.GetCurRow(), 0);
}

TEST_F(MonitorFillsTest, OwnStocksAreOrderedLocallyByValue) {
  std::vector<QuoteRecord> records(5);
  std::memset(records.data(), 0, records.size() * sizeof(QuoteRecord));
  const int change[] = {300, -100, 300, 50, -100};
  for (int i = 0; i < 5; ++i) records[static_cast<size_t>(i)].changePercent = change[i];
  struct Case {
    const char* name;
    int column, state;
    std::vector<int> order;
  } const cases[] = {
      // Equal values: the later record first when ascending, reply order when descending.
      {"涨幅 ascending", 6, -1, {4, 1, 3, 2, 0}},
      {"涨幅 descending", 6, 1, {0, 2, 3, 1, 4}},
      {"代码 ascending: the reply reversed", 2, -1, {4, 3, 2, 1, 0}},
      {"代码 descending: the reply order", 2, 1, {0, 1, 2, 3, 4}},
      {"no sort", 6, 0, {0, 1, 2, 3, 4}},
      {"序号 (no value)", 0, 1, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(OwnStockOrder(records, c.column, c.state), c.order) << c.name;
  EXPECT_TRUE(OwnStockOrder({}, 6, -1).empty());
}

TEST_F(MonitorFillsTest, SortFieldsComeFromTheShownSet) {
  const ColumnSet blocks = MonitorFillSet(MonitorFill::Blocks);
  const ColumnSet members = MonitorFillSet(MonitorFill::Members);
  EXPECT_EQ(MonitorSortField(members, 6), 34);
  EXPECT_EQ(MonitorSortField(members, 4), 8);
  EXPECT_EQ(MonitorSortField(members, 21), 40);
  EXPECT_EQ(MonitorSortField(blocks, 19), 40);  // the 20-column set's 市盈率
  EXPECT_EQ(MonitorSortField(members, 2), 0);   // 代码 and the columns before 4 ask nothing
  EXPECT_EQ(MonitorSortField(members, 22), 0);
}

}  // namespace

}  // namespace block_monitor_fills_test
