// Sizing edges of a child window: hit codes reaching WM_SETCURSOR and the
// non-client mouse messages, the sizing loop of WM_SYSCOMMAND SC_SIZE, the
// tool-window style, and icons by resource id.
#include "platform/mfc/afx.h"
#include "platform/mfc/afx_controls.h"
#include "platform/window/win_icons.h"
#include "platform/window/win_desktop.h"
#include "platform/window/win_internal.h"

#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace win_sizing_test {

namespace {

// A child whose top 3 pixels are its top sizing edge, with a largest and a
// smallest height, logging its sizes and non-client presses. With
// postSizing it posts the sizing command on from the press, as the trade
// window does, instead of leaving the press to default handling.
class EdgeChild : public CWnd {
 public:
  int maxHeight = 300;
  int minHeight = 40;
  bool postSizing = false;
  std::function<void()> onPress;  // after the command is posted, before default handling
  std::function<void()> onEnterSizing;
  std::vector<int> heights;
  std::vector<WPARAM> ncDowns;
  std::vector<int> cursorHits;

  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    switch (msg) {
      case WM_NCHITTEST: {
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        ScreenToClient(&p);
        return p.y < 3 ? HTTOP : HTCLIENT;
      }
      case WM_SETCURSOR:
        cursorHits.push_back(LOWORD(static_cast<std::uintptr_t>(l)));
        break;
      case WM_NCLBUTTONDOWN:
        ncDowns.push_back(w);
        if (postSizing && w == static_cast<WPARAM>(HTTOP)) {
          PostMessage(WM_SYSCOMMAND, SC_SIZE + WMSZ_TOP, l);
          if (onPress) onPress();
          return 0;
        }
        if (onPress) onPress();
        break;
      case WM_SIZE:
        heights.push_back(HIWORD(static_cast<std::uintptr_t>(l)));
        break;
      case WM_ENTERSIZEMOVE:
        if (onEnterSizing) onEnterSizing();
        break;
      case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        info->ptMaxTrackSize = POINT{10000, maxHeight};
        info->ptMinTrackSize = POINT{0, minHeight};
        return 0;
      }
      default:
        break;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

class WinSizingLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 500), nullptr, 0));
    // The child sits along the bottom: top 300, 200 high.
    ASSERT_TRUE(child.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 300, 400, 500), &top, 1));
    desk.RunUntilIdle();
    child.heights.clear();
  }
  CRect ChildRect() {
    CRect r;
    child.GetWindowRect(&r);
    top.ScreenToClient(&r);
    return r;
  }
  TestDesktop desk;
  CWnd top;
  EdgeChild child;
};

TEST_F(WinSizingLoop, EdgeHitsReachTheCursorAndTheNonClientPress) {
  desk.MoveMouse(top, 50, 301);
  ASSERT_FALSE(child.cursorHits.empty());
  EXPECT_EQ(child.cursorHits.back(), HTTOP);
  // Default handling shows the north-south cursor over a top edge.
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENS));
  desk.MoveMouse(top, 50, 350);
  EXPECT_EQ(child.cursorHits.back(), HTCLIENT);
  EXPECT_TRUE(child.ncDowns.empty());
  // A press inside the client is an ordinary one; Esc ends the loop a press
  // on the edge starts (nothing moved).
  desk.Then([&] { desk.Key(VK_ESCAPE); });
  desk.MouseDown(top, 50, 301);
  ASSERT_EQ(child.ncDowns.size(), 1u);
  EXPECT_EQ(child.ncDowns[0], static_cast<WPARAM>(HTTOP));
  EXPECT_EQ(ChildRect(), CRect(0, 300, 400, 500));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WinSizingLoop, TheTopEdgeFollowsTheMouseWithinTheTrackSizes) {
  struct Case {
    const char* name;
    int toY;         // where the mouse goes (main window's client)
    int expectTop;   // child's top afterwards, bottom stays at 500
  };
  const Case cases[] = {
      {"up by 50", 251, 250},
      {"beyond the largest height stops there", 20, 200},
      {"below the smallest height stops there", 490, 460},
  };
  for (const Case& c : cases) {
    child.MoveWindow(0, 300, 400, 200);
    child.heights.clear();
    desk.Then([&] { desk.MoveMouse(top, 60, (c.toY + 301) / 2); });
    desk.Then([&] { desk.MoveMouse(top, 60, c.toY); });
    desk.Then([&] { desk.MouseUp(top, 60, c.toY); });
    desk.MouseDown(top, 50, 301);
    EXPECT_EQ(ChildRect(), CRect(0, c.expectTop, 400, 500)) << c.name;
    // Live: a WM_SIZE for the step half way and for the end.
    EXPECT_FALSE(child.heights.empty()) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }
}

// The loop measures from the press, whatever input came in before it took
// its first message (a slow machine, a command posted on from the press):
// the edge ends where the release was.
TEST_F(WinSizingLoop, InputQueuedBeforeTheLoopStillMovesTheEdgeFromThePress) {
  struct Case {
    const char* name;
    bool posted;  // the press posts the command on
    bool releasedLater;  // the release comes once the loop runs
  };
  const Case cases[] = {
      {"sent by default handling, the whole drag queued", false, false},
      {"posted on, the whole drag queued", true, false},
      {"posted on, the button released later", true, true},
  };
  auto screen = [&](int x, int y) {
    POINT p{x, y};
    top.ClientToScreen(&p);
    return p;
  };
  // A loop that would wait for a release that came before it gets one more
  // (at the same point) instead of waiting for ever.
  child.onEnterSizing = [&] {
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) InjectMouse(MouseInput::LeftUp, screen(60, 251));
  };
  for (const Case& c : cases) {
    child.MoveWindow(0, 300, 400, 200);
    child.postSizing = c.posted;
    InjectMouse(MouseInput::LeftDown, screen(50, 301));
    InjectMouse(MouseInput::Move, screen(55, 280));
    if (c.releasedLater) {
      desk.Then([&] { desk.MoveMouse(top, 60, 251); });
      desk.Then([&] { desk.MouseUp(top, 60, 251); });
    } else {
      InjectMouse(MouseInput::Move, screen(60, 251));
      InjectMouse(MouseInput::LeftUp, screen(60, 251));
    }
    desk.RunUntilIdle();
    const CRect r = ChildRect();
    EXPECT_EQ(r.top, 250) << c.name;
    EXPECT_EQ(r.bottom, 500) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    EXPECT_EQ(desk.PendingSteps(), 0u) << c.name;
  }
}

// However the moves and the release of a quick drag lie in the queue when
// the loop takes them, the edge follows the pointer as it was when each came
// and ends where the button went up, never past it: the client point of a
// move queued before the loop moved the window (for the window being sized or
// the window under the pointer) is stale by the time it is taken.
TEST_F(WinSizingLoop, AQuickDragEndsWhereTheButtonWentUpWhateverTheQueueHeld) {
  // When each of the four moves and the release (in that order) comes:
  //   b  queued behind the press, before the press is handled
  //   p  queued while the press is handled (behind a posted command)
  //   l  together with the other l inputs, once the loop waits
  //   s  on its own, once the loop waits
  struct Order {
    const char* name;
    bool posted;      // the press posts the command on, as the trade window does
    const char* when;
    bool movesOn;     // the hand moves on right after the release
  };
  const Order orders[] = {
      {"sent, the whole drag behind the press", false, "bbbbb", false},
      {"sent, the moves behind the press, the release later", false, "bbbbs", false},
      {"sent, the whole drag at once in the loop", false, "lllll", false},
      {"sent, two moves behind the press, the rest at once in the loop", false, "bblll", false},
      {"sent, one input at a time", false, "sssss", false},
      {"posted, the whole drag before the command", true, "bbbbb", false},
      {"posted, the whole drag before the command, the hand moving on", true, "bbbbb", true},
      {"posted, the whole drag behind the command", true, "ppppp", true},
      {"posted, moves behind the command, the rest at once in the loop", true, "pplll", false},
      {"posted, moves before and behind the command and in the loop", true, "bplll", true},
      {"posted, the moves behind the command, the release later", true, "pppps", true},
      {"posted, the whole drag at once in the loop", true, "lllll", true},
  };
  // Up over the main window, and down over the window being sized itself.
  struct Way {
    const char* name;
    int rows[5];  // the moves' rows and the release's (main window's client)
  };
  const Way ways[] = {{"up", {285, 265, 245, 225, 225}}, {"down", {330, 360, 390, 420, 420}}};
  auto screen = [&](int x, int y) {
    POINT p{x, y};
    top.ClientToScreen(&p);
    return p;
  };
  for (const Way& way : ways) {
    for (const Order& order : orders) {
      SCOPED_TRACE(std::string(way.name) + ": " + order.name);
      child.MoveWindow(0, 300, 400, 200);
      child.postSizing = order.posted;
      child.heights.clear();
      // Input i (0-3 the moves, 4 the release) and the move after the release.
      auto input = [&](int i) {
        InjectMouse(i < 4 ? MouseInput::Move : MouseInput::LeftUp, screen(60, way.rows[i]));
        if (i == 4 && order.movesOn) InjectMouse(MouseInput::Move, screen(200, 120));
      };
      std::vector<int> duringPress;
      InjectMouse(MouseInput::LeftDown, screen(50, 301));
      for (int i = 0; i < 5; ++i) {
        const char when = order.when[i];
        if (when == 'b') input(i);
        if (when == 'p') duringPress.push_back(i);
        if (when == 's') desk.Then([&, i] { input(i); });
        if (when == 'l' && (i == 0 || order.when[i - 1] != 'l')) {
          desk.Then([&, i] {
            for (int k = i; k < 5 && order.when[k] == 'l'; ++k) input(k);
          });
        }
      }
      child.onPress = [&] {
        for (int i : duringPress) input(i);
        duringPress.clear();
      };
      desk.RunUntilIdle();
      child.onPress = nullptr;
      const int releaseTop = way.rows[4] - 1;
      EXPECT_EQ(ChildRect().top, releaseTop);
      EXPECT_EQ(ChildRect().bottom, 500);
      // Never past the release on the way.
      for (int height : child.heights) {
        if (way.rows[4] < 301) EXPECT_LE(height, 500 - releaseTop);
        else EXPECT_GE(height, 500 - releaseTop);
      }
      EXPECT_EQ(GetCapture(), nullptr);
      EXPECT_EQ(desk.PendingSteps(), 0u);
      ASSERT_FALSE(desk.StepsTimedOut());
    }
  }
}

TEST_F(WinSizingLoop, EscapeAndLostCapturePutTheStartBack) {
  for (int way = 0; way < 2; ++way) {
    desk.Then([&] { desk.MoveMouse(top, 60, 200); });
    desk.Then([&] {
      EXPECT_EQ(ChildRect().top, 200);  // moved live
      if (way == 0) desk.Key(VK_ESCAPE);
      else {
        // Another window takes the capture; the loop notices with the next
        // message it gets.
        SetCapture(top);
        PostMessageW(top, WM_NULL, 0, 0);
      }
    });
    desk.MouseDown(top, 50, 301);
    EXPECT_EQ(ChildRect(), CRect(0, 300, 400, 500)) << way;
    EXPECT_EQ(child.heights.back(), 200) << way;
    ReleaseCapture();
  }
}

TEST(WinToolWindow, TheExtendedStyleIsKept) {
  TestDesktop desk;
  CWnd w;
  ASSERT_TRUE(w.CreateEx(WS_EX_TOOLWINDOW, nullptr, u"tool", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  w.DestroyWindow();
}

TEST(WinIconResources, IconsByIdFillAnImageList) {
  TestDesktop desk;
  const std::string folder = std::filesystem::temp_directory_path().string() + "/orv_icons_" +
                             std::to_string(getpid()) + "/";
  std::filesystem::create_directories(folder + "icon");
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(qRgba(0, 0, 0, 0));
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) picture.setPixel(x, y, qRgba(200, 30, 40, 255));
  ASSERT_TRUE(picture.save(QString::fromStdString(folder + "icon/220.png")));
  const std::string before = ResourceFolder();
  SetResourceFolder(folder);
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(220));
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(221)), nullptr);  // missing file
  EXPECT_EQ(LoadIconW(nullptr, u"name"), nullptr);                 // not an id
  SetResourceFolder(before);
  ASSERT_NE(icon, nullptr);
  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, 0, 1, 1));
  EXPECT_EQ(list.Add(icon), 0);
  EXPECT_EQ(list.Add(static_cast<HICON>(nullptr)), -1);
  EXPECT_EQ(list.GetImageCount(), 1);
  // Drawn scaled to 16 x 16 with its transparent border.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(mem, target);
  RECT all{0, 0, 16, 16};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(mem, &all, white);
  ASSERT_TRUE(ImageList_Draw(list, 0, mem, 0, 0, 0));
  EXPECT_EQ(GetPixel(mem, 8, 8), RGB(200, 30, 40));
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 255, 255));
  SelectObject(mem, old);
  DeleteObject(target);
  DeleteObject(white);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  std::filesystem::remove_all(folder);
}

// A top-level window is moved wholly inside the work area when it is shown
// (created visible or shown later), never sized; one larger than the area
// keeps its top-left corner inside. Windows already visible, maximised ones,
// topmost pop-ups (menus place themselves) and children are left where they
// are put.
TEST(WinPlacement, TopLevelWindowsAreShownInsideTheWorkArea) {
  TestDesktop desk;
  struct Case {
    const char* name;
    DWORD style, exStyle;
    RECT rect;
    bool showLater;
    POINT expected;
  };
  const Case cases[] = {
      {"above and left of the screen", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, {-180, -218, 450, 116}, false, {0, 0}},
      {"past the right and bottom", WS_POPUP | WS_VISIBLE, 0, {1800, 1000, 2000, 1100}, false, {1720, 940}},
      {"shown later", WS_POPUP, 0, {100, -7, 500, 200}, true, {100, 0}},
      {"larger than the work area", WS_POPUP | WS_VISIBLE, 0, {-10, 50, 2000, 1200}, false, {0, 0}},
      {"inside already", WS_POPUP | WS_VISIBLE, 0, {10, 20, 300, 400}, false, {10, 20}},
      {"topmost", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, {1800, 1030, 1900, 1080}, false,
       {1800, 1030}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWnd w;
    ASSERT_TRUE(w.CreateEx(c.exStyle, nullptr, u"placed", c.style, CRect(c.rect), nullptr, 0));
    if (c.showLater) {
      CRect r;
      w.GetWindowRect(&r);
      EXPECT_EQ(r.top, c.rect.top) << "a hidden window stays where it was put";
      w.ShowWindow(SW_SHOW);
    }
    CRect r;
    w.GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(c.expected.x, c.expected.y));
    EXPECT_EQ(r.Size(), CSize(c.rect.right - c.rect.left, c.rect.bottom - c.rect.top));
    w.DestroyWindow();
  }
  // Moving a shown window (the user's drag, a docking companion) is left alone.
  CWnd shown;
  ASSERT_TRUE(shown.CreateEx(0, nullptr, u"shown", WS_POPUP | WS_VISIBLE, CRect(10, 10, 110, 110), nullptr, 0));
  shown.MoveWindow(-50, -50, 100, 100);
  CRect r;
  shown.GetWindowRect(&r);
  EXPECT_EQ(r.TopLeft(), CPoint(-50, -50));
  // Children are never moved.
  CWnd child;
  ASSERT_TRUE(child.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(-20, -20, 10, 10), &shown, 1));
  child.GetWindowRect(&r);
  EXPECT_EQ(r.TopLeft(), CPoint(-70, -70));
  shown.DestroyWindow();
}

}  // namespace

}  // namespace win_sizing_test
