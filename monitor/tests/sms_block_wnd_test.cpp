// The short-term alert board on the test desktop against simbroker's
// market-data server on loopback through the real engine: its layout and
// painting, the requests of a reload and of the first stock (read from the
// server's journal), the ranking grids the replies fill, choosing and
// opening rows, the alert tabs, the indicator tabs and keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "charts/index_dialogs.h"
#include "foundation/config_store.h"
#include "marketdata/own_stocks.h"
#include "marketdata/tests/loopback_test_support.h"
#include "monitor/sms_block_wnd.h"
#include "monitor/tests/board_page_fixture.h"
#include "monitor/tests/monitor_test_support.h"
#include "platform/gdi/drawn_text_log.h"
#include "platform/window/win_desktop.h"
#include "quotes/quote_messages.h"
#include "tools/simbroker/minute_tick_replies.h"

namespace sms_block_wnd_test {

using namespace engine_test;
using namespace monitor_test;

namespace {

// The board's parent (the quote view's place) and the application's main
// window: records what the board posts and frees what the messages own.
class BoardParent : public CWnd {
 public:
  struct Note {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    StockKey key{};
  };
  std::vector<Note> notes;
  int wheels = 0;  // wheel turns that came up from the board

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_MOUSEWHEEL) ++wheels;
    if (msg == WM_SHOW_STOCK || msg == WM_KEY_COMMAND) {
      Note n;
      n.msg = msg;
      n.wParam = wParam;
      n.lParam = lParam;
      if (msg == WM_SHOW_STOCK) {
        if (auto key = TakeShowStockKey(static_cast<uintptr_t>(lParam))) n.key = *key;
      }
      notes.push_back(n);
      return msg == WM_KEY_COMMAND ? 1 : 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
};

// One request as the server received it.
struct Ask {
  int type = 0;
  int parameter = 0;
  std::string code;
  std::vector<int64_t> numbers;
  std::string text;
};

int CountColor(const QImage& img, uint32_t rgb, int l, int t, int r, int b) {
  int n = 0;
  for (int y = std::max(t, 0); y < std::min(b, img.height()); ++y)
    for (int x = std::max(l, 0); x < std::min(r, img.width()); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == rgb) ++n;
  return n;
}

class SmsBlockFixture : public BoardPageFixture<CSMSBlockWnd, BoardParent> {
 protected:
  // The board of w x h under the parent, its engine connected to a fresh
  // server (pushing only when ticked); the first own stock is the first
  // A share of the market.
  void Open(int w = 1600, int h = 900, const char* level = "1") { OpenPage(w, h, level, 30, 0); }
  // Reloads and waits until the first stock's day bars are asked.
  void Load() {
    mark = JournalSize();
    page->Reload();
    ASSERT_TRUE(WaitFor([&] { return page->Grid(0)->GetRowCount() > 1 && !page->FirstLoadPending(); }));
    ASSERT_TRUE(WaitForAsk(mark, 92));
  }

  std::vector<Ask> Asks(size_t from = 0) {
    std::vector<Ask> asks;
    const std::vector<simbroker::JournalEntry> journal = server->Journal();
    for (size_t i = from; i < journal.size(); ++i) {
      const auto& e = journal[i];
      if (e.type < 40) continue;  // the session's own requests
      asks.push_back(Ask{e.type, e.parameter, e.parsed.code, e.parsed.numbers, e.parsed.text});
    }
    return asks;
  }
  std::vector<Ask> AsksOf(size_t from, int type) {
    std::vector<Ask> out;
    for (const Ask& a : Asks(from))
      if (a.type == type) out.push_back(a);
    return out;
  }
  size_t JournalSize() { return server->Journal().size(); }
  bool WaitForAsk(size_t from, int type) {
    return WaitFor([&] { return !AsksOf(from, type).empty(); });
  }
  std::u16string Cell(CGridCtrl* grid, int row, int column, COLORREF* color = nullptr, UINT* format = nullptr) {
    WString text;
    grid->GetCell(row, column, &text, color, format);
    return text;
  }
  // The code a grid row shows, without its leading blank.
  std::string CodeAt(int slot, int row) { return Utf8(Cell(page->Grid(slot), row, 1)).substr(1); }

  size_t mark = 0;
};

// ---------------------------------------------------------------------------
// Layout and painting.

TEST_F(SmsBlockFixture, ChildrenFollowTheLayoutTableAndThePaintDrawsTheFrame) {
  for (const CSize size : {CSize(1600, 900), CSize(1601, 901)}) {
    SCOPED_TRACE(size.cx);
    const int W = size.cx, H = size.cy, h2 = H / 2;
    const std::array<RECT, 9> want = {
        RECT{124, 1, 280, 20},         RECT{0, 20, 280, H},
        RECT{281, 20, 560, h2 - 1},    RECT{281, h2 + 20, 560, 2 * h2},
        RECT{561, 21, 840, h2},        RECT{561, h2 + 21, 840, 2 * h2 + 1},
        RECT{841, 0, W, h2},           RECT{841, h2 + 1, W, 2 * h2 - 20},
        RECT{845, H - 20, W, H - 1}};
    const std::array<RECT, 9> got = CSMSBlockWnd::LayoutRects(W, H);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(CRect(got[i]), CRect(want[i])) << "child " << i;
  }
  Open(1601, 901);
  page->Reload();
  desk->RunUntilIdle();
  const int H = 901, h2 = 450;
  EXPECT_EQ(RectOf(page->AlertTabs()), CRect(124, 1, 280, 20));
  EXPECT_EQ(RectOf(page->AlertList()), CRect(0, 20, 280, H));
  EXPECT_EQ(RectOf(page->Grid(3)), CRect(561, h2 + 21, 840, h2 + 21 + h2 - 20));
  EXPECT_EQ(RectOf(page->MinuteChart()), CRect(841, 0, 1601, h2));
  EXPECT_EQ(RectOf(page->KLineChart()), CRect(841, h2 + 1, 1601, h2 + 1 + h2 - 21));
  EXPECT_EQ(RectOf(page->IndicatorTabs()), CRect(845, H - 20, 1601, H - 1));

  const QImage shot = desk->Snapshot(page->m_hWnd);
  ASSERT_FALSE(shot.isNull());
  // The red separators (x 280 runs beside the alert list, x 560 and 840
  // between the grids), the red line at H/2 and under the title bands.
  for (int x : {280, 560, 840}) EXPECT_EQ(CountColor(shot, 0xFF0000, x, 0, x + 1, 20), 20) << "x " << x;
  EXPECT_EQ(CountColor(shot, 0xFF0000, 281, h2, 560, h2 + 1), 279);
  EXPECT_EQ(CountColor(shot, 0xFF0000, 281, 19, 560, 20), 279);
  EXPECT_EQ(CountColor(shot, 0xFF0000, 561, h2 + 19, 840, h2 + 20), 279);
  // The four titles in green in their bands, black around them.
  for (const CPoint band : {CPoint(282, 0), CPoint(282, h2 + 1), CPoint(562, 0), CPoint(562, h2 + 1)}) {
    EXPECT_GT(CountColor(shot, 0x00FF00, band.x, band.y, band.x + 276, band.y + 19), 40) << band.x << "," << band.y;
    EXPECT_EQ(CountColor(shot, 0x00FF00, band.x, band.y, band.x + 60, band.y + 19), 0) << "centred";
  }
  EXPECT_EQ(CountColor(shot, 0x000000, 0, 0, 124, 20), 124 * 20) << "black beside the alert tabs";
}

// ---------------------------------------------------------------------------
// Requests and the first stock.

TEST_F(SmsBlockFixture, ReloadAsksTheStreamAndFourRankingsThenTheFirstStock) {
  Open();
  mark = JournalSize();
  page->Reload();
  EXPECT_EQ(page->AlertTabs()->GetCurSel(), 1);
  ASSERT_TRUE(WaitFor([&] { return AsksOf(mark, 40).size() == 4; }));
  const std::vector<Ask> first = Asks(mark);
  ASSERT_GE(first.size(), 5u);
  EXPECT_EQ(first[0].type, 62);
  EXPECT_EQ(first[0].numbers.at(0), page->AlertList()->GetVisibleRows());
  EXPECT_EQ(first[0].text, std::string("\x01\x02"));
  EXPECT_EQ(first[0].parameter, 1);
  const int sorts[4][2] = {{34, 0}, {34, 1}, {36, 0}, {36, 1}};
  for (int s = 0; s < 4; ++s) {
    const Ask& a = first[static_cast<size_t>(s + 1)];
    SCOPED_TRACE(s);
    ASSERT_EQ(a.type, 40);
    ASSERT_GE(a.numbers.size(), 6u);
    EXPECT_EQ((a.numbers[0] << 32) | (a.numbers[1] & 0xFFFFFFFF), 1110);
    EXPECT_EQ(a.numbers[2], 0) << "start";
    EXPECT_EQ(a.numbers[3], 20) << "rows";
    EXPECT_EQ(a.numbers[4], sorts[s][0]);
    EXPECT_EQ(a.numbers[5], sorts[s][1]);
    EXPECT_EQ(a.parameter, 1);
  }
  // The first reply of list 0 loads its row 0: minutes, 100 day bars, both
  // supplements of 512, all pushing, indicator tab 0 and MACD.
  ASSERT_TRUE(WaitForAsk(mark, 92));
  const std::string code = CodeAt(0, 1);
  for (int type : {48, 49, 91, 92}) {
    const std::vector<Ask> asks = AsksOf(mark, type);
    ASSERT_EQ(asks.size(), 1u) << type;
    EXPECT_EQ(asks[0].code.substr(0, 6), code) << type;
    EXPECT_EQ(asks[0].parameter, 1) << type;
    if (type == 48) {
      EXPECT_EQ(asks[0].numbers.at(0), 0xFFFF);
    } else {
      ASSERT_GE(asks[0].numbers.size(), 4u);
      EXPECT_EQ(asks[0].numbers[0], '!') << type;
      EXPECT_EQ(static_cast<int32_t>(asks[0].numbers[1]), -1) << type;
      EXPECT_EQ(asks[0].numbers[3], type == 49 ? 100 : 512) << type;
    }
  }
  EXPECT_EQ(std::string(page->CurrentStock().code, 6), code);
  EXPECT_EQ(page->Grid(0)->GetCurRow(), 0);
  EXPECT_EQ(page->IndicatorTabs()->GetCurSel(), 0);
  EXPECT_EQ(page->KLineChart()->Chart()->lowerIndicator, 1);
  EXPECT_EQ(page->IndicatorTabs()->GetItemCount(), 14);
  // The charts fill from the pushed replies.
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<CriticalSection> hold(page->KLineChart()->DataLock());
    return page->KLineChart()->Chart()->bars != nullptr;
  }));

  // Later replies of list 0 only refill grid 0.
  const size_t afterFirst = JournalSize();
  const std::u16string before = Cell(page->Grid(0), 1, 3) + Cell(page->Grid(0), 2, 3);
  ASSERT_TRUE(WaitFor([&] {
    server->Tick();
    return Cell(page->Grid(0), 1, 3) + Cell(page->Grid(0), 2, 3) != before;
  }));
  desk->RunUntilIdle();
  for (const Ask& a : Asks(afterFirst)) ADD_FAILURE() << "asked " << a.type << " after a pushed list";
}

TEST_F(SmsBlockFixture, RankingGridsShowTwentyRowsWithTheirColours) {
  Open();
  // The first A share of the market is an own stock.
  std::string ownCode;
  for (const simbroker::SimStock& s : server->Data().All()) {
    if (s.kind != 2) continue;
    ASSERT_EQ(AddOwnStock(engine, s.code.substr(0, 6).c_str(), s.market), 0);
    ownCode = s.code.substr(0, 6);
    break;
  }
  Load();
  for (int slot = 0; slot < 4; ++slot)
    ASSERT_TRUE(WaitFor([&] { return page->Grid(slot)->GetRowCount() > 1; })) << slot;
  bool sawOwn = false;
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    CGridCtrl* grid = page->Grid(slot);
    EXPECT_EQ(grid->GetRowCount(), 21) << "20 records in rows 1 to 20";
    EXPECT_EQ(grid->GetColumnCount(), 5);
    const int widths[] = {3, 51, 75, 75, 75};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(grid->GetColumnWidth(c), widths[c]) << c;
    for (int row = 1; row <= 20; ++row) {
      COLORREF codeColor = 0, nameColor = 0, priceColor = 0, changeColor = 0;
      UINT codeFormat = 0, nameFormat = 0, changeFormat = 0;
      const std::u16string code = Cell(grid, row, 1, &codeColor, &codeFormat);
      Cell(grid, row, 2, &nameColor, &nameFormat);
      const std::string price = Utf8(Cell(grid, row, 3, &priceColor));
      const std::string change = Utf8(Cell(grid, row, 4, &changeColor, &changeFormat));
      EXPECT_TRUE(Cell(grid, row, 0).empty());
      ASSERT_EQ(code.size(), 7u) << "a blank and six characters";
      EXPECT_EQ(code[0], u' ');
      EXPECT_EQ(codeFormat, static_cast<UINT>(DT_SINGLELINE | DT_VCENTER));
      EXPECT_EQ(nameFormat, static_cast<UINT>(DT_SINGLELINE | DT_VCENTER | DT_RIGHT));
      EXPECT_EQ(changeFormat, static_cast<UINT>(DT_SINGLELINE | DT_VCENTER | DT_RIGHT));
      const bool own = Utf8(code).substr(1) == ownCode;
      sawOwn = sawOwn || own;
      EXPECT_EQ(codeColor, own ? 0xFFFF43u : 0x33FFFDu) << Utf8(code);
      EXPECT_EQ(nameColor, codeColor);
      ASSERT_FALSE(change.empty());
      EXPECT_EQ(change.back(), '%');
      const double value = std::stod(change);
      if (slot >= 2) {
        // The 5-minute change: red from 0.01, grey at 0, green below.
        EXPECT_EQ(changeColor, value > 0 ? 0x4F4FFFu : value == 0 ? 0xF2F2F2u : 0x36FF36u) << change;
      } else {
        // The day's change is coloured like the price, and its sign says
        // how the price stands against the previous close.
        EXPECT_EQ(changeColor, priceColor) << change;
        EXPECT_EQ(priceColor, value > 0 ? 0x4F4FFFu : value == 0 ? 0xF2F2F2u : 0x36FF36u) << change;
      }
      const size_t dot = price.find('.');
      ASSERT_NE(dot, std::string::npos) << price;
      EXPECT_EQ(price.size() - dot - 1, 2u) << "A shares show two decimals: " << price;
    }
    EXPECT_TRUE(Cell(grid, 21, 1).empty()) << "nothing beyond row 20";
  }
  // The ranking of day gainers is ordered, and the losers' the other way.
  EXPECT_GE(std::stod(Utf8(Cell(page->Grid(0), 1, 4))), std::stod(Utf8(Cell(page->Grid(0), 20, 4))));
  EXPECT_LE(std::stod(Utf8(Cell(page->Grid(1), 1, 4))), std::stod(Utf8(Cell(page->Grid(1), 20, 4))));
  (void)sawOwn;  // the own stock need not rank among the 20
}

// ---------------------------------------------------------------------------
// Choosing and opening.

TEST_F(SmsBlockFixture, ChoosingInAGridLoadsItsStockAndFollowsTheAlertTab) {
  Open();
  Load();
  ASSERT_TRUE(WaitFor([&] { return page->Grid(2)->GetRowCount() > 4; }));
  struct Case {
    const char* name;
    int alertTab;  // 1 全, 2 个
    int row;
  };
  for (const Case c : {Case{"全", 1, 3}, Case{"个", 2, 1}}) {
    SCOPED_TRACE(c.name);
    const size_t tabMark = JournalSize();
    page->SendMessage(WM_INDEXBAR_SELECT, reinterpret_cast<WPARAM>(page->AlertTabs()), c.alertTab);
    page->AlertTabs()->SetCurSel(c.alertTab);
    // The tab's own request reaches the server before the mark.
    ASSERT_TRUE(WaitForAsk(tabMark, c.alertTab == 1 ? 62 : 61));
    desk->RunUntilIdle();
    const size_t before = JournalSize();
    const std::string code = CodeAt(2, c.row + 1);
    page->Grid(2)->SetCurRow(c.row);  // as the grid does before it notifies
    page->SendMessage(WM_GRID_SELECT, reinterpret_cast<WPARAM>(page->Grid(2)), c.row);
    EXPECT_EQ(page->CurrentList(), 2);
    EXPECT_EQ(std::string(page->CurrentStock().code, 6), code);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(page->Grid(slot)->GetCurRow(), slot == 2 ? c.row : -2) << slot;
    ASSERT_TRUE(WaitForAsk(before, 92));
    if (c.alertTab == 2) {
      ASSERT_TRUE(WaitForAsk(before, 61));
    }
    desk->RunUntilIdle();
    for (int type : {48, 49, 91, 92}) {
      const std::vector<Ask> asks = AsksOf(before, type);
      ASSERT_EQ(asks.size(), 1u) << type;
      EXPECT_EQ(asks[0].code.substr(0, 6), code);
    }
    EXPECT_TRUE(AsksOf(before, 62).empty()) << "the stream is not asked again";
    const std::vector<Ask> stock = AsksOf(before, 61);
    if (c.alertTab == 1) {
      EXPECT_TRUE(stock.empty());
      EXPECT_NE(page->Handle(CSMSBlockWnd::kRoleAlerts), 0) << "the stream stays";
    } else {
      ASSERT_EQ(stock.size(), 1u);
      EXPECT_EQ(stock[0].code.substr(0, 6), code);
      EXPECT_EQ(stock[0].numbers.at(0), std::min(page->AlertList()->GetVisibleRows(), 128));
      EXPECT_EQ(page->Handle(CSMSBlockWnd::kRoleAlerts), 0);
    }
  }
  // Back to 全: the one-stock alerts stop and the stream is asked again.
  const size_t before = JournalSize();
  page->SendMessage(WM_INDEXBAR_SELECT, reinterpret_cast<WPARAM>(page->AlertTabs()), 1);
  ASSERT_TRUE(WaitForAsk(before, 62));
  EXPECT_EQ(page->Handle(CSMSBlockWnd::kRoleStockAlerts), 0);
  EXPECT_EQ(AsksOf(before, 62)[0].numbers.at(0), page->AlertList()->GetVisibleRows());
}

TEST_F(SmsBlockFixture, ActivationAndAlertPicksShowTheStock) {
  Open();
  Load();
  ASSERT_TRUE(WaitFor([&] { return page->Grid(1)->GetRowCount() > 5; }));
  main.notes.clear();
  // A negative row is answered with 1 and ignored.
  EXPECT_EQ(page->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(page->Grid(1)), -1), 1);
  page->Grid(1)->SetCurRow(4);
  const std::string code = CodeAt(1, 5);
  EXPECT_EQ(page->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(page->Grid(1)), 4), 0);
  EXPECT_EQ(page->CurrentList(), 1);
  // Alert picks: the key the message carries is shown and freed here.
  StockKey picked{};
  std::memcpy(picked.code, "600999", 6);
  picked.market = 1;
  EXPECT_EQ(page->SendMessage(WM_ALERT_ROW_PICK, 0, reinterpret_cast<LPARAM>(new StockKey(picked))), 1);
  desk->RunUntilIdle();
  ASSERT_EQ(main.notes.size(), 2u);
  EXPECT_EQ(main.notes[0].msg, WM_SHOW_STOCK);
  EXPECT_EQ(main.notes[0].wParam, 1u);
  EXPECT_EQ(std::string(main.notes[0].key.code, 6), code);
  EXPECT_EQ(main.notes[1].msg, WM_SHOW_STOCK);
  EXPECT_EQ(main.notes[1].wParam, 1u);
  EXPECT_EQ(std::string(main.notes[1].key.code, 6), "600999");
  EXPECT_EQ(main.notes[1].key.market, 1);
}

// The alert stream is asked with keep pushing: each push brings the newest
// alerts into the list while it is shown (a double click on the newest row
// passes its stock on), also once the server's alert log of the day is full
// and every new alert drops its oldest.
TEST_F(SmsBlockFixture, TheAlertListMovesWithThePushes) {
  Open();
  const simbroker::SimStock first = server->Data().All()[0];
  for (int i = 0; i < 10300; ++i) ASSERT_TRUE(server->InjectAlert(first.code, first.market, 1, 93000, "0.30%"));
  Load();
  // The stock the list's newest row names, once it names `code`.
  auto newestNames = [&](const std::string& code) {
    const int n = static_cast<int>(simbroker::TapeAlerts(server->Data()).size());
    const int row = std::min(n, page->AlertList()->GetVisibleRows()) - 1;
    if (row < 0) return false;
    main.notes.clear();
    desk->DoubleClick(page->AlertList()->m_hWnd, 20, CSmsMarketView::kTitleBand + CSmsMarketView::kRowHeight * row + 5);
    desk->RunUntilIdle();
    return !main.notes.empty() && std::string(main.notes.back().key.code, 6) == code;
  };
  std::vector<simbroker::SimStock> stocks;
  for (const simbroker::SimStock& s : server->Data().All())
    if (s.kind == 2 && s.market == 1) stocks.push_back(s);
  ASSERT_GE(stocks.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const simbroker::SimStock& s = stocks[i];
    server->Tick();
    ASSERT_TRUE(server->InjectAlert(s.code, s.market, 1, 100000 + static_cast<int32_t>(i) * 100, "1.00%"));
    server->Tick();  // pushes what is new (the step may fire more alerts after it)
    const std::string newest = simbroker::TapeAlerts(server->Data()).back().stock.code;
    ASSERT_TRUE(WaitFor([&] { return newestNames(newest); })) << newest;
  }
}

// The board has the focus, as the quote view leaves it when it shows the
// board: a wheel turn over a ranking grid moves that grid's current row and
// goes no further; one over the alert list (no wheel of its own) moves no
// grid and changes no stock, and goes up to the board's parent.
TEST_F(SmsBlockFixture, TheWheelTurnsTheGridUnderThePointer) {
  Open();
  Load();
  for (int slot = 0; slot < CSMSBlockWnd::kRankings; ++slot)
    ASSERT_TRUE(WaitFor([&] { return page->Grid(slot)->GetRowCount() > 5; })) << slot;
  desk->RunUntilIdle();
  page->SetFocus();
  const StockKey shown = page->CurrentStock();
  auto rows = [&] {
    std::vector<int> r;
    for (int slot = 0; slot < CSMSBlockWnd::kRankings; ++slot) r.push_back(page->Grid(slot)->GetCurRow());
    return r;
  };
  for (int slot = 0; slot < CSMSBlockWnd::kRankings; ++slot) {
    SCOPED_TRACE(slot);
    std::vector<int> expected = rows();
    expected[static_cast<size_t>(slot)] = std::max(expected[static_cast<size_t>(slot)], -1) + 1;
    const CRect grid = RectOf(page->Grid(slot));
    main.wheels = 0;
    desk->Wheel(page->m_hWnd, grid.CenterPoint().x, grid.CenterPoint().y, -WHEEL_DELTA);
    desk->RunUntilIdle();
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(main.wheels, 0);
  }
  const std::vector<int> before = rows();
  const CRect alerts = RectOf(page->AlertList());
  main.wheels = 0;
  main.notes.clear();
  desk->Wheel(page->m_hWnd, alerts.CenterPoint().x, alerts.CenterPoint().y, -WHEEL_DELTA);
  desk->RunUntilIdle();
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(main.wheels, 1);
  EXPECT_TRUE(main.notes.empty());
  EXPECT_EQ(std::string(page->CurrentStock().code, 6), std::string(shown.code, 6));
}

TEST_F(SmsBlockFixture, HelpTabOpensTheUsageHelp) {
  Open();
  HWND seen = nullptr;
  WString caption;
  // The help dialog's caption is the name it explains.
  desk->Until([&] {
    HWND dialog = ::FindWindowW(nullptr, u"弹出使用说明");
    return dialog && ::IsWindowVisible(dialog);
  });
  desk->Then([&] {
    seen = ::FindWindowW(nullptr, u"弹出使用说明");
    WCHAR text[64] = {};
    ::GetWindowTextW(seen, text, 64);
    caption = text;
    ::PostMessageW(seen, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(page->SendMessage(WM_INDEXBAR_SELECT, reinterpret_cast<WPARAM>(page->AlertTabs()), 0), 1);
  EXPECT_FALSE(desk->StepsTimedOut());
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(Utf8(caption), "弹出使用说明");
}

// ---------------------------------------------------------------------------
// Indicators, data right and keys.

TEST(SmsBlockIndicators, TabsMapToIndicatorNumbers) {
  const int longList[] = {1, 11, 16, 15, 14, 5, 2, 3, 4, 6, 8, 7, 9, 10};
  for (int tab = 0; tab < 14; ++tab) EXPECT_EQ(CSMSBlockWnd::IndicatorOfTab(tab, false), longList[tab]) << tab;
  // MACD, BOLL, KDJ, RSI, WR, BIAS, CCI, DMA, BRAR, PSY keep their numbers.
  const int shortList[] = {1, 5, 2, 3, 4, 6, 8, 7, 9, 10};
  for (int tab = 0; tab < 10; ++tab) EXPECT_EQ(CSMSBlockWnd::IndicatorOfTab(tab, true), shortList[tab]) << tab;
  for (int tab : {-1, 14, 99}) EXPECT_EQ(CSMSBlockWnd::IndicatorOfTab(tab, false), 0) << tab;
  for (int tab : {-1, 10, 13}) EXPECT_EQ(CSMSBlockWnd::IndicatorOfTab(tab, true), 0) << tab;
}

TEST_F(SmsBlockFixture, IndicatorTabsDataRightAndKeys) {
  Open(1600, 900, "0");
  EXPECT_EQ(page->KLineChart()->GetDataRight(), 0) << "level without 1";
  Load();
  struct Case {
    int tab, indicator;
  };
  for (const Case c : {Case{1, 11}, Case{5, 5}, Case{13, 10}}) {
    page->SendMessage(WM_INDEXBAR_SELECT, reinterpret_cast<WPARAM>(page->IndicatorTabs()), c.tab);
    EXPECT_EQ(page->KLineChart()->Chart()->lowerIndicator, c.indicator) << c.tab;
  }
  page->SendMessage(WM_INDEXBAR_SELECT, reinterpret_cast<WPARAM>(page->IndicatorTabs()), 14);
  EXPECT_EQ(page->KLineChart()->Chart()->lowerIndicator, 10) << "a tab outside the list does nothing";

  main.notes.clear();
  for (UINT key : {UINT(VK_LEFT), UINT(VK_RIGHT), UINT('6'), UINT(VK_F10)}) page->SendMessage(WM_KEYDOWN, key, 1);
  desk->RunUntilIdle();
  ASSERT_EQ(main.notes.size(), 2u) << "← and → go nowhere";
  EXPECT_EQ(main.notes[0].msg, WM_KEY_COMMAND);
  EXPECT_EQ(main.notes[0].wParam, 0u);
  EXPECT_EQ(main.notes[0].lParam, '6');
  EXPECT_EQ(main.notes[1].lParam, VK_F10);
}

TEST_F(SmsBlockFixture, LevelWithOneGivesTheDataRight) {
  Open(1600, 900, "01");
  EXPECT_EQ(page->KLineChart()->GetDataRight(), 1);
}

// ---------------------------------------------------------------------------
// Snapshot.

// The board at the page sizes of 1920x1080, 1280x720 and 1024x768 screens:
// the charts keep the board's rectangles, and no two texts of the minute
// chart, the K-line chart or its title strips touch or are cut (at 1024 the
// volume and amount and the two dates printed over each other, "DEA" was
// cut). Pictures of each go to the test output.
TEST_F(SmsBlockFixture, ChartTextsStandApartAtEveryScreenSize) {
  Open(1920, 964);
  Load();
  ASSERT_TRUE(WaitFor([&] {
    server->Tick();
    std::lock_guard<CriticalSection> hold(page->KLineChart()->DataLock());
    return page->KLineChart()->Chart()->bars != nullptr;
  }));
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<CriticalSection> hold(page->MinuteChart()->DataLock());
    const MinuteArea* area = page->MinuteChart()->GetMinuteChart()->Data;
    return area && area->pointsHeld > 0;
  }));
  const SIZE sizes[] = {{1920, 964}, {1280, 629}, {1024, 652}};
  for (const SIZE size : sizes) {
    SCOPED_TRACE(size.cx);
    main.MoveWindow(0, 0, size.cx, size.cy);
    page->MoveWindow(0, 0, size.cx, size.cy);
    desk->RunUntilIdle();
    DrawnTextLog log;
    main.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    desk->RunUntilIdle();
    std::vector<HWND> windows = {page->MinuteChart()->m_hWnd, page->KLineChart()->m_hWnd};
    for (int i = 0; i < 3; ++i) windows.push_back(page->KLineChart()->TitleView(i).m_hWnd);
    for (HWND hwnd : windows) {
      std::vector<DrawnText> texts = log.InWindow(hwnd);
      CRect client;
      ::GetClientRect(hwnd, &client);
      for (size_t i = 0; i < texts.size(); ++i) {
        const DrawnText& t = texts[i];
        if (t.text.empty()) continue;
        EXPECT_GE(t.rect.left, 0) << Utf8(t.text);
        EXPECT_LE(t.rect.right, client.right) << Utf8(t.text);
        for (size_t j = i + 1; j < texts.size(); ++j) {
          const DrawnText& u = texts[j];
          const bool apart = t.rect.right <= u.rect.left || u.rect.right <= t.rect.left ||
                             t.rect.bottom <= u.rect.top + 4 || u.rect.bottom <= t.rect.top + 4;
          EXPECT_TRUE(apart) << Utf8(t.text) << " and " << Utf8(u.text);
        }
      }
    }
    const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/monitor_snapshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(desk->SavePng(page->m_hWnd, folder + "/sms_block_" + std::to_string(size.cx) + ".png"));
  }
}

TEST_F(SmsBlockFixture, SnapshotAtFullScreen) {
  Open(1920, 1080);
  server->InjectAlert(server->Data().All()[0].code, server->Data().All()[0].market, 1, 93100, "10.00");
  Load();
  for (int slot = 0; slot < 4; ++slot) ASSERT_TRUE(WaitFor([&] { return page->Grid(slot)->GetRowCount() > 1; }));
  ASSERT_TRUE(WaitFor([&] {
    server->Tick();
    std::lock_guard<CriticalSection> hold(page->KLineChart()->DataLock());
    return page->KLineChart()->Chart()->bars != nullptr;
  }));
  // The minute chart shows the chosen stock.
  const std::string code(page->CurrentStock().code, 6);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<CriticalSection> hold(page->MinuteChart()->DataLock());
    const MinuteArea* area = page->MinuteChart()->GetMinuteChart()->Data;
    return area && std::string(area->key.code, 6) == code && area->pointsHeld > 0;
  })) << code;
  desk->RunUntilIdle();
  const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/monitor_snapshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(desk->SavePng(page->m_hWnd, folder + "/sms_block.png"));
}

}  // namespace

}  // namespace sms_block_wnd_test
