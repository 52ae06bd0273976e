// The star map view on the test desktop: its axis buttons and factor menus,
// the cross-hair and tip driven by synthetic mouse input, the areas each
// paint redraws, and a worker handing it lists while the mouse moves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "monitor/stars_view.h"
#include "monitor/tests/monitor_test_support.h"
#include "platform/window/win_desktop.h"

namespace stars_view_test {

using namespace monitor_test;

namespace {

struct Notice {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class RecordingParent : public CWnd {
 public:
  std::vector<Notice> log;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_STARS_FACTOR_MENU || msg == WM_KEYDOWN) log.push_back({msg, w, l});
    return CWnd::WindowProc(msg, w, l);
  }
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(40, 40, 40));
  }
};

// Records, for every paint, which client pixels the paint could touch.
class RecordingStars : public CStarsView {
 public:
  std::vector<std::vector<bool>> paints;
  bool record = false;

  void DrawView(CDC* dc) override {
    if (record) {
      CRect rc;
      GetClientRect(&rc);
      std::vector<bool> mask(static_cast<size_t>(rc.Width() * rc.Height()));
      for (int y = 0; y < rc.Height(); ++y)
        for (int x = 0; x < rc.Width(); ++x) mask[static_cast<size_t>(y * rc.Width() + x)] = PtVisible(dc->m_hDC, x, y);
      paints.push_back(std::move(mask));
    }
    CStarsView::DrawView(dc);
  }
};

// Three stocks placed by the default factors (X price-earnings ratio, Y
// volume) at the plot's bottom-left corner, its top-right corner and its
// centre; the view is 566 x 400 (plot 400 x 362 at (76, 16)).
constexpr int kWidth = 566;
constexpr int kHeight = 400;
constexpr POINT kCentreStar{276, 197};
constexpr POINT kEmpty{150, 100};

HandList ThreeStocks() {
  HandList list(3);
  const int64_t pe[] = {0, 1000000, 500000};
  const int64_t volume[] = {0, 100000, 50000};
  for (int i = 0; i < 3; ++i) {
    list[i].peRatio = static_cast<int32_t>(pe[i]);
    list[i].totalVolume = volume[i];
    list[i].lastPrice = i == 2 ? 10.5f : 10.0f;
  }
  return list;
}

class StarsViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previousFolder = cwd;
    ASSERT_EQ(chdir(ORV_BINARY_DIR), 0);  // "res\factor.png" is read from the program folder
    desk = std::make_unique<TestDesktop>();
    UseProgramFonts();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, CRect(100, 50, 100 + kWidth, 50 + kHeight),
                                nullptr, 0));
    view = std::make_unique<RecordingStars>();
    ASSERT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &parent, 9));
    desk->RunUntilIdle();
  }
  void TearDown() override {
    view.reset();
    if (parent.m_hWnd) parent.DestroyWindow();
    desk.reset();
    ASSERT_EQ(chdir(previousFolder.c_str()), 0);
  }
  void Load(HandList& list) {
    view->SetStocks(list.records.data(), static_cast<int>(list.records.size()));
    desk->RunUntilIdle();
  }
  bool TipShown() { return view->TipWindow()->IsWindowVisible(); }
  CRect ClientRectOf(CWnd* child) {
    CRect rc;
    child->GetWindowRect(&rc);
    view->ScreenToClient(&rc);
    return rc;
  }
  // Opens the menu of a button, notes where it opened, closes it with Esc.
  CRect OpenMenu(int command, int full) {
    CRect at;
    desk->Until([] { return FindWindowW(WC_POPUPMENU, nullptr) != nullptr; });
    desk->Then([&] { ::GetWindowRect(FindWindowW(WC_POPUPMENU, nullptr), &at); });
    desk->Then([&] { desk->Key(VK_ESCAPE); });
    view->ShowFactorMenu(command, full);
    desk->RunUntilIdle();
    return at;
  }
  std::vector<std::pair<UINT, std::u16string>> MenuItems() {
    std::vector<std::pair<UINT, std::u16string>> items;
    CMenuEx* menu = view->FactorMenu();
    for (UINT i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
      const UINT id = ::GetMenuItemID(menu->GetSafeHmenu(), static_cast<int>(i));
      tagMENUITEM* record = menu->FindItem(id);
      items.push_back({id, record ? std::u16string(record->text) : u"?"});
    }
    return items;
  }
  bool Checked(UINT id) {
    return (::GetMenuState(view->FactorMenu()->GetSafeHmenu(), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
  }
  std::u16string Caption(UINT id) {
    WCHAR text[64] = {};
    ::GetWindowTextW(view->AxisButton(id)->m_hWnd, text, 64);
    return text;
  }

  std::string previousFolder;
  std::unique_ptr<TestDesktop> desk;
  RecordingParent parent;
  std::unique_ptr<RecordingStars> view;
};

TEST_F(StarsViewFixture, ButtonsSitAtTheCornersWithTheFactorLabels) {
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"first size", kWidth, kHeight}, {"resized", 701, 333}};
  for (const Case& c : cases) {
    view->MoveWindow(0, 0, c.width, c.height);
    desk->RunUntilIdle();
    EXPECT_EQ(ClientRectOf(view->AxisButton(IDC_STARS_Y_BUTTON)), CRect(12, 0, 70, 16)) << c.name;
    EXPECT_EQ(ClientRectOf(view->AxisButton(IDC_STARS_X_BUTTON)),
              CRect(c.width - 90, c.height - 14, c.width - 32, c.height + 2))
        << c.name;
    // The tip window follows the map's tip rectangle and stays hidden.
    EXPECT_EQ(ClientRectOf(view->TipWindow()), CRect(c.width - 90, 16, c.width, 220)) << c.name;
    EXPECT_FALSE(TipShown()) << c.name;
  }
  EXPECT_EQ(Caption(IDC_STARS_Y_BUTTON), u"成交量▼");
  EXPECT_EQ(Caption(IDC_STARS_X_BUTTON), u"市盈率▼");
  EXPECT_EQ(std::u16string(CStarsView::FactorLabel(6)), u"");
  EXPECT_EQ(std::u16string(CStarsView::FactorLabel(-1)), u"");
}

TEST_F(StarsViewFixture, AxisButtonAsksTheParentForTheMenu) {
  CRect y = ClientRectOf(view->AxisButton(IDC_STARS_Y_BUTTON));
  desk->Click(view->m_hWnd, y.left + 10, y.top + 8);
  CRect x = ClientRectOf(view->AxisButton(IDC_STARS_X_BUTTON));
  desk->Click(view->m_hWnd, x.left + 10, x.top + 8);
  ASSERT_EQ(parent.log.size(), 2u);
  EXPECT_EQ(parent.log[0].message, WM_STARS_FACTOR_MENU);
  EXPECT_EQ(parent.log[0].wParam, 307u);
  EXPECT_EQ(parent.log[0].lParam, 0);
  EXPECT_EQ(parent.log[1].wParam, 308u);
}

TEST_F(StarsViewFixture, FactorMenusListTheFactorsAndMarkTheCurrentOne) {
  // Y axis, full: six items at client (12, 24), 成交量 checked.
  CRect at = OpenMenu(307, 1);
  POINT corner{12, 24};
  view->ClientToScreen(&corner);
  EXPECT_EQ(at.left, corner.x);
  EXPECT_EQ(at.top, corner.y);
  using Items = std::vector<std::pair<UINT, std::u16string>>;
  EXPECT_EQ(MenuItems(), (Items{{310, u"涨跌幅"}, {311, u"3日涨跌幅"}, {312, u"换手率"},
                                {313, u"3日换手率"}, {314, u"市盈率"}, {315, u"成交量"}}));
  EXPECT_TRUE(Checked(315));
  EXPECT_FALSE(Checked(314));

  // X axis, short: three items, right and bottom aligned at (w - 61, h - 14).
  at = OpenMenu(308, 0);
  corner = POINT{kWidth - 61, kHeight - 14};
  view->ClientToScreen(&corner);
  EXPECT_EQ(at.right, corner.x);
  EXPECT_EQ(at.bottom, corner.y);
  EXPECT_EQ(MenuItems(), (Items{{410, u"涨跌幅"}, {414, u"市盈率"}, {415, u"成交量"}}));
  EXPECT_TRUE(Checked(414));

  // Any other command opens nothing.
  view->ShowFactorMenu(309, 1);
  EXPECT_EQ(FindWindowW(WC_POPUPMENU, nullptr), nullptr);
}

TEST_F(StarsViewFixture, ChoosingAFactorSetsTheAxisAndItsCaption) {
  // 换手率 (412) chosen with the mouse in the full X menu.
  desk->Until([] { return FindWindowW(WC_POPUPMENU, nullptr) != nullptr; });
  desk->Then([&] { desk->Click(FindWindowW(WC_POPUPMENU, nullptr), 20, 2 * CMenuEx::kItemHeight + 12); });
  view->ShowFactorMenu(308, 1);
  desk->RunUntilIdle();
  EXPECT_EQ(view->XFactor(), kStarFactorTurnover);
  EXPECT_EQ(Caption(IDC_STARS_X_BUTTON), u"换手率▼");
  EXPECT_EQ(view->YFactor(), kStarFactorVolume);

  // Y at 3日换手率 (313): the short menu has no such item, none is checked,
  // and the button keeps the label.
  view->SendMessage(WM_COMMAND, 313, 0);
  desk->RunUntilIdle();
  EXPECT_EQ(view->YFactor(), kStarFactorThreeDayTurnover);
  OpenMenu(307, 0);
  for (UINT id : {310u, 314u, 315u}) EXPECT_FALSE(Checked(id)) << id;
  EXPECT_EQ(MenuItems().size(), 3u);
  EXPECT_EQ(Caption(IDC_STARS_Y_BUTTON), u"3日换手率▼");
}

TEST_F(StarsViewFixture, ClickTogglesTheCrossHairAndTheTipFollowsTheStars) {
  HandList list = ThreeStocks();
  Load(list);
  desk->Click(view->m_hWnd, kCentreStar.x, kCentreStar.y);
  EXPECT_TRUE(view->CrossHairOn());
  EXPECT_EQ(view->HoveredStar(), 2);
  EXPECT_TRUE(TipShown());
  EXPECT_EQ(::GetFocus(), view->m_hWnd);

  desk->MoveMouse(view->m_hWnd, kEmpty.x, kEmpty.y);
  EXPECT_EQ(view->HoveredStar(), -1);
  EXPECT_FALSE(TipShown());
  desk->MoveMouse(view->m_hWnd, kCentreStar.x + 2, kCentreStar.y - 2);
  EXPECT_EQ(view->HoveredStar(), 2);
  EXPECT_TRUE(TipShown());

  // Off again (after the double-click time): the tip hides and moves
  // change nothing on screen.
  desk->Advance(600);
  desk->Click(view->m_hWnd, kCentreStar.x, kCentreStar.y);
  EXPECT_FALSE(view->CrossHairOn());
  EXPECT_FALSE(TipShown());
  const QImage before = desk->Snapshot(view->m_hWnd);
  view->paints.clear();
  view->record = true;
  desk->MoveMouse(view->m_hWnd, kEmpty.x, kEmpty.y);
  desk->MoveMouse(view->m_hWnd, 96, 378);  // the first star
  EXPECT_TRUE(view->paints.empty());
  EXPECT_EQ(view->HoveredStar(), 2);
  EXPECT_FALSE(TipShown());
  EXPECT_EQ(desk->Snapshot(view->m_hWnd), before);
}

TEST_F(StarsViewFixture, PaintsRedrawOnlyTheCursorStripsAndTheTopLeftArea) {
  HandList list = ThreeStocks();
  Load(list);
  auto inside = [](const std::vector<RECT>& rects, int x, int y) {
    for (const RECT& r : rects)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  auto expectMask = [&](const char* name, const std::vector<RECT>& rects) {
    ASSERT_FALSE(view->paints.empty()) << name;
    const std::vector<bool>& mask = view->paints.back();
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) wrong += mask[static_cast<size_t>(y * kWidth + x)] != inside(rects, x, y);
    EXPECT_EQ(wrong, 0) << name;
  };
  view->record = true;

  // A click on empty space: the cross-hair comes on, no star is hovered.
  desk->Click(view->m_hWnd, kEmpty.x, kEmpty.y);
  EXPECT_EQ(view->paints.size(), 1u);
  expectMask("click on empty space",
             {{kEmpty.x - 3, 0, kEmpty.x + 3, kHeight}, {0, kEmpty.y - 3, kWidth, kEmpty.y + 3}});

  // Onto the star: the strips left behind, the new ones and the top-left area.
  view->paints.clear();
  desk->MoveMouse(view->m_hWnd, kCentreStar.x, kCentreStar.y);
  expectMask("move onto a star", {{kEmpty.x - 3, 0, kEmpty.x + 3, kHeight},
                                  {0, kEmpty.y - 5, kWidth, kEmpty.y + 5},
                                  {0, 0, 60, 300},
                                  {kCentreStar.x - 3, 0, kCentreStar.x + 3, kHeight},
                                  {0, kCentreStar.y - 3, kWidth, kCentreStar.y + 3}});
}

TEST_F(StarsViewFixture, ResizeKeepsTheCrossHairAndTheStarWithinTheList) {
  HandList list = ThreeStocks();
  Load(list);
  desk->Click(view->m_hWnd, kCentreStar.x, kCentreStar.y);
  ASSERT_EQ(view->HoveredStar(), 2);
  view->SetStocks(list.records.data(), 2);
  view->MoveWindow(0, 0, 480, 360);
  desk->RunUntilIdle();
  EXPECT_TRUE(view->CrossHairOn());
  EXPECT_EQ(view->HoveredStar(), 1);
  EXPECT_EQ(view->StarCount(), 2);
}

TEST_F(StarsViewFixture, ClearedMapShowsFrameAndGridOnly) {
  const QImage empty = desk->Snapshot(view->m_hWnd);
  HandList list = ThreeStocks();
  Load(list);
  desk->Click(view->m_hWnd, kCentreStar.x, kCentreStar.y);
  ASSERT_TRUE(TipShown());
  view->ClearStars();
  view->ClearStars();
  desk->RunUntilIdle();
  EXPECT_FALSE(view->CrossHairOn());
  EXPECT_FALSE(TipShown());
  EXPECT_EQ(view->StarCount(), 0);
  const QImage cleared = desk->Snapshot(view->m_hWnd);
  EXPECT_EQ(cleared, empty);
  int dots = 0, frame = 0;
  for (int y = 0; y < cleared.height(); ++y)
    for (int x = 0; x < cleared.width(); ++x) {
      const uint32_t p = cleared.pixel(x, y) & 0xFFFFFF;
      dots += p == 0xFF0000 || p == 0x00FF00 || p == 0xFFFF00;
      frame += p == 0xDD0000;
    }
  EXPECT_EQ(dots, 0);
  EXPECT_GT(frame, 400);
}

TEST_F(StarsViewFixture, KeysGoToTheParentAndTheRightButtonChangesNothing) {
  view->SetFocus();
  desk->KeyDown(VK_F1, 3);
  desk->RunUntilIdle();
  ASSERT_EQ(parent.log.size(), 1u);
  EXPECT_EQ(parent.log[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(parent.log[0].wParam, static_cast<WPARAM>(VK_F1));
  EXPECT_EQ(parent.log[0].lParam, 3);
  desk->KeyUp(VK_F1);

  HandList list = ThreeStocks();
  Load(list);
  const QImage before = desk->Snapshot(view->m_hWnd);
  desk->RightClick(view->m_hWnd, kCentreStar.x, kCentreStar.y);
  EXPECT_FALSE(view->CrossHairOn());
  EXPECT_EQ(desk->Snapshot(view->m_hWnd), before);
}

TEST_F(StarsViewFixture, AwkwardListsDrawAndTrackWithoutFault) {
  struct Case {
    const char* name;
    int count;          // records handed over
    bool nullRecords;
    bool equalValues;   // every factor the same: ranges of zero width
    int expectStars;
  } cases[] = {
      {"null records", 5, true, false, 0},
      {"empty list", 0, false, false, 0},
      {"negative count", -4, false, false, 0},
      {"one stock", 1, false, false, 1},
      {"equal values", 3, false, true, 3},
  };
  for (const Case& c : cases) {
    HandList list = ThreeStocks();
    if (c.equalValues)
      for (int i = 0; i < 3; ++i) list[i].peRatio = 7, list[i].totalVolume = 9;
    view->ClearStars();
    view->SetStocks(c.nullRecords ? nullptr : list.records.data(), c.count);
    // The caller's records are not read again after the call.
    list.records.assign(list.records.size(), QuoteRecord{});
    desk->RunUntilIdle();
    EXPECT_EQ(view->StarCount(), c.expectStars) << c.name;
    for (POINT p : {kCentreStar, kEmpty, POINT{2, 2}, POINT{kWidth - 1, kHeight - 1}}) {
      desk->Click(view->m_hWnd, p.x, p.y);
      desk->MoveMouse(view->m_hWnd, p.x + 1, p.y + 1);
    }
    if (view->CrossHairOn()) desk->Click(view->m_hWnd, kEmpty.x, kEmpty.y);
    EXPECT_FALSE(view->CrossHairOn()) << c.name;
  }
}

// A worker hands the view changing lists while the UI thread moves the
// mouse over the map and clicks.
TEST_F(StarsViewFixture, ListsFromAWorkerWhileTheMouseMoves) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int round = 0; round < 150; ++round) {
      HandList list(1 + round % 40);
      for (int i = 0; i < 1 + round % 40; ++i) {
        list[i].peRatio = (i * 7919 + round) % 1000;
        list[i].totalVolume = (i * 104729 + round * 13) % 5000;
      }
      view->SetStocks(list.records.data(), 1 + round % 40);
    }
    done = true;
  });
  int step = 0;
  desk->Click(view->m_hWnd, kEmpty.x, kEmpty.y);
  while (!done) {
    const int x = 80 + (step * 37) % 400, y = 20 + (step * 53) % 360;
    if (step % 17 == 0) desk->Click(view->m_hWnd, x, y);
    else desk->MoveMouse(view->m_hWnd, x, y);
    ++step;
  }
  worker.join();
  desk->RunUntilIdle();
  EXPECT_GE(view->StarCount(), 1);
}

// The map of simbroker's stocks with the cross-hair on a star and its tip,
// written for the eye.
TEST_F(StarsViewFixture, SnapshotOfSimulatedStocks) {
  simbroker::MarketData data(7);
  for (int i = 0; i < 40; ++i) data.Step();  // a trading session under way
  SimSortedList list(data, 40, 0, 60);
  ASSERT_GT(list.area.recordCount, 10);
  view->SetStocks(list.area.list.records, list.area.recordCount);
  desk->RunUntilIdle();
  // Find a star by scanning for a dot colour, and click on it.
  const QImage shot = desk->Snapshot(view->m_hWnd);
  POINT star{-1, -1};
  for (int y = 30; y < kHeight - 40 && star.x < 0; ++y)
    for (int x = 100; x < kWidth - 110 && star.x < 0; ++x) {
      const uint32_t p = shot.pixel(x, y) & 0xFFFFFF;
      if (p == 0xFF0000 || p == 0x00FF00 || p == 0xFFFFFF) star = POINT{x + 3, y + 4};
    }
  const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/monitor_snapshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(desk->SavePng(view->m_hWnd, folder + "/stars_plain.png"));
  ASSERT_GE(star.x, 0);
  desk->Click(view->m_hWnd, star.x, star.y);
  EXPECT_TRUE(view->CrossHairOn());
  EXPECT_GE(view->HoveredStar(), 0);
  EXPECT_TRUE(TipShown());
  EXPECT_TRUE(desk->SavePng(view->m_hWnd, folder + "/stars_view.png"));
}

}  // namespace

}  // namespace stars_view_test
