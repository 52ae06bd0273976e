// The alert-kind table and the short-term alert list on the test desktop:
// rows and picks read from snapshots and from what its parent receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "controls/tests/resource_fixture.h"
#include "foundation/draw_helpers.h"
#include "platform/kernel/kernel_utf.h"
#include "monitor/alert_kinds.h"
#include "monitor/sms_market_view.h"
#include "monitor/tests/tactical_test_support.h"
#include "platform/gdi/drawn_text_log.h"
#include "platform/window/win_desktop.h"

namespace sms_market_view_test {

using namespace tactical_test;

namespace {

TEST(AlertKindsTest, TwentyKindsWithTheirTextsAndColours) {
  constexpr COLORREF R = kAlertKindRed, G = kAlertKindGreen;
  struct Row {
    int kind;
    std::u16string text;
    COLORREF color;
  } rows[] = {
      {1, u"火箭发射", R},  {2, u"高台跳水", G},  {3, u"大笔买入", R},  {4, u"封涨停板", R},
      {5, u"打开涨停", R},  {6, u"有大卖盘", G},  {7, u"机构买单", R},  {8, u"机构吃货", R},
      {9, u"买单分单", R},  {10, u"买入撤单", G}, {11, u"快速反弹", R}, {12, u"加速下跌", G},
      {13, u"大笔卖出", G}, {14, u"封跌停板", G}, {15, u"打开跌停", G}, {16, u"有大买盘", R},
      {17, u"机构卖单", G}, {18, u"机构吐货", G}, {19, u"卖单分单", G}, {20, u"卖出撤单", G},
      {0, u"", 0},          {21, u"", 0},         {-1, u"", 0},         {127, u"", 0},
  };
  EXPECT_EQ(R, 0x0101D9u);
  EXPECT_EQ(G, 0x206801u);
  for (const Row& r : rows) {
    EXPECT_EQ(std::u16string(AlertKindText(r.kind)), r.text) << "kind " << r.kind;
    EXPECT_EQ(AlertKindColor(r.kind), r.color) << "kind " << r.kind;
  }
}

// An all-stocks area on the heap (it is large) with n entries: stock i is
// "60000i"/"股票i", kind (i % 20) + 1, time 93000 + i, value "+i%".
std::unique_ptr<AlertRecordArea> AlertArea(int n) {
  auto area = std::make_unique<AlertRecordArea>();
  std::memset(area.get(), 0, sizeof(AlertRecordArea));
  area->recordsHeld = n;
  for (int i = 0; i < n; ++i) {
    AlertRecord& e = area->records[i];
    std::snprintf(e.stock.code, sizeof e.stock.code, "%06u", (600000u + static_cast<unsigned>(i)) % 1000000u);
    std::snprintf(e.stock.name, sizeof e.stock.name, "股票%d", i);
    e.stock.market = 1;
    e.stock.decimals = 2;
    e.kind = static_cast<uint8_t>(i % 20 + 1);
    e.time = 93000 + i;
    std::snprintf(reinterpret_cast<char*>(e.values), sizeof e.values, "+%d%%", i);
  }
  return area;
}

class SmsMarketViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_unique<TestDesktop>();
    orvtest::UseProgramFonts();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                CRect(0, 0, 500, 400), nullptr, 0));
    view = std::make_unique<CSmsMarketView>();
  }
  void TearDown() override {
    view.reset();
    if (parent.m_hWnd) parent.DestroyWindow();
    desk.reset();
  }
  // A view of w x (26 + rows * 20 + extra).
  void Create(int rows, int w = 408, int extra = 0) {
    ASSERT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, w, 26 + rows * 20 + extra), &parent, 5));
    desk->RunUntilIdle();
  }
  QImage Shot() {
    desk->RunUntilIdle();
    return desk->Snapshot(view->m_hWnd);
  }
  int RowY(int row) const { return 26 + 20 * row + 10; }

  std::unique_ptr<TestDesktop> desk;
  RecordingWnd parent;
  std::unique_ptr<CSmsMarketView> view;
};

TEST_F(SmsMarketViewTest, ShowsTheNewestEntriesThatFitAndPicksByRow) {
  Create(10, 408, 15);
  EXPECT_EQ(view->GetVisibleRows(), 10);
  auto area = AlertArea(30);
  view->SetAlertData(area.get());
  desk->DoubleClick(view->m_hWnd, 50, RowY(2));
  desk->RunUntilIdle();
  const auto picks = parent.Of(WM_ALERT_ROW_PICK);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].wParam, reinterpret_cast<WPARAM>(view.get()));
  EXPECT_STREQ(picks[0].key.code, "600022") << "entries 20-29 shown, the third row is entry 22";
  EXPECT_STREQ(picks[0].key.name, "股票22");
  EXPECT_EQ(view->GetSelectedRow(), 2);
  // The selected row's fill, and nothing painted into the spare 15 pixels.
  const QImage shot = Shot();
  EXPECT_EQ(Rgb(shot, 200, 26 + 40 + 1), 0x08306Bu);
  EXPECT_EQ(Rgb(shot, 200, 26 + 20 + 1), 0x000000u);
  EXPECT_EQ(CountNear(shot, 0xFFFFFF, 1, 226, 408, 240, 0x60), 0);
}

TEST_F(SmsMarketViewTest, ClicksOutsideTheEntriesSelectNothing) {
  Create(10);
  auto area = AlertArea(4);
  view->SetAlertData(area.get());
  struct Case {
    const char* name;
    int y;
  } cases[] = {{"title band", 10}, {"title band's last line", 25}, {"below the last entry", RowY(4)},
               {"last row place", RowY(9)}};
  for (const Case& c : cases) {
    desk->Click(view->m_hWnd, 50, c.y);
    desk->DoubleClick(view->m_hWnd, 50, c.y);
    desk->RunUntilIdle();
    EXPECT_EQ(view->GetSelectedRow(), -1) << c.name;
    EXPECT_TRUE(parent.Of(WM_ALERT_ROW_PICK).empty()) << c.name;
  }
  desk->Click(view->m_hWnd, 50, RowY(3));
  desk->RunUntilIdle();
  EXPECT_EQ(view->GetSelectedRow(), 3) << "a list taller than its entries shows them from the top";
  EXPECT_TRUE(parent.Of(WM_ALERT_ROW_PICK).empty()) << "a single click picks nothing";
}

TEST_F(SmsMarketViewTest, OneStockModeNamesEveryRowAfterTheStockAndPassesIt) {
  Create(6);
  auto area = std::make_unique<AlertQueryArea>();
  std::memset(area.get(), 0, sizeof(AlertQueryArea));
  std::strcpy(area->stock.code, "000001");
  std::strcpy(area->stock.name, "平安银行");
  area->stock.market = 2;
  area->recordsHeld = 3;
  for (int i = 0; i < 3; ++i) {
    area->records[i].kind = static_cast<uint8_t>(i + 1);
    area->records[i].time = 100000 + i * 100;
  }
  view->SetStockAlertData(area.get());
  EXPECT_EQ(view->GetMode(), 1);
  desk->DoubleClick(view->m_hWnd, 50, RowY(2));
  desk->RunUntilIdle();
  const auto picks = parent.Of(WM_ALERT_ROW_PICK);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_STREQ(picks[0].key.code, "000001");
  EXPECT_EQ(picks[0].key.market, 2);
  // The name column of every row shows the same pixels.
  const QImage shot = Shot();
  const int q = (408 - 8) / 4;
  const QImage first = shot.copy(q + 2, 26, q + 10, 20);
  EXPECT_GT(CountNear(first, RgbOf(0xFFD155), 0, 0, first.width(), first.height()), 10);
  for (int row = 1; row < 3; ++row) {
    QImage other = shot.copy(q + 2, 26 + 20 * row, q + 10, 20);
    if (row == 2) continue;  // the selected row has another background
    EXPECT_EQ(other, first) << "row " << row;
  }
}

TEST_F(SmsMarketViewTest, TimesShowHoursAndMinutesKindsTheirColour) {
  Create(4);
  auto area = AlertArea(4);
  area->records[0].time = 93512;  // 09:35
  area->records[1].time = 93559;  // 09:35 too: seconds are not shown
  area->records[2].time = 93612;  // 09:36
  area->records[3].time = -5;     // printed as it is
  area->records[0].kind = 1;      // red
  area->records[1].kind = 2;      // green
  area->records[2].kind = 0;      // no text
  area->records[3].kind = 21;     // no text
  std::memset(area->records[3].values, 'x', sizeof area->records[3].values);  // no terminator
  view->SetAlertData(area.get());
  const QImage shot = Shot();
  const int q = (408 - 8) / 4;
  auto timeCell = [&](int row) { return shot.copy(1, 26 + 20 * row, q, 20); };
  EXPECT_EQ(timeCell(0), timeCell(1));
  EXPECT_NE(timeCell(0), timeCell(2));
  EXPECT_GT(CountNear(timeCell(0), 0xAAAAAA, 0, 0, q, 20), 5);
  auto kindPixels = [&](int row, uint32_t rgb) { return CountNear(shot, rgb, 2 * q + 13, 26 + 20 * row, 3 * q + 13, 46 + 20 * row, 0x28); };
  EXPECT_GT(kindPixels(0, RgbOf(kAlertKindRed)), 10);
  EXPECT_EQ(kindPixels(0, RgbOf(kAlertKindGreen)), 0);
  EXPECT_GT(kindPixels(1, RgbOf(kAlertKindGreen)), 10);
  for (int row : {2, 3})
    EXPECT_EQ(CountNear(shot, 0x000000, 2 * q + 13, 26 + 20 * row, 3 * q + 13, 45 + 20 * row, 0),
              q * 19) << "an empty kind cell in row " << row << " (above the bottom line)";
  EXPECT_GT(CountNear(shot, 0xAAAAAA, 3 * q + 14, 26 + 60, 408 - 1, 26 + 80), 5) << "the value, read bounded";
}

TEST_F(SmsMarketViewTest, ClearAlertsLeavesOnlyTheTitleBand) {
  Create(5);
  auto area = AlertArea(5);
  view->SetAlertData(area.get());
  desk->Click(view->m_hWnd, 50, RowY(1));
  QImage shot = Shot();
  EXPECT_GT(CountNear(shot, RgbOf(0xFFD155), 1, 26, 407, 125), 20);
  view->ClearAlerts();
  shot = Shot();
  EXPECT_EQ(view->GetSelectedRow(), -1);
  EXPECT_EQ(Rgb(shot, 0, 60), 0x303030u) << "the left line";
  EXPECT_EQ(Rgb(shot, 200, 125), 0x303030u) << "the bottom line";
  EXPECT_EQ(Rgb(shot, 5, 3), 0x292929u) << "the title band";
  EXPECT_GT(CountNear(shot, 0xFFFFFF, 150, 0, 260, 26), 10) << "短线精灵 centred";
  EXPECT_EQ(CountNear(shot, 0x000000, 1, 26, 408, 125, 0), 407 * 99) << "rows black";
}

// The view copies: rewriting the area afterwards changes nothing on screen
// until the next SetAlertData; a worker hands areas over while the UI
// thread paints and clicks.
TEST_F(SmsMarketViewTest, SettersCopyAndMayRunOnAnotherThread) {
  Create(8);
  auto area = AlertArea(8);
  view->SetAlertData(area.get());
  const QImage before = Shot();
  for (int i = 0; i < 8; ++i) std::strcpy(area->records[i].stock.name, "改写");
  view->Invalidate(FALSE);
  EXPECT_EQ(Shot(), before);
  view->SetAlertData(area.get());
  EXPECT_NE(Shot(), before);

  auto other = AlertArea(300);
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (int i = 0; !stop.load() && i < 2000; ++i) {
      if (i % 3 == 2) view->ClearAlerts();
      else view->SetAlertData(i % 2 ? other.get() : area.get());
    }
  });
  for (int i = 0; i < 40; ++i) {
    desk->Click(view->m_hWnd, 50, RowY(i % 8));
    view->UpdateWindow();
    desk->RunUntilIdle();
  }
  stop = true;
  worker.join();
  view->SetAlertData(other.get());
  desk->DoubleClick(view->m_hWnd, 50, RowY(7));
  desk->RunUntilIdle();
  const auto picks = parent.Of(WM_ALERT_ROW_PICK);
  ASSERT_FALSE(picks.empty());
  EXPECT_STREQ(picks.back().key.code, "600299");
}

// Columns: a list wide enough keeps the quarters of its width; in the stock
// page's 202-pixel column (and at 270) the time, a four-character name,
// every kind text and a value such as "+1.23%" each fit their column in the
// font the rows are drawn in, with at least 4 pixels between columns; on
// screen no text crosses into the gaps, the kind stays in its column and
// the value right of it.
TEST_F(SmsMarketViewTest, ColumnsHoldTheirTextsInANarrowList) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font14 = CreateUiFont(GetUiFontFace(), 14), font12 = CreateUiFont(GetUiFontFace(), 12);
  const CSmsMarketView::Columns wide = CSmsMarketView::LayOutColumns(dc, 408, font14, font12);
  EXPECT_EQ(wide.fontHeight, 14);
  const int q = (408 - 8) / 4;
  const int quarters[4][2] = {{1, q + 1}, {q + 2, 2 * q + 12}, {2 * q + 13, 3 * q + 13}, {3 * q + 14, 407}};
  const int* got[4] = {wide.time, wide.name, wide.kind, wide.value};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i][0], quarters[i][0]) << "column " << i;
    EXPECT_EQ(got[i][1], quarters[i][1]) << "column " << i;
  }
  for (int w : {202, 270, 408}) {
    SCOPED_TRACE(testing::Message() << "width " << w);
    const CSmsMarketView::Columns c = CSmsMarketView::LayOutColumns(dc, w, font14, font12);
    HGDIOBJ saved = SelectObject(dc, c.fontHeight == 12 ? font12 : font14);
    auto fits = [&](const WCHAR* text, const int (&column)[2]) {
      EXPECT_LE(MeasureTextWidth(dc, text, 1), column[1] - column[0]) << WideToUtf8(text);
    };
    fits(u"00:00", c.time);
    fits(u"招商银行", c.name);
    for (int k = kAlertKindFirst; k <= kAlertKindLast; ++k) fits(AlertKindText(k), c.kind);
    fits(u"+1.23%", c.value);
    EXPECT_GE(c.time[0], 1);
    EXPECT_GE(c.name[0] - c.time[1], 1);
    EXPECT_GE(c.kind[0] - c.name[1], 1);
    EXPECT_GE(c.value[0] - c.kind[1], 1);
    EXPECT_LE(c.value[1], w - 1);
    SelectObject(dc, saved);
  }

  // On screen, in the stock page's column: 大笔买入 (red) then +1.23%.
  const CSmsMarketView::Columns c = CSmsMarketView::LayOutColumns(dc, 202, font14, font12);
  DeleteObject(font14);
  DeleteObject(font12);
  DeleteDC(dc);
  Create(3, 202);
  auto area = AlertArea(3);
  for (int i = 0; i < 3; ++i) {
    std::strcpy(area->records[i].stock.name, "招商银行");
    area->records[i].kind = static_cast<uint8_t>(i == 1 ? 13 : 3);
    std::strcpy(reinterpret_cast<char*>(area->records[i].values), "+1.23%");
  }
  view->SetAlertData(area.get());
  const QImage shot = Shot();
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    const int top = 26 + 20 * row, bottom = top + 19;
    const uint32_t kind = RgbOf(row == 1 ? kAlertKindGreen : kAlertKindRed);
    EXPECT_GT(CountNear(shot, kind, c.kind[0], top, c.kind[1], bottom, 0x28), 20) << "the kind text";
    EXPECT_EQ(CountNear(shot, kind, 1, top, c.kind[0], bottom, 0x28), 0) << "nothing of the kind left of its column";
    EXPECT_EQ(CountNear(shot, kind, c.kind[1], top, 201, bottom, 0x28), 0) << "nor right of it";
    EXPECT_GT(CountNear(shot, 0xAAAAAA, c.value[0], top, 201, bottom, 0x50), 10) << "the value";
    // The gaps between the columns stay black.
    for (const auto& gap : {std::pair{c.time[1], c.name[0]}, std::pair{c.name[1], c.kind[0]},
                            std::pair{c.kind[1], c.value[0]}})
      EXPECT_EQ(CountNear(shot, 0x000000, gap.first, top, gap.second, bottom, 0x18), (gap.second - gap.first) * 19)
          << "gap " << gap.first << " - " << gap.second;
  }
}

// Names wider than four characters (沪深300ETF) stay in their column, in
// the board's 280 pixels and the stock page's 202: every text of a row
// lies apart from the next one.
TEST_F(SmsMarketViewTest, LongNamesStayInTheirColumn) {
  for (const int w : {280, 202}) {
    SCOPED_TRACE(w);
    view = std::make_unique<CSmsMarketView>();
    Create(3, w);
    auto area = AlertArea(3);
    const char* names[] = {"沪深300ETF", "招商银行", "中证500ETF基金"};
    for (int i = 0; i < 3; ++i) {
      std::snprintf(area->records[i].stock.name, sizeof area->records[i].stock.name, "%s", names[i]);
      area->records[i].kind = static_cast<uint8_t>(i == 1 ? 13 : 4);
      std::strcpy(reinterpret_cast<char*>(area->records[i].values), "+1.23%");
    }
    view->SetAlertData(area.get());
    DrawnTextLog log;
    view->Invalidate();
    desk->RunUntilIdle();
    std::map<LONG, std::vector<DrawnText>> rows;
    for (const DrawnText& t : log.InWindow(view->m_hWnd))
      if (t.cell.top >= 26) rows[t.cell.top].push_back(t);
    ASSERT_EQ(rows.size(), 3u);
    for (auto& [top, texts] : rows) {
      SCOPED_TRACE(top);
      ASSERT_EQ(texts.size(), 4u);
      std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.rect.left < b.rect.left; });
      for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_GE(texts[i].rect.left, texts[i].cell.left) << WideToUtf8(texts[i].text);
        EXPECT_LE(texts[i].rect.right, texts[i].cell.right) << WideToUtf8(texts[i].text);
        if (i > 0) {
          EXPECT_GT(texts[i].rect.left, texts[i - 1].rect.right)
              << WideToUtf8(texts[i - 1].text) << " | " << WideToUtf8(texts[i].text);
        }
      }
    }
    view->DestroyWindow();
  }
}

// A value wider than its column (a seven-digit volume in 短线阻击's
// 280-pixel list, the same at every screen size) is shown whole: right-aligned
// at the list's edge, it runs left into the room the kind's text leaves and
// stays apart from it; a value that fits keeps to its column.
TEST_F(SmsMarketViewTest, AWideValueIsShownWholeLeftOfItsColumn) {
  Create(3, 280);
  auto area = AlertArea(3);
  const char* values[] = {"1172401手", "+1.23%", "9999999手"};
  const int kinds[] = {3, 13, 16};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(area->records[i].stock.name, "招商银行");
    area->records[i].kind = static_cast<uint8_t>(kinds[i]);
    std::snprintf(reinterpret_cast<char*>(area->records[i].values), sizeof area->records[i].values, "%s", values[i]);
  }
  view->SetAlertData(area.get());
  DrawnTextLog log;
  view->Invalidate();
  const QImage shot = Shot();
  EXPECT_TRUE(shot.save(QString::fromStdString(std::string(ORV_TEST_OUTPUT_DIR) + "/sms_market_view_wide_value.png")));
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font14 = CreateUiFont(GetUiFontFace(), 14), font12 = CreateUiFont(GetUiFontFace(), 12);
  const CSmsMarketView::Columns c = CSmsMarketView::LayOutColumns(dc, 280, font14, font12);
  EXPECT_EQ(c.fontHeight, 14);
  DeleteObject(font14);
  DeleteObject(font12);
  DeleteDC(dc);
  std::map<LONG, std::vector<DrawnText>> rows;
  for (const DrawnText& t : log.InWindow(view->m_hWnd))
    if (t.cell.top >= 26) rows[t.cell.top].push_back(t);
  ASSERT_EQ(rows.size(), 3u);
  int row = 0;
  for (auto& [top, texts] : rows) {
    SCOPED_TRACE(values[row]);
    ASSERT_EQ(texts.size(), 4u);
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.rect.left < b.rect.left; });
    const DrawnText& kind = texts[2];
    const DrawnText& value = texts[3];
    EXPECT_EQ(WideToUtf8(value.text), values[row]);
    EXPECT_TRUE(value.whole) << "drawn " << value.rect.left << "-" << value.rect.right << " in " << value.cell.left
                             << "-" << value.cell.right;
    EXPECT_GE(value.rect.left, value.cell.left);
    EXPECT_GT(value.rect.left, kind.rect.right) << "apart from the kind";
    EXPECT_LE(value.rect.right, 279);
    if (value.rect.right - value.rect.left <= c.value[1] - c.value[0]) {
      EXPECT_GE(value.rect.left, c.value[0]) << "a value that fits keeps to its column";
    }
    // The picture shows the value's leftmost pixels where the text says.
    const int y0 = top, y1 = top + 19;
    EXPECT_GT(CountNear(shot, 0xAAAAAA, value.rect.left, y0, value.rect.left + 8, y1, 0x50), 0);
    ++row;
  }
}

TEST_F(SmsMarketViewTest, Snapshot) {
  Create(12, 420);
  auto area = AlertArea(40);
  view->SetAlertData(area.get());
  desk->Click(view->m_hWnd, 50, RowY(4));
  const QImage shot = Shot();
  EXPECT_TRUE(shot.save(QString::fromStdString(std::string(ORV_TEST_OUTPUT_DIR) + "/sms_market_view_snapshot.png")));
}

}  // namespace

}  // namespace sms_market_view_test
