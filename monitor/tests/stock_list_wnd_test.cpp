// The stock list window on the test desktop: layout read back from its
// children, pixels from snapshots, and notices recorded by its parent and by
// the application's main window three levels up.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/tests/resource_fixture.h"
#include "monitor/stock_list_wnd.h"
#include "monitor/tests/tactical_test_support.h"
#include "platform/window/win_desktop.h"

namespace stock_list_wnd_test {

using namespace tactical_test;

namespace {

constexpr int kW = 600;
constexpr int kH = 300;

class StockListWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_unique<TestDesktop>();
    orvtest::UseProgramFonts();
    SetResourceFolder(orvtest::BuildProgramFolder() + "res/");
    ASSERT_FALSE(pictures.Path().empty());
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 900, 500),
                              nullptr, 0));
    ASSERT_TRUE(mid.Create(nullptr, u"view", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 900, 500), &main, 1));
    ASSERT_TRUE(
        parent.Create(nullptr, u"board", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 900, 500), &mid, 2));
    list = std::make_unique<CStockListWnd>();
  }
  void TearDown() override {
    list.reset();
    if (main.m_hWnd) main.DestroyWindow();
    desk.reset();
    SetResourceFolder("");
  }
  // A flat probe picture of w x h in the temporary folder.
  std::u16string Picture(const std::string& name, int w, int h) {
    const std::string path = pictures.Path() + name;
    EXPECT_TRUE(orvtest::WriteProbePicture(path, orvtest::Probe(w, h)));
    return std::u16string(path.begin(), path.end());
  }
  void Create(int listId = 802) {
    list->SetListId(listId, 147);
    ASSERT_TRUE(list->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kW, kH), &parent, 9));
    desk->RunUntilIdle();
  }
  void Resize() {
    list->MoveWindow(CRect(0, 0, kW, kH + 1));
    list->MoveWindow(CRect(0, 0, kW, kH));
    desk->RunUntilIdle();
  }
  CRect InList(CWnd* child) {
    CRect r;
    child->GetWindowRect(&r);
    list->ScreenToClient(&r);
    return r;
  }
  QImage Shot() {
    list->Invalidate(FALSE);
    desk->RunUntilIdle();
    return desk->Snapshot(list->m_hWnd);
  }

  std::unique_ptr<TestDesktop> desk;
  orvtest::TempFolder pictures;
  RecordingWnd main;
  CWnd mid;
  RecordingWnd parent;
  std::unique_ptr<CStockListWnd> list;
};

// --- Layout -------------------------------------------------------------------

TEST_F(StockListWndTest, TitleButtonsSitRightAndTabsLeft) {
  list->SetLayoutMargin(4);
  Create();
  const std::u16string p60 = Picture("b60.png", 60, 22), p40 = Picture("b40.png", 40, 20);
  const std::u16string t50 = Picture("t50.png", 50, 24), t70 = Picture("t70.png", 70, 24);
  list->AddTitleButton(p60.c_str(), p60.c_str(), u"分  时", 4003, TRUE, 0xFFFFFF);
  list->AddTitleButton(p40.c_str(), p40.c_str(), u"K  线", 4004, FALSE, 0xFFFFFF);
  list->AddTabButton(t50.c_str(), t50.c_str(), u"行业板块", 4000, TRUE, 0xFFFFFF);
  list->AddTabButton(t70.c_str(), t70.c_str(), u"地区板块", 4001, FALSE, 0xFFFFFF);
  list->AddTabButton(t50.c_str(), t50.c_str(), u"概念板块", 4002, FALSE, 0xFFFFFF);
  Resize();
  struct Case {
    const char* name;
    CWnd* child;
    CRect expected;
  } cases[] = {
      // Right-hand: from w - 10 leftwards, each picture width + 3, the first
      // button's picture height above the title's bottom, then the gap.
      {"title button 1", list->TitleButtons()[0].get(), CRect(kW - 73, 7, kW - 10, 29)},
      {"title button 2", list->TitleButtons()[1].get(), CRect(kW - 77 - 43, 7, kW - 77, 29)},
      // Tabs: from x 1 rightwards, from y 1 to title height - 1.
      {"tab 1", list->TabButtons()[0].get(), CRect(1, 1, 54, 27)},
      {"tab 2", list->TabButtons()[1].get(), CRect(58, 1, 131, 27)},
      {"tab 3", list->TabButtons()[2].get(), CRect(135, 1, 188, 27)},
      {"grid", list->GetGrid(), CRect(1, 29, kW - 1, kH - 17)},
      {"bar", list->GetScrollBar(), CRect(1, kH - 17, kW - 1, kH - 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(InList(c.child), c.expected) << c.name;
  EXPECT_EQ(list->ShowTabButtons(FALSE), 3);
  EXPECT_FALSE(list->TabButtons()[1]->IsWindowVisible());
}

TEST_F(StockListWndTest, HidingTheBarGivesItsRowToTheGridAtTheNextSize) {
  list->SetTitleHeight(20);
  Create();
  EXPECT_EQ(InList(list->GetGrid()), CRect(1, 21, kW - 1, kH - 17));
  list->ShowScrollBar(FALSE);
  EXPECT_EQ(InList(list->GetGrid()), CRect(1, 21, kW - 1, kH - 17)) << "only the next size message moves it";
  Resize();
  EXPECT_EQ(InList(list->GetGrid()), CRect(1, 21, kW - 1, kH - 1));
  EXPECT_TRUE(::IsWindow(list->GetScrollBar()->m_hWnd)) << "hidden, not destroyed";
  EXPECT_FALSE(list->GetScrollBar()->IsWindowVisible());
  EXPECT_TRUE(list->TitleButtons().empty());
}

// --- Painting -----------------------------------------------------------------

TEST_F(StockListWndTest, BorderBackgroundAndPlainStripWhateverTheTitleHeight) {
  list->SetTitleHeight(20);
  list->SetBorderColor(0x646464);
  list->SetTitleBackColor(0x102030);
  list->SetTitleColors(RGB(255, 255, 255), 0x2C2C2C);
  Create();
  list->GetGrid()->ShowWindow(SW_HIDE);  // uncovers what the list itself paints
  list->GetScrollBar()->ShowWindow(SW_HIDE);
  const QImage shot = Shot();
  EXPECT_EQ(Rgb(shot, 0, 0), 0x646464u);
  EXPECT_EQ(Rgb(shot, kW - 1, 150), 0x646464u);
  EXPECT_EQ(Rgb(shot, 300, kH - 1), 0x646464u);
  EXPECT_EQ(Rgb(shot, 300, 1), 0x102030u) << "the strip starts at y 2";
  EXPECT_EQ(Rgb(shot, 300, 2), 0x2C2C2Cu);
  EXPECT_EQ(Rgb(shot, 300, 25), 0x2C2C2Cu) << "28 pixels high although the title is 20";
  EXPECT_EQ(Rgb(shot, 300, 29), 0x2C2C2Cu);
  EXPECT_EQ(Rgb(shot, 300, 30), 0x102030u);
  EXPECT_EQ(Rgb(shot, 300, 200), 0x102030u);
}

TEST_F(StockListWndTest, TitlePictureIsStretchedOverTheTitleAndTextStartsAt21) {
  const std::u16string picture = Picture("title.png", 10, 10);
  ASSERT_TRUE(list->LoadTitleImage(picture.c_str()));
  list->SetTitle(u"板块异动");
  Create();
  const uint32_t probe = RgbOf(orvtest::ProbeCellColor(0));
  QImage shot = Shot();
  // Away from the probe's corner markers, over the whole title height.
  for (int y : {1, 14, 28}) EXPECT_TRUE(Near(Rgb(shot, 300, y), probe, 4)) << "y " << y;
  EXPECT_FALSE(Near(Rgb(shot, 300, 29), probe, 4)) << "the grid starts below the title";
  EXPECT_EQ(Rgb(shot, 0, 10), 0xD4BFB6u) << "the default border";
  EXPECT_GT(CountNear(shot, 0xFFFFFF, 21, 1, 120, 29), 10) << "the title text";
  EXPECT_EQ(CountNear(shot, 0xFFFFFF, 1, 1, 21, 29), 0) << "nothing left of x 21";
}

// --- Notifications -----------------------------------------------------------

TEST_F(StockListWndTest, GridNotificationsReachTheParentAsTheTableSays) {
  Create(803);
  const WPARAM self = reinterpret_cast<WPARAM>(list.get());
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
    UINT arrives;  // 0: nothing reaches the parent
    WPARAM wantW;
    LPARAM wantL;
  } cases[] = {
      {"activate row 3", WM_GRID_ACTIVATE, 0, 3, 0, WM_GRID_ACTIVATE, 803, 3},
      {"select row 0", WM_GRID_SELECT, 0, 0, 0, WM_GRID_SELECT, 803, 0},
      {"activate row -1", WM_GRID_ACTIVATE, 0, -1, 1, 0, 0, 0},
      {"select row -2", WM_GRID_SELECT, 0, -2, 1, 0, 0, 0},
      {"sort ascending", WM_GRID_SORT, 6, 1, 1, WM_GRID_SORT, self, MAKELONG(6, 1)},
      {"sort descending", WM_GRID_SORT, 19, static_cast<LPARAM>(-1), 1, WM_GRID_SORT, self, 0xFFFF0013},
      {"page back", WM_GRID_PAGE, static_cast<WPARAM>(-1), 7, 0, WM_STOCKLIST_PAGE, self, 0},
      {"page on", WM_GRID_PAGE, 0, 12, 0, WM_STOCKLIST_PAGE, self, 0},
  };
  for (const Case& c : cases) {
    parent.log.clear();
    EXPECT_EQ(::SendMessageW(list->m_hWnd, c.message, c.wParam, c.lParam), c.answer) << c.name;
    EXPECT_TRUE(parent.log.empty()) << c.name << ": posted, not sent";
    desk->RunUntilIdle();
    if (!c.arrives) {
      EXPECT_TRUE(parent.log.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(parent.log.size(), 1u) << c.name;
    const Notice& n = parent.log[0];
    EXPECT_EQ(n.message, c.arrives) << c.name;
    EXPECT_EQ(n.wParam, c.wantW) << c.name;
    if (c.arrives == WM_STOCKLIST_PAGE) {
      EXPECT_EQ(n.page.direction, static_cast<int>(c.wParam)) << c.name;
      EXPECT_EQ(n.page.row, static_cast<int>(c.lParam)) << c.name;
    } else {
      EXPECT_EQ(static_cast<uint32_t>(n.lParam), static_cast<uint32_t>(c.wantL)) << c.name;
    }
  }
}

TEST_F(StockListWndTest, KeysArePostedToTheParent) {
  Create();
  ::SendMessageW(list->m_hWnd, WM_KEYDOWN, 0x74, 2);
  desk->RunUntilIdle();
  const auto keys = parent.Of(WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(0x74));
  EXPECT_EQ(keys[0].lParam, 2);
}

TEST_F(StockListWndTest, TabClicksFormOneGroupAndNotifyOnlyWithDistinctPictures) {
  Create(802);
  const std::u16string hot = Picture("hot.png", 60, 24), normal = Picture("normal.png", 60, 24);
  list->AddTabButton(hot.c_str(), normal.c_str(), u"行业板块", 4000, TRUE, 0xFFFFFF);
  list->AddTabButton(hot.c_str(), normal.c_str(), u"地区板块", 4001, FALSE, 0xFFFFFF);
  Resize();
  EXPECT_EQ(FooButton::GroupMembers(u"802").size(), 2u);
  const CRect second = InList(list->TabButtons()[1].get());
  desk->Click(list->m_hWnd, second.left + 5, second.top + 5);
  desk->RunUntilIdle();
  EXPECT_EQ(list->TabButtons()[1]->GetCheck(), 1);
  EXPECT_EQ(list->TabButtons()[0]->GetCheck(), 0) << "one radio group named by the list id";
  const auto button = parent.Of(WM_MINICHART_BUTTON);
  ASSERT_EQ(button.size(), 1u);
  EXPECT_EQ(button[0].wParam, 4001u);
  EXPECT_EQ(button[0].lParam, 802);
  const auto notice = main.Of(WM_LIST_COMMAND_NOTICE);
  ASSERT_EQ(notice.size(), 1u) << "to the parent's parent's parent";
  EXPECT_EQ(LOWORD(notice[0].wParam), 4001u);
  EXPECT_EQ(notice[0].lParam, 0);
}

TEST_F(StockListWndTest, SamePicturesAndRightHandButtonsReachOnlyTheMainWindow) {
  Create(805);
  const std::u16string same = Picture("same.png", 60, 22);
  list->AddTitleButton(same.c_str(), same.c_str(), u"分  时", 4003, TRUE, 0xFFFFFF);
  list->AddTitleButton(same.c_str(), same.c_str(), u"K  线", 4004, FALSE, 0xFFFFFF);
  list->AddTabButton(same.c_str(), same.c_str(), u"tab", 4010, FALSE, 0xFFFFFF);
  Resize();
  EXPECT_EQ(list->GetCheckedButton(), 0);
  const CRect kline = InList(list->TitleButtons()[1].get());
  desk->Click(list->m_hWnd, kline.left + 5, kline.top + 5);
  desk->RunUntilIdle();
  EXPECT_EQ(list->GetCheckedButton(), 1);
  const CRect tab = InList(list->TabButtons()[0].get());
  desk->Click(list->m_hWnd, tab.left + 5, tab.top + 5);
  desk->RunUntilIdle();
  EXPECT_EQ(list->GetCheckedButton(), -1) << "tabs and title buttons share the list's group";
  EXPECT_TRUE(parent.Of(WM_MINICHART_BUTTON).empty());
  EXPECT_EQ(main.Of(WM_LIST_COMMAND_NOTICE).size(), 2u);
}

// --- Clearing and scrolling ------------------------------------------------------

TEST_F(StockListWndTest, ClearListLeavesTheHeaderRowAndAnEmptyBar) {
  Create();
  CGridCtrl* grid = list->GetGrid();
  grid->SetRowCount(5);
  grid->SetColumnCount(10);
  list->SetHeaderCell(6, u"涨幅%", 80, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, 1);
  WString text;
  COLORREF color = 0;
  UINT format = 0;
  ASSERT_TRUE(grid->GetCell(0, 6, &text, &color, &format));
  EXPECT_EQ(text, u"涨幅%");
  EXPECT_EQ(color, RGB(255, 255, 255));
  EXPECT_EQ(grid->GetColumnWidth(6), 80);
  EXPECT_EQ(grid->GetColumnSortable(6), 1);
  SCROLLINFO range{sizeof(SCROLLINFO), SIF_ALL, 0, 5, 1, 3, 0};
  list->GetScrollBar()->SetScrollInfo(&range, FALSE);
  ::SendMessageW(list->m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0),
                 reinterpret_cast<LPARAM>(list->GetScrollBar()->m_hWnd));
  ASSERT_EQ(list->GetHScrollPos(), 4);
  list->ClearList();
  EXPECT_EQ(grid->GetRowCount(), 1);
  EXPECT_EQ(grid->GetColumnCount(), 0);
  EXPECT_EQ(grid->GetHScrollPos(), 0);
  EXPECT_EQ(list->GetHScrollPos(), 0);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, -9, -9, 9, -9, 0};
  list->GetScrollBar()->GetScrollInfo(&si);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 0);
  EXPECT_EQ(si.nPage, 0u);
  EXPECT_EQ(si.nPos, 0);
}

TEST_F(StockListWndTest, HorizontalScrollingClampsAtBothEnds) {
  Create();
  HWND bar = list->GetScrollBar()->m_hWnd;
  auto scroll = [&](int code, int pos = 0) {
    ::SendMessageW(list->m_hWnd, WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar));
    return list->GetHScrollPos();
  };
  EXPECT_EQ(scroll(SB_LINERIGHT), 0) << "an empty range keeps 0";
  SCROLLINFO range{sizeof(SCROLLINFO), SIF_ALL, 0, 5, 1, 0, 0};
  list->GetScrollBar()->SetScrollInfo(&range, FALSE);
  struct Step {
    int code, pos, expected;
  } steps[] = {
      {SB_LINELEFT, 0, 0}, {SB_PAGELEFT, 0, 0}, {SB_LINERIGHT, 0, 1}, {SB_PAGERIGHT, 0, 2},
      {SB_RIGHT, 0, 5},    {SB_LINERIGHT, 0, 5}, {SB_THUMBTRACK, 3, 3}, {SB_THUMBPOSITION, 1, 3},
      {SB_ENDSCROLL, 0, 3}, {SB_THUMBTRACK, 9, 5}, {SB_LEFT, 0, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(scroll(s.code, s.pos), s.expected) << "code " << s.code;
    EXPECT_EQ(list->GetGrid()->GetHScrollPos(), s.expected) << "code " << s.code;
    EXPECT_EQ(list->GetScrollBar()->GetScrollPos(), s.expected) << "code " << s.code;
  }
}

TEST_F(StockListWndTest, SnapshotWithTabButtons) {
  list->SetBorderColor(0x646464);
  list->SetTitleBackColor(0x646464);
  Create(802);
  const std::string res = orvtest::BuildProgramFolder() + "res/";
  const std::u16string sel = std::u16string(res.begin(), res.end()) + u"quote_table_item_sel_bg.png";
  const std::u16string item = std::u16string(res.begin(), res.end()) + u"quote_table_item_bg.png";
  list->LoadTitleImage((std::u16string(res.begin(), res.end()) + u"Tactical_title_bg.png").c_str());
  list->AddTabButton(sel.c_str(), item.c_str(), u"行业板块", 4000, TRUE, 0xFFFFFF);
  list->AddTabButton(sel.c_str(), item.c_str(), u"地区板块", 4001, FALSE, 0xFFFFFF);
  list->AddTabButton(sel.c_str(), item.c_str(), u"概念板块", 4002, FALSE, 0xFFFFFF);
  CGridCtrl* grid = list->GetGrid();
  grid->SetRowCount(4);
  grid->SetColumnCount(6);
  const WCHAR* heads[] = {u"序号", u"", u"代码", u"名称", u"现价", u"涨幅%"};
  for (int c = 0; c < 6; ++c) list->SetHeaderCell(c, heads[c], c == 1 ? 20 : 80, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0);
  for (int r = 1; r < 4; ++r) {
    list->SetCell(r, 0, std::u16string(1, static_cast<char16_t>(u'0' + r)).c_str(), RGB(242, 242, 242),
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    list->SetCell(r, 3, u"银行", RGB(255, 253, 51), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  Resize();
  const QImage shot = Shot();
  EXPECT_TRUE(shot.save(QString::fromStdString(std::string(ORV_TEST_OUTPUT_DIR) + "/stock_list_wnd_snapshot.png")));
  EXPECT_GT(CountNear(shot, 0xFFFFFF, 1, 1, 200, 28), 10) << "tab captions";
}

}  // namespace

}  // namespace stock_list_wnd_test
