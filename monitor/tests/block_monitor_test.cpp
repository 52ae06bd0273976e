// The block monitor on the test desktop against simbroker's market-data
// server on loopback through the real engine: the layout of its three
// display modes, the requests each choice sends (read from the server's
// journal), the lists and charts the replies fill, opening rows, sorting,
// paging, indicators and keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/config_store.h"
#include "marketdata/own_stocks.h"
#include "marketdata/tests/loopback_test_support.h"
#include "monitor/block_monitor_wnd.h"
#include "monitor/tests/board_page_fixture.h"
#include "monitor/tests/monitor_test_support.h"
#include "platform/window/win_desktop.h"
#include "quotes/quote_messages.h"
#include "tools/simbroker/block_data.h"

namespace block_monitor_test {

using namespace engine_test;
using namespace monitor_test;

namespace {

// The application's main window: records what the page sends it and frees
// what the messages own.
class MonitorMain : public CWnd {
 public:
  struct Note {
    UINT msg = 0;
    WPARAM wParam = 0;
    StockKey key{};
    int kind = 0, index = 0, count = 0;
    std::vector<StockKey> keys;
    LPARAM lParam = 0;
  };
  std::vector<Note> notes;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_SHOW_STOCK) {
      Note n;
      n.msg = msg;
      n.wParam = wParam;
      if (auto key = TakeShowStockKey(static_cast<uintptr_t>(lParam))) n.key = *key;
      notes.push_back(n);
      return 0;
    }
    if (msg == WM_SET_STOCK_LIST) {
      Note n;
      n.msg = msg;
      n.wParam = wParam;
      auto* info = reinterpret_cast<StockListInfo*>(wParam);
      n.kind = info->kind;
      n.index = info->currentIndex;
      n.count = info->count;
      if (auto payload = TakeStockListPayload(lParam)) n.keys = payload->keys;
      notes.push_back(n);
      return 0;
    }
    if (msg == WM_KEY_COMMAND) {
      Note n;
      n.msg = msg;
      n.wParam = wParam;
      n.lParam = lParam;
      notes.push_back(n);
      return 1;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
};

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Whether the chart holds bars (read under its lock: the bars arrive on the
// connection's thread).
bool HasBars(CKLineView* chart) {
  std::lock_guard<CriticalSection> hold(chart->DataLock());
  return chart->Chart()->bars != nullptr;
}

// One list request as the server received it.
struct Ask {
  int type = 0;
  int64_t list = 0;   // 40: the list id; 42: the category
  int start = 0, rows = 0, sort = 0, order = 0;
  std::string code;   // 49
  int market = -1;
  int bars = 0;
  int parameter = 0;
};

class BlockMonitorFixture : public BoardPageFixture<CBlockMonitorWnd, MonitorMain> {
 protected:
  // The page of w x h with three own stocks, the last three of the market
  // (the server has more stocks than the 100 blocks asked for).
  void Open(int w = 1278, int h = 760, const char* level = "0", int pushMs = 0) {
    OpenPage(w, h, level, 150, pushMs, [&] {
      const std::vector<simbroker::SimStock> all = server->Data().All();
      for (int i = 0; i < 3; ++i) {
        const auto& s = all[all.size() - 1 - static_cast<size_t>(i)];
        ASSERT_EQ(AddOwnStock(engine, s.code.substr(0, 6).c_str(), s.market), 0);
      }
    });
  }

  std::vector<Ask> Asks(size_t from = 0) {
    std::vector<Ask> asks;
    const std::vector<simbroker::JournalEntry> journal = server->Journal();
    for (size_t i = from; i < journal.size(); ++i) {
      const auto& e = journal[i];
      const auto& n = e.parsed.numbers;
      Ask a;
      a.type = e.type;
      a.parameter = e.parameter;
      if (e.type == 40 && n.size() >= 6) {
        a.list = (n[0] << 32) | (n[1] & 0xFFFFFFFF);
        a.start = static_cast<int>(n[2]);
        a.rows = static_cast<int>(n[3]);
        a.sort = static_cast<int>(n[4]);
        a.order = static_cast<int>(n[5]);
      } else if (e.type == 42 && n.size() >= 5) {
        a.list = n[0];
        a.start = static_cast<int>(n[1]);
        a.rows = static_cast<int>(n[2]);
        a.sort = static_cast<int>(n[3]);
        a.order = static_cast<int>(n[4]);
      } else if (e.type == 49 && n.size() >= 4) {
        a.code = e.parsed.code;
        a.market = e.parsed.market;
        a.bars = static_cast<int>(n[3]);
      } else if (e.type != 32 && e.type != 43) {
        continue;
      }
      asks.push_back(a);
    }
    return asks;
  }
  size_t JournalSize() { return server->Journal().size(); }
  // Waits until the journal holds an ask of the type after from.
  bool WaitForAsk(size_t from, int type) {
    return WaitFor([&] {
      for (const Ask& a : Asks(from))
        if (a.type == type) return true;
      return false;
    });
  }
  CGridCtrl* BlockGrid() { return page->BlockList()->GetGrid(); }
  CGridCtrl* StockGrid() { return page->StockList()->GetGrid(); }
  std::u16string Cell(CGridCtrl* grid, int row, int column) {
    WString text;
    grid->GetCell(row, column, &text, nullptr, nullptr);
    return text;
  }
  // Pushes rounds until an update of the block list moves its prices.
  bool BlockListUpdated() {
    auto prices = [&] {
      std::u16string all;
      for (int row = 1; row < BlockGrid()->GetRowCount(); ++row) all += Cell(BlockGrid(), row, 4) + u"|";
      return all;
    };
    const std::u16string before = prices();
    return WaitFor([&] {
      server->Tick();
      return prices() != before;
    });
  }
  void SetMode(int mode) {
    page->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(page->ModeBar()), mode);
    desk->RunUntilIdle();
  }
  // Reloads in mode and waits for the blocks and, in modes 0 and 1, the
  // members of the first block.
  void LoadMode(int mode) {
    SetMode(mode);
    ASSERT_TRUE(WaitFor([&] { return BlockGrid()->GetRowCount() > 1; }));
    if (mode != 2) {
      ASSERT_TRUE(WaitFor([&] { return StockGrid()->GetRowCount() > 1; }));
    }
  }
};

// ---------------------------------------------------------------------------
// Layout.

TEST_F(BlockMonitorFixture, LayoutOfTheThreeModes) {
  Open(1001, 757);
  struct Case {
    const char* name;
    int mode, w, h;
  } const cases[] = {{"mode 0", 0, 1001, 757}, {"mode 1", 1, 1001, 757}, {"mode 2", 2, 1001, 757},
                     {"mode 0 even", 0, 900, 600}, {"mode 2 other", 2, 777, 501}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->MoveWindow(0, 0, c.w, c.h);
    SetMode(c.mode);
    const int cw = (c.w - 22) / 2, h2 = c.h / 2, h3 = c.h / 3;
    const int left = 22, mid = 22 + cw, right = 22 + 2 * cw;
    using C = CBlockMonitorWnd;
    std::vector<std::pair<int, CRect>> shown;
    std::vector<int> hidden;
    if (c.mode == 0) {
      shown = {{C::kBlockList, {left, 0, mid, h2}},
               {C::kStockList, {left, h2, mid, 2 * h2}},
               {C::kStars, {mid, 0, right, h2}},
               {C::kBlockChart, {mid, h2, right, 2 * h2 - 20}},
               {C::kBlockBar, {mid, 2 * h2 - 20, right, 2 * h2}}};
      hidden = {C::kIndexChart1, C::kIndexChart2, C::kIndexBar1, C::kIndexBar2, C::kStockChart, C::kStockBar};
    } else {
      shown = {{C::kBlockList, {left, 0, mid, h3}},
               {C::kBlockChart, {left, h3, mid, 2 * h3 - 20}},
               {C::kBlockBar, {left, 2 * h3 - 20, mid, 2 * h3}},
               {C::kIndexChart1, {mid, 0, right, h3 - 20}},
               {C::kIndexBar1, {mid, h3 - 20, right, h3}},
               {C::kIndexChart2, {mid, h3, right, 2 * h3 - 20}},
               {C::kIndexBar2, {mid, 2 * h3 - 20, right, 2 * h3}},
               {C::kStockList, {mid, 2 * h3, right, c.h}}};
      if (c.mode == 1) {
        shown.push_back({C::kStars, {left, 2 * h3, mid, c.h}});
        hidden = {C::kStockChart, C::kStockBar};
      } else {
        shown.push_back({C::kStockChart, {left, 2 * h3, mid, c.h - 20}});
        shown.push_back({C::kStockBar, {left, c.h - 20, mid, c.h}});
        hidden = {C::kStars};
      }
    }
    EXPECT_EQ(RectOf(page->ModeBar()), CRect(0, 0, 22, c.h));
    for (const auto& [child, rect] : shown) {
      EXPECT_EQ(RectOf(page->ChildAt(child)), rect) << "child " << child;
      EXPECT_TRUE(page->ChildAt(child)->IsWindowVisible()) << "child " << child;
    }
    for (int child : hidden) EXPECT_FALSE(page->ChildAt(child)->IsWindowVisible()) << "child " << child;
    for (const auto& tab : page->StockList()->TabButtons())
      EXPECT_EQ(tab->IsWindowVisible() != 0, c.mode == 2);
    // An odd height in mode 0 leaves the bottom row to no child.
    if (c.mode == 0 && c.h % 2 == 1) {
      for (const auto& [child, rect] : shown) EXPECT_LE(rect.bottom, c.h - 1) << "child " << child;
    }
  }
  EXPECT_EQ(page->ActiveChart(), nullptr);
}

// ---------------------------------------------------------------------------
// Requests and the automatic choices.

TEST_F(BlockMonitorFixture, ReloadAsksThePageDataOfEachMode) {
  Open();
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    const size_t mark = JournalSize();
    SetMode(mode);
    ASSERT_TRUE(WaitFor([&] { return BlockGrid()->GetRowCount() > 1; }));
    // The first block: members in modes 0 and 1, its chart in every mode.
    ASSERT_TRUE(WaitFor([&] {
      int charts = 0;
      for (const Ask& a : Asks(mark)) charts += a.type == 49;
      return charts >= (mode == 0 ? 1 : 3);
    }));
    if (mode != 2) {
      ASSERT_TRUE(WaitForAsk(mark, 40));
    }
    const std::vector<Ask> asks = Asks(mark);
    ASSERT_FALSE(asks.empty());
    EXPECT_EQ(asks[0].type, 42);
    EXPECT_EQ(asks[0].list, 1011);
    EXPECT_EQ(asks[0].start, 0);
    EXPECT_EQ(asks[0].rows, 100);
    EXPECT_EQ(asks[0].sort, 1);
    EXPECT_EQ(asks[0].order, 1);
    EXPECT_EQ(asks[0].parameter, 1);
    std::vector<std::string> charts;
    int members = 0, own = 0;
    for (const Ask& a : asks) {
      if (a.type == 49) {
        charts.push_back(a.code);
        EXPECT_EQ(a.bars, 452);
      }
      if (a.type == 40) {
        ++members;
        EXPECT_EQ(a.rows, 5000);
        EXPECT_EQ(a.sort, 34);
        EXPECT_EQ(a.order, 0);
      }
      own += a.type == 32;
    }
    if (mode != 0) {
      ASSERT_GE(charts.size(), 3u);
      EXPECT_EQ(charts[0], "1A0001");
      EXPECT_EQ(charts[1], "399001");
    }
    EXPECT_EQ(members, mode == 2 ? 0 : 1);
    EXPECT_EQ(own, mode == 2 ? 1 : 0);  // mode 2: the stock list of the present kind (自选股)
    // The block chart shows block row 0.
    ASSERT_FALSE(charts.empty());
    if (mode == 0) {
      EXPECT_EQ(" " + charts[0].substr(0, 6), Utf8(Cell(BlockGrid(), 1, 2)));
    }
  }
}

TEST_F(BlockMonitorFixture, MembersAreAskedByTheBlocksMemberListId) {
  Open();
  const size_t mark = JournalSize();
  LoadMode(0);
  ASSERT_TRUE(WaitForAsk(mark, 40));
  int64_t listId = -1;
  for (const Ask& a : Asks(mark))
    if (a.type == 40) listId = a.list;
  // simbroker's member-list ids are 900000 and up.
  EXPECT_GE(listId, 900000);
}

TEST_F(BlockMonitorFixture, PushedBlocksKeepTheUsersBlockInMode2) {
  Open();
  LoadMode(2);
  ASSERT_GT(BlockGrid()->GetRowCount(), 6);
  const size_t mark = JournalSize();
  const std::string chosen = Utf8(Cell(BlockGrid(), 6, 2));
  BlockGrid()->SetCurRow(5);  // as the grid does before it notifies
  page->SendMessage(WM_GRID_SELECT, CBlockMonitorWnd::kBlockListId, 5);
  ASSERT_TRUE(WaitFor([&] {
    for (const Ask& a : Asks(mark))
      if (a.type == 49 && " " + a.code.substr(0, 6) == chosen) return true;
    return false;
  }));
  // The stock list's first row may still be asking its chart: wait until
  // the server has that request too, so it cannot land after the mark below.
  ASSERT_TRUE(WaitFor([&] { return page->Handle(CBlockMonitorWnd::kRoleStockChart) != 0; }));
  desk->RunUntilIdle();
  const std::string firstStock = Utf8(Cell(StockGrid(), 1, 2));
  ASSERT_TRUE(WaitFor([&] {
    for (const Ask& a : Asks())
      if (a.type == 49 && " " + a.code.substr(0, 6) == firstStock) return true;
    return false;
  })) << firstStock;
  // Pushed updates of the block list (their prices move) choose nothing.
  const size_t afterChoice = JournalSize();
  ASSERT_TRUE(BlockListUpdated());
  desk->RunUntilIdle();
  for (const Ask& a : Asks(afterChoice)) EXPECT_NE(a.type, 49) << a.code;
  EXPECT_EQ(BlockGrid()->GetCurRow(), 5);
}

// The wheel moves only the block list's highlight: a pushed update of the
// block list leaves the members and the block chart with the block shown;
// a click on the highlighted block then shows that block, a second click
// on it asks nothing again.
TEST_F(BlockMonitorFixture, TheWheelMovesTheHighlightAndAClickOnItChoosesTheBlock) {
  simbroker::BlockSet blocks;
  std::string error;
  ASSERT_TRUE(simbroker::LoadBlockSet(simbroker::DefaultBlockSetPath(), &blocks, &error)) << error;
  auto blockOf = [&](const std::string& cell) -> const simbroker::BlockDef* {
    for (const simbroker::BlockDef& b : blocks.blocks)
      if (" " + b.code == cell) return &b;
    return nullptr;
  };
  // Every member row of the stock list belongs to the block.
  auto membersOf = [&](const simbroker::BlockDef& block) {
    if (StockGrid()->GetRowCount() < 2) return false;
    for (int row = 1; row < StockGrid()->GetRowCount(); ++row) {
      const std::string code = Utf8(Cell(StockGrid(), row, 2));
      bool found = false;
      for (const auto& m : block.members) found = found || " " + m.second == code;
      if (!found) return false;
    }
    return true;
  };
  auto asked = [&](size_t from, int type, int64_t list, const std::string& code) {
    for (const Ask& a : Asks(from))
      if (a.type == type && (type == 40 ? a.list == list : " " + a.code.substr(0, 6) == code)) return true;
    return false;
  };
  Open();
  size_t mark = JournalSize();
  LoadMode(0);
  ASSERT_GT(BlockGrid()->GetRowCount(), 5);
  const simbroker::BlockDef* shown = blockOf(Utf8(Cell(BlockGrid(), 1, 2)));
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(WaitFor([&] { return asked(mark, 49, 0, " " + shown->code) && membersOf(*shown); }));

  CRect rc;
  BlockGrid()->GetClientRect(&rc);
  for (int notch = 0; notch < 3; ++notch)
    desk->Wheel(BlockGrid()->m_hWnd, rc.CenterPoint().x, rc.CenterPoint().y, -WHEEL_DELTA);
  desk->RunUntilIdle();
  ASSERT_EQ(BlockGrid()->GetCurRow(), 3);
  const simbroker::BlockDef* highlighted = blockOf(Utf8(Cell(BlockGrid(), 4, 2)));
  ASSERT_NE(highlighted, nullptr);
  mark = JournalSize();
  ASSERT_TRUE(BlockListUpdated());
  desk->RunUntilIdle();
  EXPECT_EQ(BlockGrid()->GetCurRow(), 3);
  EXPECT_EQ(page->StockList()->GetTitle(), u"板块");
  EXPECT_TRUE(membersOf(*shown));
  for (const Ask& a : Asks(mark)) {
    EXPECT_NE(a.type, 40) << a.list;
    EXPECT_NE(a.type, 49) << a.code;
  }

  const int y = 26 + (3 - BlockGrid()->GetTopRow()) * 26 + 13;
  mark = JournalSize();
  desk->Click(BlockGrid()->m_hWnd, 40, y);
  ASSERT_TRUE(WaitFor([&] {
    return asked(mark, 40, highlighted->memberListId, "") && asked(mark, 49, 0, " " + highlighted->code) &&
           membersOf(*highlighted);
  }));
  desk->Advance(1000);  // the next press is no double click
  mark = JournalSize();
  desk->Click(BlockGrid()->m_hWnd, 40, y);
  desk->RunUntilIdle();
  EXPECT_FALSE(asked(mark, 40, highlighted->memberListId, ""));
  EXPECT_FALSE(asked(mark, 49, 0, " " + highlighted->code));
  EXPECT_TRUE(membersOf(*highlighted));
}

TEST_F(BlockMonitorFixture, CategoryButtonsAskTheirBlocksAndMode2KeepsTheStocks) {
  Open();
  LoadMode(2);
  ASSERT_TRUE(WaitFor([&] { return StockGrid()->GetRowCount() > 1; }));
  struct Case {
    UINT button;
    int category;
  } const cases[] = {{4001, 1010}, {4002, 1016}, {4000, 1011}, {4999, 1011}};
  for (const Case& c : cases) {
    const size_t mark = JournalSize();
    const int stockRows = StockGrid()->GetRowCount();
    page->SendMessage(WM_MINICHART_BUTTON, c.button, CBlockMonitorWnd::kBlockListId);
    ASSERT_TRUE(WaitForAsk(mark, 42)) << c.button;
    Ask ask;
    for (const Ask& a : Asks(mark))
      if (a.type == 42) ask = a;
    EXPECT_EQ(ask.list, c.category) << c.button;
    EXPECT_EQ(ask.sort, 1);
    EXPECT_EQ(ask.order, 1);
    EXPECT_EQ(page->Category(), c.category);
    EXPECT_EQ(StockGrid()->GetRowCount(), stockRows) << c.button;
  }
}

// A push's copy of the members waits in the page's queue when the user
// picks another category: the copy belongs to a request now cancelled and
// is dropped, so the members of the block of the earlier category never
// come back; the new category's blocks come afterwards.
TEST_F(BlockMonitorFixture, MembersQueuedBeforeACategoryChangeAreNotShown) {
  Open();
  LoadMode(0);
  {
    engine_test::CallbacksHeldAfter held(page->Handle(CBlockMonitorWnd::kRoleMembers));
    server->Tick();
    ASSERT_TRUE(held.WaitEnded(engine, page.get()));
    page->SendMessage(WM_MINICHART_BUTTON, 4001, CBlockMonitorWnd::kBlockListId);
    desk->RunUntilIdle();
    EXPECT_LE(StockGrid()->GetRowCount(), 1);
  }
  EXPECT_TRUE(WaitFor([&] { return BlockGrid()->GetRowCount() > 1; }));
}

TEST_F(BlockMonitorFixture, StockListKindsAskTheirLists) {
  Open();
  LoadMode(2);
  const int n = StockGrid()->GetVisibleRowCount();
  struct Case {
    int kind;
    int type;
    int64_t list;
    int rows;
  } const cases[] = {{1, 43, 0, 0}, {2, 40, 1101, n}, {3, 40, 1011, 500}, {4, 40, 1016, 500}, {0, 32, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const size_t mark = JournalSize();
    page->SendMessage(WM_MINICHART_BUTTON, c.kind, CBlockMonitorWnd::kStockListId);
    ASSERT_TRUE(WaitForAsk(mark, c.type));
    Ask ask;
    for (const Ask& a : Asks(mark))
      if (a.type == c.type) ask = a;
    EXPECT_EQ(page->ListKind(), c.kind);
    if (c.type == 40) {
      EXPECT_EQ(ask.list, c.list);
      EXPECT_EQ(ask.start, 0);
      EXPECT_EQ(ask.rows, c.rows);
      EXPECT_EQ(ask.sort, 34);
      EXPECT_EQ(ask.order, 0);
      int column = -9, state = -9;
      StockGrid()->GetSortState(&column, &state);
      EXPECT_EQ(column, 6);
      EXPECT_EQ(state, 1);
    }
    // The stock list fills and its first row's stock gets its chart.
    if (c.kind != 0) {
      ASSERT_TRUE(WaitFor([&] { return StockGrid()->GetRowCount() > 1; }));
      ASSERT_TRUE(WaitFor([&] {
        for (const Ask& a : Asks(mark))
          if (a.type == 49) return true;
        return false;
      }));
    }
  }
}

TEST_F(BlockMonitorFixture, ChoosingAStockAsksItsBarsOnlyInMode2) {
  Open();
  LoadMode(2);
  page->SendMessage(WM_MINICHART_BUTTON, 3, CBlockMonitorWnd::kStockListId);
  ASSERT_TRUE(WaitFor([&] { return StockGrid()->GetRowCount() > 4; }));
  desk->RunUntilIdle();
  size_t mark = JournalSize();
  // The row's stock as it is chosen: pushes may re-sort the list before the
  // ask is seen.
  const std::string chosen = Utf8(Cell(StockGrid(), 4, 2));
  page->SendMessage(WM_GRID_SELECT, CBlockMonitorWnd::kStockListId, 3);
  ASSERT_TRUE(WaitForAsk(mark, 49));
  EXPECT_EQ(" " + Asks(mark).back().code.substr(0, 6), chosen);
  EXPECT_NE(page->Handle(CBlockMonitorWnd::kRoleStockChart), 0);

  LoadMode(0);
  mark = JournalSize();
  page->SendMessage(WM_GRID_SELECT, CBlockMonitorWnd::kStockListId, 2);
  desk->RunUntilIdle();
  for (const Ask& a : Asks(mark)) EXPECT_NE(a.type, 49);
  EXPECT_EQ(page->Handle(CBlockMonitorWnd::kRoleStockChart), 0);
}

// ---------------------------------------------------------------------------
// Opening rows, sorting and paging.

TEST_F(BlockMonitorFixture, OpeningRowsShowsTheStockWithItsList) {
  Open();
  LoadMode(0);
  struct Case {
    const char* name;
    int mode;
    int list;
    int kind;         // stock-list kind in mode 2
    WPARAM openMode;
    int listKind;     // StockListInfo kind
  } const cases[] = {
      {"a block", 0, CBlockMonitorWnd::kBlockListId, 0, 1, 3},
      {"a member", 0, CBlockMonitorWnd::kStockListId, 0, 0, 3},
      {"an index", 2, CBlockMonitorWnd::kStockListId, 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mode != page->DisplayMode()) LoadMode(c.mode);
    if (c.mode == 2) {
      page->SendMessage(WM_MINICHART_BUTTON, c.kind, CBlockMonitorWnd::kStockListId);
      ASSERT_TRUE(WaitFor([&] { return StockGrid()->GetRowCount() > 3; }));
    }
    CGridCtrl* grid = c.list == CBlockMonitorWnd::kBlockListId ? BlockGrid() : StockGrid();
    const std::u16string code = Cell(grid, 3, 2);
    const int rows = grid->GetRowCount() - 1;
    main.notes.clear();
    page->SendMessage(WM_GRID_ACTIVATE, static_cast<WPARAM>(c.list), 2);
    desk->RunUntilIdle();
    ASSERT_EQ(main.notes.size(), 2u);
    EXPECT_EQ(main.notes[0].msg, WM_SHOW_STOCK);
    EXPECT_EQ(main.notes[0].wParam, c.openMode);
    EXPECT_EQ(" " + std::string(main.notes[0].key.code, 6), Utf8(code));
    EXPECT_EQ(main.notes[1].msg, WM_SET_STOCK_LIST);
    EXPECT_EQ(main.notes[1].kind, c.listKind);
    EXPECT_EQ(main.notes[1].index, 2);
    EXPECT_EQ(main.notes[1].count, rows);
    EXPECT_EQ(static_cast<int>(main.notes[1].keys.size()), rows);
    // Every request of the page is cancelled.
    for (int role = 0; role <= CBlockMonitorWnd::kRoleStockChart; ++role) EXPECT_EQ(page->Handle(role), 0) << role;
  }
  // Negative rows and unknown lists open nothing.
  main.notes.clear();
  EXPECT_EQ(page->SendMessage(WM_GRID_ACTIVATE, CBlockMonitorWnd::kBlockListId, -1), 1);
  page->SendMessage(WM_GRID_ACTIVATE, 801, 1);
  desk->RunUntilIdle();
  EXPECT_TRUE(main.notes.empty());
}

TEST_F(BlockMonitorFixture, OwnStocksOpenInTheirShownOrder) {
  Open();
  LoadMode(2);
  ASSERT_TRUE(WaitFor([&] { return StockGrid()->GetRowCount() == 4; }));
  // Sorted on 代码 descending: the reply's order; ascending: reversed.
  StockGrid()->SetSortState(2, -1);
  page->SendMessage(WM_GRID_SORT, reinterpret_cast<WPARAM>(page->StockList()), MAKELPARAM(2, 0xFFFF));
  desk->RunUntilIdle();
  EXPECT_EQ(page->OwnOrder(), (std::vector<int>{2, 1, 0}));
  main.notes.clear();
  page->SendMessage(WM_GRID_ACTIVATE, CBlockMonitorWnd::kStockListId, 0);
  desk->RunUntilIdle();
  ASSERT_EQ(main.notes.size(), 2u);
  EXPECT_EQ(main.notes[0].wParam, 0u);
  EXPECT_EQ(main.notes[1].kind, 2);
  EXPECT_EQ(main.notes[1].count, 3);
  ASSERT_EQ(main.notes[1].keys.size(), 3u);
  EXPECT_EQ(std::string(main.notes[1].keys[0].code, 6), std::string(main.notes[0].key.code, 6));
  EXPECT_EQ(" " + std::string(main.notes[0].key.code, 6), Utf8(Cell(StockGrid(), 1, 2)));
}

TEST_F(BlockMonitorFixture, SortingAsksAgainWithTheKeptOrder) {
  Open();
  LoadMode(0);
  // The block list: again with the column's field.
  size_t mark = JournalSize();
  page->SendMessage(WM_GRID_SORT, reinterpret_cast<WPARAM>(page->BlockList()), MAKELPARAM(6, 0xFFFF));
  ASSERT_TRUE(WaitForAsk(mark, 42));
  Ask ask;
  for (const Ask& a : Asks(mark))
    if (a.type == 42) ask = a;
  EXPECT_EQ(ask.sort, 34);
  EXPECT_EQ(ask.order, 1);
  ASSERT_TRUE(WaitFor([&] { return BlockGrid()->GetRowCount() > 1; }));
  ASSERT_TRUE(WaitForAsk(mark, 40));  // the next block list chose row 0 again
  // The members: with a current block, again by the column.
  desk->RunUntilIdle();
  mark = JournalSize();
  page->SendMessage(WM_GRID_SORT, reinterpret_cast<WPARAM>(page->StockList()), MAKELPARAM(4, 1));
  ASSERT_TRUE(WaitForAsk(mark, 40));
  for (const Ask& a : Asks(mark))
    if (a.type == 40) ask = a;
  EXPECT_EQ(ask.sort, 8);
  EXPECT_EQ(ask.order, 0);
  EXPECT_EQ(ask.rows, 5000);
  // Without a current block nothing is asked.
  BlockGrid()->SetCurRow(-1);
  mark = JournalSize();
  page->SendMessage(WM_GRID_SORT, reinterpret_cast<WPARAM>(page->StockList()), MAKELPARAM(6, 1));
  desk->RunUntilIdle();
  for (const Ask& a : Asks(mark)) EXPECT_NE(a.type, 40);
  EXPECT_EQ(page->Handle(CBlockMonitorWnd::kRoleMembers), 0);
  EXPECT_EQ(page->Handle(CBlockMonitorWnd::kRoleBlockChart), 0);
}

TEST_F(BlockMonitorFixture, PagingWrapsAroundTheList) {
  Open(1278, 500);
  LoadMode(2);
  page->SendMessage(WM_MINICHART_BUTTON, 2, CBlockMonitorWnd::kStockListId);
  ASSERT_TRUE(WaitFor([&] { return StockGrid()->GetRowCount() > 1; }));
  const int n = StockGrid()->GetVisibleRowCount();
  ASSERT_GT(n, 0);
  const int total = static_cast<int>(server->Data().All().size());  // more than A shares: an upper bound
  auto page_ = [&](int direction) {
    const size_t mark = JournalSize();
    page->SendMessage(WM_STOCKLIST_PAGE, reinterpret_cast<WPARAM>(page->StockList()),
                      reinterpret_cast<LPARAM>(new StockListPage{direction, 0}));
    EXPECT_TRUE(WaitForAsk(mark, 40));
    Ask ask;
    for (const Ask& a : Asks(mark))
      if (a.type == 40) ask = a;
    EXPECT_TRUE(WaitFor([&] { return Cell(StockGrid(), 1, 0) == Utf16(std::to_string(ask.start + 1)); }));
    return ask.start;
  };
  EXPECT_EQ(page_(0), n);
  const int last = page_(-1) == 0 ? page_(-1) : -1;  // back to 0, then wraps to the last page
  EXPECT_GT(last, 0);
  EXPECT_LT(last, total);
  EXPECT_EQ(page_(0), 0) << "next from the last page wraps to the first";
  // Messages that do not page: another list, another kind; the payloads are freed.
  const size_t mark = JournalSize();
  page->SendMessage(WM_STOCKLIST_PAGE, reinterpret_cast<WPARAM>(page->BlockList()),
                    reinterpret_cast<LPARAM>(new StockListPage{0, 0}));
  page->SendMessage(WM_MINICHART_BUTTON, 3, CBlockMonitorWnd::kStockListId);
  page->SendMessage(WM_STOCKLIST_PAGE, reinterpret_cast<WPARAM>(page->StockList()),
                    reinterpret_cast<LPARAM>(new StockListPage{0, 0}));
  desk->RunUntilIdle();
  int lists = 0;
  for (const Ask& a : Asks(mark)) lists += a.type == 40 && a.list == 1101;
  EXPECT_EQ(lists, 0);
}

// ---------------------------------------------------------------------------
// The star map, indicators, charts and keys.

TEST_F(BlockMonitorFixture, StarMapShowsBlocksInMode0AndMembersInMode1) {
  Open();
  LoadMode(0);
  ASSERT_TRUE(WaitFor([&] { return page->Stars()->StarCount() == BlockGrid()->GetRowCount() - 1; }));
  LoadMode(1);
  ASSERT_TRUE(WaitFor([&] { return page->Stars()->StarCount() == StockGrid()->GetRowCount() - 1; }));
  EXPECT_NE(StockGrid()->GetRowCount() - 1, BlockGrid()->GetRowCount() - 1);
  // Pushed block lists in mode 1 leave it with the members.
  const int members = page->Stars()->StarCount();
  for (int i = 0; i < 3; ++i) {
    server->Tick();
    desk->RunUntilIdle();
  }
  EXPECT_EQ(page->Stars()->StarCount(), members);
  // The factor menu: full outside mode 0.
  desk->Until([] { return FindWindowW(WC_POPUPMENU, nullptr) != nullptr; });
  desk->Then([&] { desk->Key(VK_ESCAPE); });
  page->SendMessage(WM_STARS_FACTOR_MENU, 307, 0);
  EXPECT_EQ(page->Stars()->FactorMenu()->GetMenuItemCount(), 6u);
}

TEST_F(BlockMonitorFixture, IndicatorBarsChooseTheirChartsIndicator) {
  Open();
  LoadMode(2);
  const int expected[] = {0, 1, 5, 2, 3, 4, 6, 8, 7, 9, 10};
  for (int bar : {CBlockMonitorWnd::kBlockBar, CBlockMonitorWnd::kIndexBar1, CBlockMonitorWnd::kIndexBar2,
                  CBlockMonitorWnd::kStockBar}) {
    CKLineView* chart = page->ChartAt(bar - 1 == CBlockMonitorWnd::kBlockChart ? CBlockMonitorWnd::kBlockChart
                                      : bar == CBlockMonitorWnd::kIndexBar1   ? CBlockMonitorWnd::kIndexChart1
                                      : bar == CBlockMonitorWnd::kIndexBar2   ? CBlockMonitorWnd::kIndexChart2
                                                                              : CBlockMonitorWnd::kStockChart);
    for (int item = 0; item <= 10; ++item) {
      EXPECT_EQ(page->SendMessage(WM_INDEXBAR_SELECT, reinterpret_cast<WPARAM>(page->BarAt(bar)), item), 1);
      EXPECT_EQ(chart->Chart()->lowerIndicator, expected[item]) << bar << " " << item;
    }
    page->SendMessage(WM_INDEXBAR_SELECT, reinterpret_cast<WPARAM>(page->BarAt(bar)), 11);
    EXPECT_EQ(chart->Chart()->lowerIndicator, 10);
  }
  // A bar that is not one of the four changes nothing.
  CKLineView* block = page->ChartAt(CBlockMonitorWnd::kBlockChart);
  page->SendMessage(WM_INDEXBAR_SELECT, reinterpret_cast<WPARAM>(page->StockList()), 1);
  EXPECT_EQ(block->Chart()->lowerIndicator, 10);
}

TEST_F(BlockMonitorFixture, ChartClicksAndArrowKeys) {
  Open();
  LoadMode(1);
  CKLineView* block = page->ChartAt(CBlockMonitorWnd::kBlockChart);
  CKLineView* index = page->ChartAt(CBlockMonitorWnd::kIndexChart1);
  ASSERT_TRUE(WaitFor([&] { return HasBars(index) && HasBars(block); }));
  page->SendMessage(WM_KLINE_CLICK, reinterpret_cast<WPARAM>(block), 0);
  block->ShowCrossHair(true);
  page->SendMessage(WM_KLINE_CLICK, reinterpret_cast<WPARAM>(index), 0);
  EXPECT_FALSE(block->IsCrossHairShown());
  EXPECT_EQ(page->ActiveChart(), index);
  index->ShowCrossHair(true);
  const int before = index->GetCursorBar();
  page->SetFocus();
  desk->Key(VK_LEFT);
  EXPECT_NE(index->GetCursorBar(), before);
  main.notes.clear();
  desk->Key(VK_F1);
  ASSERT_EQ(main.notes.size(), 1u);
  EXPECT_EQ(main.notes[0].msg, static_cast<UINT>(WM_KEY_COMMAND));
  EXPECT_EQ(main.notes[0].wParam, 0u);
  EXPECT_EQ(main.notes[0].lParam, static_cast<LPARAM>(VK_F1));
  // After a mode change no chart is active and the arrows move nothing.
  LoadMode(2);
  EXPECT_EQ(page->ActiveChart(), nullptr);
  main.notes.clear();
  page->SetFocus();
  desk->Key(VK_RIGHT);
  EXPECT_TRUE(main.notes.empty());
}

TEST_F(BlockMonitorFixture, LevelGivesTheChartsTheirDataRight) {
  Open(1278, 760, "1");
  LoadMode(1);
  SCOPED_TRACE("level 1");
  page->SendMessage(WM_INDEXBAR_SELECT, reinterpret_cast<WPARAM>(page->BarAt(CBlockMonitorWnd::kBlockBar)), 1);
  EXPECT_EQ(page->ChartAt(CBlockMonitorWnd::kBlockChart)->Chart()->lowerIndicator, 1);
}

// The server pushes every 10 ms while the UI thread switches modes,
// categories and kinds, sorts, pages and clicks charts (run under
// ThreadSanitizer too).
TEST_F(BlockMonitorFixture, PushesWhileTheUserWorksThePage) {
  Open(1278, 760, "0", 10);
  const WPARAM blockList = reinterpret_cast<WPARAM>(page->BlockList());
  const WPARAM stockList = reinterpret_cast<WPARAM>(page->StockList());
  for (int round = 0; round < 3; ++round) {
    for (int mode : {0, 1, 2}) {
      SetMode(mode);
      ASSERT_TRUE(WaitFor([&] { return BlockGrid()->GetRowCount() > 1; }));
      page->SendMessage(WM_MINICHART_BUTTON, 4000 + (round + mode) % 3, CBlockMonitorWnd::kBlockListId);
      page->SendMessage(WM_MINICHART_BUTTON, (round * 3 + mode) % 5, CBlockMonitorWnd::kStockListId);
      page->SendMessage(WM_GRID_SELECT, CBlockMonitorWnd::kBlockListId, 2);
      page->SendMessage(WM_GRID_SELECT, CBlockMonitorWnd::kStockListId, 1);
      page->SendMessage(WM_GRID_SORT, blockList, MAKELPARAM(6, 1));
      page->SendMessage(WM_GRID_SORT, stockList, MAKELPARAM(8, 0xFFFF));
      page->SendMessage(WM_STOCKLIST_PAGE, stockList, reinterpret_cast<LPARAM>(new StockListPage{0, 0}));
      for (int chart : {CBlockMonitorWnd::kBlockChart, CBlockMonitorWnd::kIndexChart1, CBlockMonitorWnd::kStockChart})
        page->SendMessage(WM_KLINE_CLICK, reinterpret_cast<WPARAM>(page->ChartAt(chart)), 0);
      desk->RunUntilIdle();
    }
  }
  page->CancelRequests();
  desk->RunUntilIdle();
  EXPECT_EQ(page->Handle(CBlockMonitorWnd::kRoleBlocks), 0);
}

// The three modes over simbroker's data, written for the eye.
TEST_F(BlockMonitorFixture, SnapshotsOfTheThreeModes) {
  Open(1600, 900);
  const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/monitor_snapshots";
  std::filesystem::create_directories(folder);
  for (int mode : {0, 1, 2}) {
    LoadMode(mode);
    ASSERT_TRUE(WaitFor([&] { return HasBars(page->ChartAt(CBlockMonitorWnd::kBlockChart)); }));
    if (mode != 0) {
      ASSERT_TRUE(WaitFor([&] { return HasBars(page->ChartAt(CBlockMonitorWnd::kIndexChart2)); }));
    }
    if (mode == 2) {
      page->SendMessage(WM_MINICHART_BUTTON, 2, CBlockMonitorWnd::kStockListId);
      ASSERT_TRUE(WaitFor([&] { return HasBars(page->ChartAt(CBlockMonitorWnd::kStockChart)); }));
    }
    desk->RunUntilIdle();
    EXPECT_TRUE(desk->SavePng(page->m_hWnd, folder + "/block_monitor_mode" + std::to_string(mode) + ".png"));
  }
}

}  // namespace

}  // namespace block_monitor_test
