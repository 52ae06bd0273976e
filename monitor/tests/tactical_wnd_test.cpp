// The tactical board: its pure rules (layout, sort keys, own-stock order,
// column variants), then the board on the test desktop against simbroker's
// market-data server through the real engine, with the requests read from
// the server's journal and the messages recorded by the main window.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/tests/drawn_text_faults.h"
#include "controls/tests/resource_fixture.h"
#include "foundation/board_config.h"
#include "foundation/user_folders.h"
#include "marketdata/own_stocks.h"
#include "marketdata/tests/loopback_test_support.h"
#include "monitor/alert_kinds.h"
#include "monitor/tactical_wnd.h"
#include "monitor/tests/tactical_test_support.h"
#include "platform/gdi/drawn_text_log.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/window/win_desktop.h"
#include "quotes/quote_page.h"

namespace tactical_wnd_test {

using namespace tactical_test;

namespace {

// --- Pure rules ---------------------------------------------------------------

TEST(TacticalRulesTest, LayoutPositionsFollowTheThreeColumns) {
  struct Case {
    int w, h, position;
    RECT expected;
  } cases[] = {
      {1600, 900, 0, {0, 0, 672, 300}},        {1600, 900, 1, {0, 300, 672, 600}},
      {1600, 900, 2, {0, 600, 672, 900}},      {1600, 900, 3, {672, 0, 1344, 300}},
      {1600, 900, 5, {672, 600, 1344, 900}},   {1600, 900, 6, {1344, 0, 1600, 300}},
      {1600, 900, 8, {1344, 600, 1600, 900}},  {1601, 901, 0, {0, 0, 672, 300}},
      {1601, 901, 4, {672, 300, 1344, 600}},   {1601, 901, 5, {672, 600, 1344, 900}},
      {1601, 901, 7, {1345, 300, 1601, 600}},  {1601, 901, 8, {1345, 600, 1601, 900}},
  };
  for (const Case& c : cases) {
    const RECT r = CTacticalWnd::LayoutRect(RECT{0, 0, c.w, c.h}, c.position);
    EXPECT_EQ(CRect(r), CRect(c.expected)) << c.w << " x " << c.h << " position " << c.position;
  }
  // The client's left and top shift every child.
  EXPECT_EQ(CRect(CTacticalWnd::LayoutRect(RECT{10, 20, 1610, 920}, 4)), CRect(682, 320, 1354, 620));
}

TEST(TacticalRulesTest, ColumnSortKeysAndValues) {
  const int keys[][2] = {{0, 0},  {1, 0},  {2, 0},   {3, 0},   {4, 8},   {5, 35}, {6, 34}, {7, 9},
                         {8, 37}, {9, 10}, {10, 4},  {11, 5},  {12, 6},  {13, 7}, {14, 33}, {15, 38},
                         {16, 41}, {17, 0}, {18, 0}, {19, 40}, {20, 0}, {21, 40}, {34, 0}, {-1, 0}};
  for (const auto& k : keys) EXPECT_EQ(CTacticalWnd::ColumnSortKey(k[0]), k[1]) << "type " << k[0];
  QuoteRecord r{};
  std::memcpy(r.key.code, "600000", 6);
  r.lastPrice = 12.5f;
  r.changePercent = 345;
  r.totalVolume = 1234567;
  EXPECT_EQ(CTacticalWnd::ColumnValue(r, 2), 0) << "代码 has no value here";
  EXPECT_EQ(CTacticalWnd::ColumnValue(r, 0), 0);
  EXPECT_EQ(CTacticalWnd::ColumnValue(r, 22), 0);
  EXPECT_DOUBLE_EQ(CTacticalWnd::ColumnValue(r, 4), 12.5);
  EXPECT_DOUBLE_EQ(CTacticalWnd::ColumnValue(r, 6), 345);
  EXPECT_DOUBLE_EQ(CTacticalWnd::ColumnValue(r, 7), 1234567);
}

TEST(TacticalRulesTest, OwnStockOrderKeepsOrReversesTies) {
  // Changes (type 6) in file order: 1.00, 3.00, 1.00, -2.00, 3.00.
  std::vector<QuoteRecord> records(5);
  const int changes[] = {100, 300, 100, -200, 300};
  for (size_t i = 0; i < records.size(); ++i) {
    std::memset(&records[i], 0, sizeof(QuoteRecord));
    records[i].changePercent = changes[i];
  }
  struct Case {
    int column, direction;
    std::vector<int> order;
  } cases[] = {
      {6, 1, {1, 4, 0, 2, 3}},   // largest first, ties in file order
      {6, -1, {3, 2, 0, 4, 1}},  // smallest first, ties reversed
      {6, 0, {0, 1, 2, 3, 4}},   // no direction: file order
      {2, 1, {0, 1, 2, 3, 4}},   // 代码 gives 0 for every record: ties keep file order
      {3, -1, {4, 3, 2, 1, 0}},  // 名称 gives 0: reversed
  };
  for (const Case& c : cases)
    EXPECT_EQ(CTacticalWnd::OwnStockOrder(records, c.column, c.direction), c.order)
        << "column " << c.column << " direction " << c.direction;
  EXPECT_TRUE(CTacticalWnd::OwnStockOrder({}, 6, 1).empty());
}

TEST(TacticalRulesTest, ListVariantsOfTheColumnCatalogue) {
  struct Case {
    const char* name;
    ColumnSet set;
    size_t columns;
    UINT numbers;
    std::vector<int> sortable;
    RowOrigin origin;
  } cases[] = {
      {"block list", CTacticalWnd::BlockListColumns(), 20, 0x26, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19},
       RowOrigin::FromOne},
      {"members", CTacticalWnd::MemberColumns(), 22, 0x8026, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21},
       RowOrigin::FromStart},
      {"own stocks", CTacticalWnd::OwnStockColumns(), 22, 0x8026,
       {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, RowOrigin::FromPage},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.set.columns.size(), c.columns) << c.name;
    EXPECT_EQ(c.set.columns[6].header, u"涨幅%") << c.name;
    EXPECT_EQ(c.set.rowOrigin, c.origin) << c.name;
    EXPECT_EQ(c.set.keyColumn, 2) << c.name;
    EXPECT_EQ(c.set.flashColumn, 4) << c.name;
    for (size_t i = 0; i < c.columns; ++i) {
      const bool codeNameBlank = i == 1 || i == 2 || i == 3;
      EXPECT_EQ(c.set.columns[i].format, codeNameBlank ? 0x8025u : c.numbers) << c.name << " column " << i;
      const bool sortable = std::count(c.sortable.begin(), c.sortable.end(), static_cast<int>(i)) != 0;
      EXPECT_EQ(c.set.columns[i].sortable != 0, sortable) << c.name << " column " << i;
    }
    for (const ColumnDef& column : c.set.columns) EXPECT_NE(column.header, u"所属市场") << c.name;
  }
}

// --- The board against simbroker -------------------------------------------------

constexpr int kWaitMs = 20000;

class TacticalServedTest : public engine_test::LoopbackFixture {
 protected:
  void SetUp() override {
    LoopbackFixture::SetUp();
    EnableUiThreadChecks(true);
    desk = std::make_unique<TestDesktop>();
    orvtest::UseProgramFonts();
    working = std::make_unique<orvtest::ScopedWorkingFolder>(orvtest::BuildProgramFolder());
    ASSERT_TRUE(working->Ok());
    SetResourceFolder(orvtest::BuildProgramFolder() + "res/");
    for (const auto& [code, market] : kOwn) ASSERT_GE(AddOwnStock(engine, code, market), 0);
    // The sessions the quote view loads at start.
    engine->tradingHours.count = 2;
    engine->tradingHours.entries[0] = {930, 1130, 1300, 1500, 0, 0, 1, 1130, 242};
    engine->tradingHours.entries[1] = {930, 1130, 1300, 1500, 0, 0, 2, 1130, 242};
    ASSERT_TRUE(StartServer());
    UseOwner(&owner);
    Connect();
    ASSERT_TRUE(owner.WaitFor([&] { return owner.readyEvents > 0; }));
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1920, 1080),
                              nullptr, 0));
    app.m_pMainWnd = &main;
    ASSERT_TRUE(mid.Create(nullptr, u"main view", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1920, 1080),
                           &main, 1));
    ASSERT_TRUE(view.Create(nullptr, u"quote view", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1920, 1080),
                            &mid, 2));
    ASSERT_TRUE(MakeBoard());
    desk->RunUntilIdle();
  }
  bool MakeBoard() {
    board = std::make_unique<CTacticalWnd>();
    board->SetEngine(engine);
    return board->CreatePage(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1920, 1080), &view, 3);
  }
  void TearDown() override {
    board.reset();
    if (main.m_hWnd) main.DestroyWindow();
    app.m_pMainWnd = nullptr;
    desk.reset();
    SetResourceFolder("");
    working.reset();
    LoopbackFixture::TearDown();
  }

  // The requests of the terminal's connection, cancels left out.
  std::vector<simbroker::JournalEntry> Requests(int type = 0) {
    std::vector<simbroker::JournalEntry> out;
    for (const simbroker::JournalEntry& e : server->Journal())
      if (e.type != 17 && e.type != 3 && (type == 0 || e.type == type)) out.push_back(e);
    return out;
  }
  size_t Count(int type) { return Requests(type).size(); }
  bool WaitFor(const std::function<bool()>& done) { return desk->RunUntil(done, kWaitMs); }
  // Reload, then every follow-up request of the first replies.
  void LoadBoard() {
    board->Reload();
    ASSERT_TRUE(WaitFor([&] { return Count(40) >= 1 && Count(48) >= 4 && !board->MemberRecords().empty(); }));
    desk->RunUntilIdle();
  }
  std::string CellCode(CStockListWnd* list, int row) {
    WString text;
    COLORREF color = 0;
    UINT format = 0;
    list->GetGrid()->GetCell(row + 1, 2, &text, &color, &format);
    std::string code;
    for (char16_t ch : text)
      if (ch != u' ') code.push_back(static_cast<char>(ch));
    return code;
  }
  // (code, market) of every minute-data request.
  std::vector<std::pair<std::string, int>> MinuteStocks() {
    std::vector<std::pair<std::string, int>> stocks;
    for (const auto& e : Requests(48)) stocks.emplace_back(e.parsed.code, e.parsed.market);
    return stocks;
  }
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = ::SendMessageW(board->m_hWnd, message, wParam, lParam);
    desk->RunUntilIdle();
    return result;
  }

  const std::vector<std::pair<const char*, int>> kOwn = {{"600036", 1}, {"000001", 2}, {"600000", 1}};
  std::unique_ptr<TestDesktop> desk;
  std::unique_ptr<orvtest::ScopedWorkingFolder> working;
  engine_test::LoopbackOwner owner;
  CWinApp app;
  RecordingWnd main;
  RecordingWnd mid;  // the frame's main view
  RecordingWnd view;
  std::unique_ptr<CTacticalWnd> board;
};

TEST_F(TacticalServedTest, FirstReloadAsksInOrderThenFollowsUpOnce) {
  board->Reload();
  ASSERT_TRUE(WaitFor([&] { return Requests().size() >= 4; }));
  const auto first = Requests();
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first[0].type, 32) << "own stocks";
  EXPECT_EQ(first[0].parsed.stocks.size(), kOwn.size());
  EXPECT_EQ(first[1].type, 42) << "block list";
  EXPECT_EQ(first[1].parsed.numbers, (std::vector<int64_t>{1011, 0, 100, 1, 1}));
  EXPECT_EQ(first[2].type, 48) << "index chart";
  EXPECT_EQ(first[2].parsed.code, "1A0001");
  EXPECT_EQ(first[2].parsed.market, 1);
  EXPECT_EQ(first[3].type, 62) << "alerts";
  EXPECT_EQ(first[3].parsed.text, std::string("\x01\x02"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first[static_cast<size_t>(i)].parameter, 1) << "pushing";
  int column = -9, direction = -9;
  board->ListAt(0)->GetGrid()->GetSortState(&column, &direction);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(direction, 1);
  EXPECT_EQ(board->ChartAt(6)->Button(0)->GetCheck(), 1) << "上  证";

  ASSERT_TRUE(WaitFor([&] { return Count(40) >= 1 && Count(48) >= 4 && !board->MemberRecords().empty(); }));
  desk->RunUntilIdle();
  ASSERT_FALSE(board->BlockRecords().empty());
  const QuoteRecord& block = board->BlockRecords()[0];
  const auto members = Requests(40);
  ASSERT_EQ(members.size(), 1u);
  const int64_t id = block.field1015;
  EXPECT_EQ(members[0].parsed.numbers,
            (std::vector<int64_t>{id >> 32, id & 0xFFFFFFFF, 0, 5000, 34, 0}));
  EXPECT_TRUE(board->HasCurrentBlock());
  EXPECT_EQ(board->CurrentBlock(), id);
  board->ListAt(1)->GetGrid()->GetSortState(&column, &direction);
  EXPECT_EQ(column, 6);
  EXPECT_EQ(direction, 1);
  EXPECT_EQ(board->ListAt(1)->GetTitle(), Utf8ToWide(std::string(block.key.name)));
  EXPECT_EQ(board->ListAt(0)->GetGrid()->GetCurRow(), 0);
  // Charts 1-3 for block row 0, member row 0 and own-stock row 0, once each.
  auto asked = MinuteStocks();
  const QuoteRecord& member = board->MemberRecords()[0];
  const StockKey own = board->OwnStockKeys()[0];
  std::vector<std::pair<std::string, int>> expected = {
      {"1A0001", 1},
      {std::string(block.key.code, 6), block.key.market},
      {std::string(member.key.code, 6), member.key.market},
      {std::string(own.code, 6), own.market}};
  EXPECT_EQ(CellCode(board->ListAt(1), 0), expected[2].first);
  EXPECT_EQ(CellCode(board->ListAt(2), 0), expected[3].first);
  // One request per chart (two charts may show the same stock).
  std::sort(asked.begin(), asked.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(asked, expected);
  // Pushes refill without asking again while the handles are live.
  for (int i = 0; i < 3; ++i) server->Tick();
  desk->RunUntil([] { return false; }, 300);
  EXPECT_EQ(Count(40), 1u);
  EXPECT_EQ(Count(48), 4u);
  EXPECT_EQ(Count(42), 1u);
}

// The board goes (the page closed, the terminal ending) while a push's
// callback of it has begun on the connection's thread, held at its start.
// The destructor waits the callback out, so it never runs on a freed board (the
// sanitizer builds catch one that does); the next board loads whole.
TEST_F(TacticalServedTest, DestroyedWhileItsCallbackIsUnderWay) {
  LoadBoard();
  ASSERT_TRUE(DestroyWhileACallbackIsHeld([&] { board.reset(); }));
  ASSERT_TRUE(MakeBoard());
  LoadBoard();
}

// A push's copy for the board waits in its queue when the user chooses
// another block or category: the copy belongs to a request now cancelled
// and is dropped, so the members (blocks) of the earlier choice never come
// back (nor chart 2 on their first member); the new choice's replies fill
// its list afterwards.
TEST_F(TacticalServedTest, ACopyQueuedBeforeAChoiceIsNotShown) {
  LoadBoard();
  const struct Case {
    const char* name;
    int role;  // the request whose copy is queued
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } cases[] = {
      {"another block", CTacticalWnd::kRoleMembers, WM_GRID_SELECT, 802, 1},
      {"another category", CTacticalWnd::kRoleBlocks, WM_MINICHART_BUTTON, 4001, 802},
  };
  for (const Case& c : cases) {
    {
      engine_test::CallbacksHeldAfter held(board->Handle(c.role));
      server->Tick();
      ASSERT_TRUE(held.WaitEnded(engine, board.get())) << c.name;
      ::SendMessageW(board->m_hWnd, c.message, c.wParam, c.lParam);
      desk->RunUntilIdle();
      EXPECT_TRUE(board->MemberRecords().empty()) << c.name;
      if (c.role == CTacticalWnd::kRoleBlocks) {
        EXPECT_TRUE(board->BlockRecords().empty()) << c.name;
      }
    }
    // The new choice's replies fill its list (blocks of another category
    // may have no members).
    ASSERT_TRUE(WaitFor([&] {
      return c.role == CTacticalWnd::kRoleBlocks ? !board->BlockRecords().empty() : !board->MemberRecords().empty();
    })) << c.name;
  }
}

TEST_F(TacticalServedTest, CategoryTabsAskForTheirBlocksAndTheRestFollows) {
  LoadBoard();
  struct Case {
    UINT command;
    int64_t category;
  } cases[] = {{4001, 1010}, {4002, 1016}, {4999, 1016}, {4000, 1011}};
  for (const Case& c : cases) {
    const size_t blocks = Count(42), members = Count(40);
    Send(WM_MINICHART_BUTTON, c.command, 802);
    EXPECT_EQ(board->Category(), c.category) << c.command;
    ASSERT_TRUE(WaitFor([&] { return Count(42) == blocks + 1 && Count(40) == members + 1; })) << c.command;
    EXPECT_EQ(Requests(42).back().parsed.numbers[0], c.category) << c.command;
  }
  // A click on the tab itself reaches the board through the list.
  const size_t blocks = Count(42);
  FooButton* region = board->ListAt(0)->TabButtons()[1].get();
  CRect r;
  region->GetWindowRect(&r);
  board->ListAt(0)->ScreenToClient(&r);
  desk->Click(board->ListAt(0)->m_hWnd, r.left + 4, r.top + 4);
  ASSERT_TRUE(WaitFor([&] { return Count(42) == blocks + 1; }));
  EXPECT_EQ(board->Category(), 1010);
  EXPECT_FALSE(mid.Of(WM_LIST_COMMAND_NOTICE).empty()) << "the list passes the command three levels up";
}

TEST_F(TacticalServedTest, ChartButtonsSwitchModesAndIndices) {
  LoadBoard();
  const std::string member = CellCode(board->ListAt(1), 0);
  // K-line on chart 2: cleared, 100 day bars from the newest.
  Send(WM_MINICHART_BUTTON, 4004, 806);
  ASSERT_TRUE(WaitFor([&] { return Count(49) == 1; }));
  const auto bars = Requests(49).back();
  EXPECT_EQ(bars.parsed.code, member);
  EXPECT_FALSE(board->ChartInMinuteMode(1));
  Send(WM_MINICHART_BUTTON, 4004, 806);
  desk->RunUntil([] { return false; }, 200);
  EXPECT_EQ(Count(49), 1u) << "K  线 again does nothing";
  const size_t minutes = Count(48);
  Send(WM_MINICHART_BUTTON, 4003, 806);
  ASSERT_TRUE(WaitFor([&] { return Count(48) == minutes + 1; }));
  EXPECT_EQ(Requests(48).back().parsed.code, member);
  EXPECT_EQ(Requests(48).back().parsed.numbers.at(0), 0xFFFF) << "the whole day";
  // The index chart.
  struct Case {
    UINT command;
    const char* code;
    int market;
  } cases[] = {{4006, "399001", 2}, {4007, "IFLX00", 7}, {4005, "1A0001", 1}, {4005, "1A0001", 1}, {4100, "1A0001", 1}};
  for (const Case& c : cases) {
    const size_t before = Count(48);
    Send(WM_MINICHART_BUTTON, c.command, 808);
    ASSERT_TRUE(WaitFor([&] { return Count(48) == before + 1; })) << c.command;
    EXPECT_EQ(Requests(48).back().parsed.code, c.code) << c.command;
    EXPECT_EQ(Requests(48).back().parsed.market, c.market) << c.command;
  }
  // Other chart indexes and commands do nothing; K-line mode survives a reload.
  const size_t all = Requests().size();
  Send(WM_MINICHART_BUTTON, 4004, 809);
  Send(WM_MINICHART_BUTTON, 4010, 805);
  desk->RunUntil([] { return false; }, 200);
  EXPECT_EQ(Requests().size(), all);
  Send(WM_MINICHART_BUTTON, 4004, 805);
  ASSERT_TRUE(WaitFor([&] { return Count(49) == 2; }));
  const size_t klines = Count(49);
  board->Reload();
  ASSERT_TRUE(WaitFor([&] { return Count(49) == klines + 1; }));
  EXPECT_FALSE(board->ChartInMinuteMode(0));
  EXPECT_EQ(Requests(49).back().parsed.code, std::string(board->BlockRecords()[0].key.code, 6));
}

TEST_F(TacticalServedTest, OpeningRowsPostsToTheMainWindowAfterCancelling) {
  LoadBoard();
  EXPECT_EQ(Send(WM_GRID_ACTIVATE, 803, static_cast<LPARAM>(-1)), 1) << "a negative row";
  // A member.
  Send(WM_GRID_ACTIVATE, 803, 2);
  auto shows = main.Of(WM_SHOW_STOCK);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].wParam, 0u);
  EXPECT_EQ(std::string(shows[0].key.code), std::string(board->MemberRecords()[2].key.code));
  auto lists = main.Of(WM_SET_STOCK_LIST);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].info.kind, 3);
  EXPECT_EQ(lists[0].info.currentIndex, 2);
  EXPECT_EQ(lists[0].info.count, static_cast<int>(board->MemberRecords().size()));
  EXPECT_EQ(lists[0].keys.size(), board->MemberRecords().size());
  for (int role = CTacticalWnd::kRoleOwnStocks; role <= CTacticalWnd::kRoleAlerts; ++role)
    EXPECT_EQ(board->Handle(role), 0) << "role " << role;
  // An own stock, in displayed order.
  board->Reload();
  ASSERT_TRUE(WaitFor([&] { return !board->OwnStockKeys().empty(); }));
  Send(WM_GRID_ACTIVATE, 800, 1);
  shows = main.Of(WM_SHOW_STOCK);
  lists = main.Of(WM_SET_STOCK_LIST);
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_EQ(std::string(shows[1].key.code), std::string(board->OwnStockKeys()[1].code));
  EXPECT_EQ(lists.back().info.kind, 2);
  EXPECT_EQ(lists.back().info.count, 3);
  EXPECT_EQ(lists.back().keys.size(), 3u);
  // Rows beyond the lists do nothing.
  Send(WM_GRID_ACTIVATE, 800, 3);
  Send(WM_GRID_ACTIVATE, 806, 0);
  Send(WM_GRID_ACTIVATE, 777, 0);
  EXPECT_EQ(main.Of(WM_SHOW_STOCK).size(), 2u);
  // A block: the whole 64-bit member-list id.
  board->Reload();
  ASSERT_TRUE(WaitFor([&] { return !board->BlockRecords().empty(); }));
  Send(WM_GRID_ACTIVATE, 802, 1);
  const auto blocks = main.Of(WM_SHOW_BLOCK_STOCKS);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].wParam, 0u);
  EXPECT_EQ(static_cast<int64_t>(blocks[0].lParam), board->BlockRecords()[1].field1015);
}

TEST_F(TacticalServedTest, SortingReasksOrReordersLocally) {
  LoadBoard();
  const WPARAM blocks = reinterpret_cast<WPARAM>(board->ListAt(0));
  const WPARAM members = reinterpret_cast<WPARAM>(board->ListAt(1));
  const WPARAM own = reinterpret_cast<WPARAM>(board->ListAt(2));
  Send(WM_GRID_SORT, blocks, MAKELONG(6, 0xFFFF));
  // The new block list asks for the members again (their handle was cancelled).
  ASSERT_TRUE(WaitFor([&] { return Count(42) == 2 && Count(40) == 2; }));
  EXPECT_EQ(Requests(42).back().parsed.numbers, (std::vector<int64_t>{1011, 0, 100, 34, 1}));
  auto membersSortedBy = [&](int64_t field) {
    for (const auto& e : Requests(40))
      if (e.parsed.numbers.size() == 6 && e.parsed.numbers[4] == field) return true;
    return false;
  };
  Send(WM_GRID_SORT, members, MAKELONG(4, 1));
  ASSERT_TRUE(WaitFor([&] { return membersSortedBy(8); })) << "现价 sorts by field 8";
  EXPECT_EQ(Requests(40).back().parsed.numbers[5], 0);
  Send(WM_GRID_SORT, members, MAKELONG(2, 1));
  ASSERT_TRUE(WaitFor([&] { return membersSortedBy(0); })) << "代码 gives field 0";
  // Own stocks: locally, no list request (charts may still follow the
  // members' and blocks' replies).
  auto lists = [&] { return Count(32) + Count(40) + Count(42); };
  const size_t all = lists();
  board->ListAt(2)->GetGrid()->SetSortState(6, 1);
  Send(WM_GRID_SORT, own, MAKELONG(6, 1));
  EXPECT_EQ(board->OwnStockKeys().size(), 3u);
  Send(WM_GRID_SORT, own, MAKELONG(2, 1));
  int column = -9, direction = -9;
  board->ListAt(2)->GetGrid()->GetSortState(&column, &direction);
  EXPECT_EQ(direction, 0) << "the arrow goes";
  const auto keys = board->OwnStockKeys();
  ASSERT_EQ(keys.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(std::string(keys[i].code), kOwn[i].first) << "file order";
  EXPECT_EQ(lists(), all);
}

// The wheel moves only the block list's highlight: a pushed update of the
// block list leaves the member box (title, members) and chart 1 with the
// block shown; a click on the highlighted block then shows that block.
TEST_F(TacticalServedTest, TheWheelMovesTheHighlightAndAClickOnItChoosesTheBlock) {
  LoadBoard();
  ASSERT_GE(board->BlockRecords().size(), 4u);
  const QuoteRecord shown = board->BlockRecords()[0];
  CGridCtrl* grid = board->ListAt(0)->GetGrid();
  CRect rc;
  grid->GetClientRect(&rc);
  for (int notch = 0; notch < 3; ++notch) desk->Wheel(grid->m_hWnd, rc.CenterPoint().x, rc.CenterPoint().y, -WHEEL_DELTA);
  desk->RunUntilIdle();
  ASSERT_EQ(grid->GetCurRow(), 3);
  const size_t memberAsks = Count(40), minuteAsks = Count(48);
  {
    engine_test::CallbacksHeldAfter held(board->Handle(CTacticalWnd::kRoleBlocks));
    server->Tick();
    ASSERT_TRUE(held.WaitEnded(engine, board.get()));
    desk->RunUntilIdle();
  }
  EXPECT_EQ(grid->GetCurRow(), 3);
  EXPECT_EQ(board->CurrentBlock(), shown.field1015);
  EXPECT_EQ(board->ListAt(1)->GetTitle(), Utf8ToWide(std::string(shown.key.name)));
  EXPECT_EQ(Count(40), memberAsks);
  EXPECT_EQ(Count(48), minuteAsks);

  // What the board asked for since mark: member lists by id, minute charts by code.
  auto askedSince = [&](size_t mark, int type, const std::string& what) {
    const auto journal = server->Journal();
    for (size_t i = mark; i < journal.size(); ++i) {
      const simbroker::JournalEntry& e = journal[i];
      if (e.type != type) continue;
      if (type == 48 && e.parsed.code == what) return true;
      if (type == 40 && e.parsed.numbers.size() == 6 &&
          std::to_string((e.parsed.numbers[0] << 32) | (e.parsed.numbers[1] & 0xFFFFFFFF)) == what)
        return true;
    }
    return false;
  };
  const QuoteRecord highlighted = board->BlockRecords()[3];
  const std::string id = std::to_string(highlighted.field1015), code(highlighted.key.code, 6);
  size_t mark = server->Journal().size();
  desk->Click(grid->m_hWnd, 40, 26 + (3 - grid->GetTopRow()) * 26 + 13);
  ASSERT_TRUE(WaitFor([&] { return askedSince(mark, 40, id) && askedSince(mark, 48, code); }));
  EXPECT_EQ(board->CurrentBlock(), highlighted.field1015);
  EXPECT_EQ(board->ListAt(1)->GetTitle(), Utf8ToWide(std::string(highlighted.key.name)));
  ASSERT_TRUE(WaitFor([&] { return !board->MemberRecords().empty(); }));
  // A second click on the block now shown asks for nothing again.
  desk->Advance(1000);  // no double click
  mark = server->Journal().size();
  desk->Click(grid->m_hWnd, 40, 26 + (3 - grid->GetTopRow()) * 26 + 13);
  desk->RunUntilIdle();
  EXPECT_FALSE(askedSince(mark, 40, id));
  EXPECT_FALSE(askedSince(mark, 48, code));
  EXPECT_FALSE(board->MemberRecords().empty());
}

TEST_F(TacticalServedTest, AlertListsFilterOwnStocksAndTheBlocksMembers) {
  LoadBoard();
  ASSERT_TRUE(board->HasCurrentBlock());
  // A board configuration naming two member codes for the current block.
  const std::string config = "{\"result\":\"true\",\"boardset\":{\"timestamp\":\"1\",\"board\":[{\"id\":\"" +
                             std::to_string(board->CurrentBlock()) +
                             "\",\"desc\":\"b\",\"name\":\"b\",\"codeRules\":[{\"market\":\"1\",\"type\":\"list\","
                             "\"value\":\"600004,600009\"}]}]}}";
  ASSERT_TRUE(WriteDataFile("res\\boardconfig.json", config.data(), static_cast<int>(config.size())));
  LoadBoardConfig();
  // Alerts for an own stock, two members and a stranger, newest last.
  auto alert = [](const char* code, int market, int kind, int32_t time) {
    AlertRecord a{};
    std::memcpy(a.stock.code, code, 6);
    std::snprintf(a.stock.name, sizeof a.stock.name, "名%s", code);
    a.stock.market = static_cast<uint8_t>(market);
    a.kind = static_cast<uint8_t>(kind);
    a.time = time;
    std::memcpy(a.values, "0123456789abcdef", 16);  // no terminator
    return a;
  };
  std::vector<AlertRecord> alerts;
  for (int i = 0; i < 20; ++i) alerts.push_back(alert("600000", 1, i % 2 ? 2 : 1, 93100 + i));
  alerts.push_back(alert("600004", 1, 0, 93105));
  alerts.push_back(alert("600009", 1, 21, 93106));
  alerts.push_back(alert("600016", 1, 3, 93107));
  alerts.push_back(alert("600000", 2, 3, 93108));  // same code, another market: not an own stock
  board->ShowAlerts(alerts);
  CGridCtrl* ownGrid = board->ListAt(8)->GetGrid();
  const int visible = ownGrid->GetVisibleRowCount();
  ASSERT_GT(visible, 2);
  ASSERT_LT(visible, 20);
  const auto ownKeys = board->AlertKeys(806);
  ASSERT_EQ(ownKeys.size(), static_cast<size_t>(visible)) << "the newest that fit";
  for (const StockKey& k : ownKeys) EXPECT_STREQ(k.code, "600000");
  WString text;
  COLORREF color = 0;
  UINT format = 0;
  ASSERT_TRUE(ownGrid->GetCell(visible, 0, &text, &color, &format));
  EXPECT_EQ(text, u"09:31:19") << "the newest at the bottom";
  EXPECT_EQ(color, 0xFFD155u);
  EXPECT_EQ(format, 0x25u);
  ASSERT_TRUE(ownGrid->GetCell(visible, 3, &text, &color, &format));
  EXPECT_EQ(text, u"高台跳水");
  EXPECT_EQ(color, kAlertKindGreen);
  ASSERT_TRUE(ownGrid->GetCell(visible - 1, 3, &text, &color, &format));
  EXPECT_EQ(color, kAlertKindRed);
  ASSERT_TRUE(ownGrid->GetCell(1, 4, &text, &color, &format));
  EXPECT_EQ(text, u"0123456789abcdef") << "read bounded";
  EXPECT_EQ(color, 0xD1D1D1u);
  // The block's two members: rows 1 and 2, the newest in row 2.
  CGridCtrl* blockGrid = board->ListAt(7)->GetGrid();
  const auto blockKeys = board->AlertKeys(805);
  ASSERT_EQ(blockKeys.size(), 2u);
  ASSERT_TRUE(blockGrid->GetCell(1, 1, &text, &color, &format));
  EXPECT_EQ(text, u"600004");
  ASSERT_TRUE(blockGrid->GetCell(2, 1, &text, &color, &format));
  EXPECT_EQ(text, u"600009");
  ASSERT_TRUE(blockGrid->GetCell(1, 3, &text, &color, &format));
  EXPECT_EQ(text, u"") << "kind 0 has no text";
  ASSERT_TRUE(blockGrid->GetCell(2, 0, &text, &color, &format));
  EXPECT_EQ(text, u"09:31:06");
  // Opening alert row 0 opens the oldest shown; the list goes newest first.
  Send(WM_GRID_ACTIVATE, 805, 0);
  const auto shows = main.Of(WM_SHOW_STOCK);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_STREQ(shows[0].key.code, "600004");
  const auto lists = main.Of(WM_SET_STOCK_LIST);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].info.kind, 16);
  ASSERT_EQ(lists[0].keys.size(), 2u);
  EXPECT_STREQ(lists[0].keys[0].code, "600009");
  // Choosing another block switches the block alerts at once.
  Send(WM_GRID_SELECT, 802, 1);
  EXPECT_EQ(board->CurrentBlock(), board->BlockRecords()[1].field1015);
  EXPECT_TRUE(board->AlertKeys(805).empty());
  EXPECT_EQ(board->ListAt(1)->GetTitle(), Utf8ToWide(std::string(board->BlockRecords()[1].key.name)));
}

TEST_F(TacticalServedTest, InjectedAlertsArriveThroughThePush) {
  LoadBoard();
  ASSERT_TRUE(server->InjectAlert("600036", 1, 16, 101500, "+9.99%"));
  server->Tick();
  ASSERT_TRUE(WaitFor([&] {
    for (const StockKey& k : board->AlertKeys(806))
      if (std::string(k.code) == "600036") return true;
    return false;
  }));
  for (const StockKey& k : board->AlertKeys(806)) {
    bool own = false;
    for (const auto& e : kOwn) own = own || (std::string(k.code) == e.first && k.market == e.second);
    EXPECT_TRUE(own) << k.code;
  }
}

TEST_F(TacticalServedTest, KeysAndPagesAndForeignNotices) {
  LoadBoard();
  for (UINT key : {0x25u, 0x27u, 0x2Eu}) Send(WM_KEYDOWN, key, 1);
  EXPECT_TRUE(main.Of(WM_KEY_COMMAND).empty());
  // A key typed in a list takes the same road.
  ::SendMessageW(board->ListAt(1)->m_hWnd, WM_KEYDOWN, 0x74, 1);
  desk->RunUntilIdle();
  const auto keys = main.Of(WM_KEY_COMMAND);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wParam, 0u);
  EXPECT_EQ(keys[0].lParam, 0x74);
  // The page pair is freed (a leak shows under AddressSanitizer).
  ::SendMessageW(board->ListAt(1)->GetGrid()->m_hWnd, WM_KEYDOWN, 0x22, 1);
  ::PostMessageW(board->m_hWnd, WM_STOCKLIST_PAGE, reinterpret_cast<WPARAM>(board->ListAt(1)),
                 reinterpret_cast<LPARAM>(new StockListPage{0, 3}));
  desk->RunUntilIdle();
  // Unknown list ids, chart indexes and roles change nothing.
  const size_t all = Requests().size();
  Send(WM_GRID_SELECT, 999, 0);
  Send(WM_MINICHART_DBLCLK, 700, 1);
  Send(CTacticalWnd::kRefillMessage, 99, 0);
  EXPECT_EQ(Requests().size(), all);
  EXPECT_TRUE(main.Of(WM_SHOW_STOCK).empty());
}

// Charts 2 and 3 show a member and an own stock: with their list empty a
// double click opens nothing (not the stock shown before) and the board goes
// on updating; once the own list is back chart 3 opens its stock again.
TEST_F(TacticalServedTest, ChartDoubleClicksWithAnEmptyListOpenNothing) {
  LoadBoard();
  for (const auto& [code, market] : kOwn) RemoveOwnStock(engine, code, market);
  board->Reload();
  ASSERT_TRUE(WaitFor([&] { return board->OwnStockKeys().empty() && !board->MemberRecords().empty(); }));
  const size_t shows = main.Of(WM_SHOW_STOCK).size(), lists = main.Of(WM_SET_STOCK_LIST).size();
  Send(WM_MINICHART_DBLCLK, 807, 1);
  EXPECT_EQ(main.Of(WM_SHOW_STOCK).size(), shows) << "chart 3 without own stocks";
  EXPECT_EQ(main.Of(WM_SET_STOCK_LIST).size(), lists);
  EXPECT_NE(board->Handle(CTacticalWnd::kRoleBlocks), 0) << "the board still updates";

  // Another category empties the members' list until its replies come.
  server->HoldReplies({40, 42});
  Send(WM_MINICHART_BUTTON, 4001, 802);
  EXPECT_TRUE(board->MemberRecords().empty());
  Send(WM_MINICHART_DBLCLK, 806, 1);
  EXPECT_EQ(main.Of(WM_SHOW_STOCK).size(), shows) << "chart 2 without members";
  EXPECT_NE(board->Handle(CTacticalWnd::kRoleBlocks), 0) << "the board still updates";
  server->ReleaseReplies();

  // With own stocks again, chart 3 opens the one it shows.
  for (const auto& [code, market] : kOwn) ASSERT_GE(AddOwnStock(engine, code, market), 0);
  board->Reload();
  ASSERT_TRUE(WaitFor([&] {
    return board->OwnStockKeys().size() == kOwn.size() && board->Handle(CTacticalWnd::kRoleChart3) != 0;
  }));
  Send(WM_MINICHART_DBLCLK, 807, 1);
  const auto opened = main.Of(WM_SHOW_STOCK);
  ASSERT_EQ(opened.size(), shows + 1);
  const auto own = board->OwnStockKeys();
  EXPECT_TRUE(std::any_of(own.begin(), own.end(),
                          [&](const StockKey& k) { return std::string(k.code) == opened.back().key.code; }))
      << opened.back().key.code;
}

// Charts 1 and 2 while their lists wait for a new category's blocks or a
// new block's members: a double click asks for, posts and cancels nothing
// (the awaited replies still come); with the rows back it cancels the
// board's requests first and opens the current row's block or the member
// the chart shows, of the new block.
TEST_F(TacticalServedTest, ChartDoubleClicksWaitForTheirListsRows) {
  LoadBoard();
  const auto all = [&] {
    size_t n = 0;
    for (UINT m : {WM_SHOW_STOCK, WM_SET_STOCK_LIST, WM_SHOW_BLOCK_STOCKS}) n += main.Of(m).size();
    return n;
  };
  const auto cancelled = [&] {
    for (int role = CTacticalWnd::kRoleOwnStocks; role <= CTacticalWnd::kRoleAlerts; ++role)
      if (board->Handle(role) != 0) return false;
    return true;
  };
  // (type, code) of the requests the server has taken since the mark.
  const auto askedSince = [&](size_t mark) {
    const auto requests = Requests();
    std::vector<std::pair<int, std::string>> asked;
    for (size_t i = mark; i < requests.size(); ++i) asked.emplace_back(requests[i].type, requests[i].parsed.code);
    return asked;
  };
  const std::vector<QuoteRecord> before = board->MemberRecords();

  // Another block: its members are on their way. The requests of the
  // choice may still be on their way to the server too when the double
  // clicks come.
  server->HoldReplies({40});
  const size_t mark = Requests().size();
  Send(WM_GRID_SELECT, 802, 1);
  const int64_t chosen = board->BlockRecords()[1].field1015;
  const std::string block = board->BlockRecords()[1].key.code;
  EXPECT_TRUE(board->MemberRecords().empty()) << "the previous block's members are gone";
  const int members = board->Handle(CTacticalWnd::kRoleMembers);
  ASSERT_NE(members, 0);
  Send(WM_MINICHART_DBLCLK, 806, 1);
  Send(WM_MINICHART_DBLCLK, 806, 2);
  EXPECT_EQ(all(), 0u) << "nothing opened";
  EXPECT_EQ(board->Handle(CTacticalWnd::kRoleMembers), members) << "the new members are still awaited";
  // Another own stock: chart 3 asks for it on the same connection, after
  // whatever the double clicks asked for. Once the server has taken that
  // request it has taken every one before it.
  const std::pair<int, std::string> ownChart{48, board->OwnStockKeys()[1].code};
  Send(WM_GRID_SELECT, 800, 1);
  ASSERT_TRUE(WaitFor([&] {
    const auto asked = askedSince(mark);
    return std::find(asked.begin(), asked.end(), ownChart) != asked.end();
  })) << "chart 3 did not ask for " << ownChart.second;
  EXPECT_EQ(askedSince(mark), (std::vector<std::pair<int, std::string>>{{40, ""}, {48, block}, ownChart}))
      << "the members and chart 1 of the block chosen, then chart 3's own stock: the double clicks asked for nothing";
  server->ReleaseReplies();
  ASSERT_TRUE(WaitFor([&] {
    return !board->MemberRecords().empty() && board->Handle(CTacticalWnd::kRoleChart2) != 0;
  }));
  ASSERT_NE(std::string(board->MemberRecords()[0].key.code), std::string(before[0].key.code))
      << "the fixture's blocks differ";
  Send(WM_MINICHART_DBLCLK, 806, 2);
  EXPECT_TRUE(cancelled());
  auto shows = main.Of(WM_SHOW_STOCK);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].wParam, 2u);
  EXPECT_EQ(std::string(shows[0].key.code), std::string(board->MemberRecords()[0].key.code)) << "the new block's";
  auto lists = main.Of(WM_SET_STOCK_LIST);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].info.currentIndex, 0);
  EXPECT_EQ(lists[0].info.count, static_cast<int>(board->MemberRecords().size()));

  // Another category: the block list is on its way.
  LoadBoard();
  const size_t opened = all();
  server->HoldReplies({42});
  Send(WM_MINICHART_BUTTON, 4001, 802);
  ASSERT_TRUE(board->BlockRecords().empty());
  const int blocks = board->Handle(CTacticalWnd::kRoleBlocks);
  ASSERT_NE(blocks, 0);
  Send(WM_MINICHART_DBLCLK, 805, 1);
  Send(WM_MINICHART_DBLCLK, 806, 1);
  EXPECT_EQ(all(), opened) << "nothing opened";
  EXPECT_EQ(board->Handle(CTacticalWnd::kRoleBlocks), blocks) << "the new blocks are still awaited";
  EXPECT_NE(board->Handle(CTacticalWnd::kRoleOwnStocks), 0);
  server->ReleaseReplies();
  ASSERT_TRUE(WaitFor([&] { return !board->BlockRecords().empty(); }));
  Send(WM_MINICHART_DBLCLK, 805, 1);
  EXPECT_TRUE(cancelled());
  const auto shown = main.Of(WM_SHOW_BLOCK_STOCKS);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(static_cast<int64_t>(shown[0].lParam), board->BlockRecords()[0].field1015);
  EXPECT_NE(static_cast<int64_t>(shown[0].lParam), chosen) << "a block of the new category";
}

TEST_F(TacticalServedTest, IndexChartDoubleClickBrowsesTheFuturesTable) {
  LoadBoard();
  Send(WM_MINICHART_BUTTON, 4007, 808);
  Send(WM_MINICHART_DBLCLK, 808, 1);
  auto shows = main.Of(WM_SHOW_STOCK);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].wParam, 1u);
  EXPECT_STREQ(shows[0].key.code, "IFLX00");
  // To the quote view: the empty list at once, the table with its reply.
  ASSERT_TRUE(WaitFor([&] { return view.Of(WM_SET_STOCK_LIST).size() == 2; }));
  EXPECT_TRUE(main.Of(WM_SET_STOCK_LIST).empty());
  auto lists = view.Of(WM_SET_STOCK_LIST);
  EXPECT_EQ(lists[0].info.kind, 5);
  EXPECT_EQ(lists[0].info.count, 0);
  EXPECT_TRUE(lists[0].keys.empty());
  EXPECT_EQ(Count(46), 1u) << "one '.' request";
  EXPECT_EQ(lists[1].info.kind, 5);
  EXPECT_EQ(lists[1].info.count, static_cast<int>(lists[1].keys.size()));
  EXPECT_EQ(board->Handle(CTacticalWnd::kRoleFutures), 0) << "cancelled after its reply";
}

// The charts' title buttons and chart texts at the sizes the board gives
// them: the index chart's three tabs share its 256 pixels, each caption drawn
// whole inside its button and 4 pixels or more from the next; the charts'
// title and axis labels (in a third of a 600-pixel board only 160 pixels
// high) inside the chart and apart.
TEST_F(TacticalServedTest, ChartTitlesAndTextsWholeAtTheBoardsSizes) {
  LoadBoard();
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<CriticalSection> hold(board->ChartAt(6)->DataLock());
    return board->ChartAt(6)->GetMinuteChart()->Data != nullptr;
  }));
  const SIZE sizes[] = {{1920, 1080}, {1280, 720}, {1024, 600}};
  for (const SIZE& size : sizes) {
    board->MoveWindow(0, 0, size.cx, size.cy);
    desk->RunUntilIdle();
    for (int position = 3; position <= 6; ++position) {
      SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy) + ", chart " + std::to_string(position));
      CMiniMinKLineWnd* chart = board->ChartAt(position);
      CRect client;
      chart->GetClientRect(&client);
      if (position == 6) {
        EXPECT_EQ(client.Width(), CTacticalWnd::kRightColumn);
      }
      DrawnTextLog log;
      chart->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      desk->RunUntilIdle();
      std::vector<DrawnText> strip, all;
      for (DrawnText t : log.InWindow(chart->m_hWnd)) {
        t.cell.left = std::max<LONG>(t.cell.left, 0);
        t.cell.right = std::min<LONG>(t.cell.right, client.right);
        t.cell.bottom = std::min<LONG>(t.cell.bottom, client.bottom);
        (t.cell.top < chart->GetTitleHeight() ? strip : all).push_back(t);
      }
      ASSERT_EQ(strip.size(), static_cast<size_t>(chart->ButtonCount())) << "every tab drew its caption";
      if (position == 6) {
        EXPECT_EQ(strip.back().text, u"股指当月");
      }
      for (const std::string& fault : text_faults::Faults(strip, true)) ADD_FAILURE() << fault;
      EXPECT_GE(all.size(), 2u) << "the chart drew its texts";
      std::vector<DrawnText> both = strip;
      both.insert(both.end(), all.begin(), all.end());
      for (const std::string& fault : text_faults::Faults(both, false)) ADD_FAILURE() << fault;
      for (int b = 0; b < chart->ButtonCount(); ++b) {
        CRect button;
        chart->Button(b)->GetWindowRect(&button);
        chart->ScreenToClient(&button);
        EXPECT_LE(button.right, client.right - 1) << "button " << b << " inside the frame";
      }
    }
  }
  board->MoveWindow(0, 0, 1920, 1080);
  desk->RunUntilIdle();
  const QImage shot = desk->Snapshot(board->ChartAt(6)->m_hWnd);
  EXPECT_TRUE(shot.save(QString::fromStdString(std::string(ORV_TEST_OUTPUT_DIR) + "/tactical_index_chart.png")));
}

TEST_F(TacticalServedTest, SnapshotAt1920x1080) {
  LoadBoard();
  server->InjectAlert("600000", 1, 1, 93512, "+3.1%");
  server->InjectAlert("000001", 2, 2, 93620, "-2.4%");
  server->Tick();
  WaitFor([&] { return !board->AlertKeys(806).empty(); });
  desk->RunUntil([] { return false; }, 800);
  const QImage shot = desk->Snapshot(board->m_hWnd);
  EXPECT_TRUE(shot.save(QString::fromStdString(std::string(ORV_TEST_OUTPUT_DIR) + "/tactical_board_snapshot.png")));
  EXPECT_EQ(shot.width(), 1920);
  // The board as the pages of 1280x720 and 1024x768 screens give it.
  for (const SIZE size : {SIZE{1280, 629}, SIZE{1024, 652}}) {
    board->MoveWindow(0, 0, size.cx, size.cy);
    desk->RunUntilIdle();
    const QImage smaller = desk->Snapshot(board->m_hWnd);
    const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/monitor_snapshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(smaller.save(QString::fromStdString(folder + "/tactical_board_" + std::to_string(size.cx) + ".png")));
  }
}

}  // namespace

}  // namespace tactical_wnd_test
