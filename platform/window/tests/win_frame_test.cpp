// Caption-less frames: system commands, the work area, WM_GETMINMAXINFO,
// non-client presses and WM_NCPAINT.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/afx.h"
#include "platform/window/win_desktop.h"
#include "platform/window/win_internal.h"

namespace win_frame_test {

namespace {

class FrameWindow : public CWnd {
 public:
  std::vector<UINT> asked;            // WM_GETMINMAXINFO, WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK, WM_NCPAINT
  std::vector<WPARAM> hits;           // the hit codes of the non-client presses
  LRESULT hitAnswer = HTCLIENT;       // what WM_NCHITTEST answers above y 30
  bool defaultNcPaint = true;
  POINT maxSize{0, 0};                // WM_GETMINMAXINFO's maximised size when set
  std::vector<WPARAM> sizeTypes;      // the types of the WM_SIZE messages
  std::vector<CPoint> clientPresses;  // where WM_LBUTTONDOWN came, in client coordinates

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_GETMINMAXINFO: {
        asked.push_back(msg);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (maxSize.x > 0) info->ptMaxSize = maxSize;
        return 0;
      }
      case WM_NCHITTEST: {
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ScreenToClient(&pt);
        return pt.y < 30 ? hitAnswer : HTCLIENT;
      }
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONDBLCLK:
        asked.push_back(msg);
        hits.push_back(wParam);
        break;
      case WM_NCPAINT:
        asked.push_back(msg);
        if (!defaultNcPaint) return 0;
        break;
      case WM_SIZE: sizeTypes.push_back(wParam); break;
      case WM_LBUTTONDOWN:
        clientPresses.emplace_back(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        break;
      default: break;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
};

TEST(WinFrameWindow, WorkAreaAndSystemCommands) {
  TestDesktop desk;
  desk.SetScreenSize(1600, 900);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(CRect(work), CRect(0, 0, 1600, 860));
  EXPECT_FALSE(SystemParametersInfoW(0x1234, 0, &work, 0));
  EXPECT_EQ(ImmGetVirtualKey(nullptr), 0u);

  FrameWindow w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, u"f", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, CRect(100, 50, 700, 450), nullptr, 0));
  w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  CRect rc;
  w.GetWindowRect(&rc);
  EXPECT_EQ(rc, CRect(work));
  EXPECT_TRUE(w.IsZoomed());
  EXPECT_EQ(std::count(w.asked.begin(), w.asked.end(), WM_GETMINMAXINFO), 1);

  w.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
  w.GetWindowRect(&rc);
  EXPECT_EQ(rc, CRect(100, 50, 700, 450));
  EXPECT_FALSE(w.IsZoomed());

  w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
  EXPECT_TRUE(w.IsIconic());
  w.ShowWindow(SW_RESTORE);
  EXPECT_FALSE(w.IsIconic());

  // The window's own answer decides the maximised size.
  w.maxSize = POINT{800, 600};
  w.ShowWindow(SW_MAXIMIZE);
  w.GetWindowRect(&rc);
  EXPECT_EQ(rc, CRect(0, 0, 800, 600));

  // Minimised from maximised and restored: maximised again, and the next
  // restore goes back to the rectangle from before the maximise.
  w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
  EXPECT_TRUE(w.IsIconic());
  w.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_FALSE(w.IsIconic());
  EXPECT_TRUE(w.IsZoomed());
  w.GetWindowRect(&rc);
  EXPECT_EQ(rc, CRect(0, 0, 800, 600));
  w.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
  w.GetWindowRect(&rc);
  EXPECT_EQ(rc, CRect(100, 50, 700, 450));
  w.DestroyWindow();
}

// SW_SHOWNORMAL, as a second start of the program brings its window back,
// leaves a maximised window maximised (and a minimised one maximised again);
// the caption's double click then restores it to its rectangle from before
// the maximise and maximises it again. Clearing the state alone left the
// window covering the work area as a restored one: the double clicks then
// took that for the rectangle to restore to, and did nothing for good.
TEST(WinFrameWindow, ShowNormalKeepsTheMaximisedStateAndItsRestoreRectangle) {
  TestDesktop desk;
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  FrameWindow w;
  w.hitAnswer = HTCAPTION;
  ASSERT_TRUE(w.CreateEx(0, nullptr, u"f", WS_POPUP | WS_VISIBLE, CRect(100, 50, 700, 450), nullptr, 0));
  w.ShowWindow(SW_MAXIMIZE);
  for (const bool minimisedFirst : {false, true}) {
    SCOPED_TRACE(minimisedFirst ? "minimised first" : "shown");
    if (minimisedFirst) w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    w.ShowWindow(SW_SHOWNORMAL);
    CRect rc;
    w.GetWindowRect(&rc);
    EXPECT_TRUE(w.IsZoomed());
    EXPECT_FALSE(w.IsIconic());
    EXPECT_EQ(rc, CRect(work));
    desk.Advance(1000);
    desk.DoubleClick(w.GetSafeHwnd(), 50, 10);
    w.GetWindowRect(&rc);
    EXPECT_FALSE(w.IsZoomed());
    EXPECT_EQ(rc, CRect(100, 50, 700, 450)) << "the double click restores";
    desk.Advance(1000);
    desk.DoubleClick(w.GetSafeHwnd(), 50, 10);
    w.GetWindowRect(&rc);
    EXPECT_TRUE(w.IsZoomed());
    EXPECT_EQ(rc, CRect(work)) << "and the next one maximises";
  }
  w.DestroyWindow();
}

// A window whose restored rectangle is the maximised one (a screen no
// larger than the window's normal size) is told each change of its state
// all the same, by the system command and the caption's double click: its
// layout and its caption's maximise button follow the state, not the size.
TEST(WinFrameWindow, AStateChangeThatKeepsTheRectangleIsToldTheWindow) {
  TestDesktop desk;
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  struct Case {
    const char* name;
    bool doubleClick;  // the caption's double click, else WM_SYSCOMMAND
  };
  for (const Case& c : {Case{"system commands", false}, Case{"the caption's double click", true}}) {
    SCOPED_TRACE(c.name);
    FrameWindow w;
    w.hitAnswer = HTCAPTION;
    ASSERT_TRUE(w.CreateEx(0, nullptr, u"f", WS_POPUP | WS_VISIBLE, CRect(work), nullptr, 0));
    auto toggle = [&](UINT command) {
      desk.Advance(1000);
      if (c.doubleClick)
        desk.DoubleClick(w.GetSafeHwnd(), 50, 10);
      else
        w.SendMessage(WM_SYSCOMMAND, command);
    };
    w.sizeTypes.clear();
    toggle(SC_MAXIMIZE);
    ASSERT_TRUE(w.IsZoomed());
    EXPECT_EQ(w.sizeTypes, std::vector<WPARAM>{SIZE_MAXIMIZED}) << "the maximise was not told";
    w.sizeTypes.clear();
    toggle(SC_RESTORE);
    ASSERT_FALSE(w.IsZoomed());
    EXPECT_EQ(w.sizeTypes, std::vector<WPARAM>{SIZE_RESTORED}) << "the restore was not told";
    CRect rc;
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(work));
    w.DestroyWindow();
  }
}

TEST(WinFrameWindow, NonClientPressesAndCaptionDefaults) {
  TestDesktop desk;
  FrameWindow w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, u"f", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
  // Client presses stay client presses.
  desk.Click(w.GetSafeHwnd(), 50, 10);
  EXPECT_TRUE(w.hits.empty());

  // A caption press moves the window with the mouse until release.
  w.hitAnswer = HTCAPTION;
  desk.Then([&] { desk.MoveMouse(w.GetSafeHwnd(), 80, 25); });
  desk.Then([&] { desk.MouseUp(w.GetSafeHwnd(), 80, 25); });
  desk.MouseDown(w.GetSafeHwnd(), 50, 10);
  desk.RunUntilIdle();
  ASSERT_FALSE(desk.StepsTimedOut());
  EXPECT_EQ(w.hits, (std::vector<WPARAM>{HTCAPTION}));
  CRect rc;
  w.GetWindowRect(&rc);
  EXPECT_EQ(rc.TopLeft(), CPoint(130, 115));

  // A double click on the caption maximises, whatever the class style, and
  // a second one restores.
  desk.Advance(1000);
  desk.DoubleClick(w.GetSafeHwnd(), 50, 10);
  EXPECT_EQ(w.hits.back(), static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(w.asked.back(), WM_GETMINMAXINFO);
  EXPECT_TRUE(w.IsZoomed());
  desk.Advance(1000);
  desk.DoubleClick(w.GetSafeHwnd(), 50, 10);
  EXPECT_FALSE(w.IsZoomed());
  w.GetWindowRect(&rc);
  EXPECT_EQ(rc.TopLeft(), CPoint(130, 115));
  w.DestroyWindow();
}

// Input that came while a caption press moved the window waits in the queue
// behind the move; what came after the release goes where it would have gone
// had the move already ended, not to the window the move held the mouse for.
// A busy program takes the user's double click on the caption of a restored
// window in any of these batches, and each must maximise it, also when it
// takes them long after they came (the double click is timed on when its
// presses came, not on when the queue reached them).
TEST(WinFrameWindow, ADoubleClickOnARestoredCaptionMaximisesWhateverInputWaitsBehindTheMove) {
  struct Order {
    const char* name;
    std::vector<std::vector<MouseInput>> batches;  // after the first press, each batch taken once the loop idles
    DWORD lateMs = 0;  // the clock's step after each batch comes, before the loop takes it
  };
  using enum MouseInput;
  const Order orders[] = {
      {"the whole double click queued before the first press is taken", {}},
      {"the release and the second click queued behind the first press", {{LeftUp, LeftDown, LeftUp}}},
      {"the release and the second press queued together, its release after", {{LeftUp, LeftDown}, {LeftUp}}},
      {"the release taken before the second click", {{LeftUp}, {LeftDown, LeftUp}}},
      {"the release and the second click taken 800 ms after they came", {{LeftUp, LeftDown, LeftUp}}, 800},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    TestDesktop desk;  // its own steps: those a batch's end of the move left unrun go with it
    FrameWindow w;
    w.hitAnswer = HTCAPTION;
    ASSERT_TRUE(w.CreateEx(0, nullptr, u"f", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
    desk.MoveMouse(w.GetSafeHwnd(), 50, 10);
    POINT p{50, 10};
    w.ClientToScreen(&p);
    // Each batch comes when the running loop has nothing left to do; those
    // left when the move has ended come after it.
    size_t next = 0;
    auto give = [&] {
      if (next >= order.batches.size()) return;
      for (MouseInput kind : order.batches[next++]) InjectMouse(kind, p);
      if (order.lateMs) desk.Advance(order.lateMs);
    };
    if (order.batches.empty()) {
      for (MouseInput kind : {LeftDown, LeftUp, LeftDown, LeftUp}) InjectMouse(kind, p);
    } else {
      for (size_t i = 0; i < order.batches.size(); ++i) desk.Then(give);
      InjectMouse(LeftDown, p);
    }
    desk.RunUntilIdle();
    while (next < order.batches.size()) {
      give();
      desk.RunUntilIdle();
    }
    EXPECT_FALSE(desk.StepsTimedOut());
    EXPECT_TRUE(w.IsZoomed()) << "the second press was not taken as the caption's double click";
    EXPECT_EQ(w.hits, (std::vector<WPARAM>{HTCAPTION, HTCAPTION}));
    EXPECT_TRUE(w.clientPresses.empty());
    w.DestroyWindow();
  }
}

// A click queued behind the release that ends a caption drag reaches the
// window under it, as a client press of its own.
TEST(WinFrameWindow, AClickQueuedBehindTheEndOfACaptionDragReachesTheWindowUnderIt) {
  TestDesktop desk;
  FrameWindow moved;
  FrameWindow other;
  moved.hitAnswer = HTCAPTION;
  ASSERT_TRUE(moved.CreateEx(0, nullptr, u"moved", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"other", WS_POPUP | WS_VISIBLE, CRect(600, 100, 900, 400), nullptr, 0));
  desk.MoveMouse(moved.GetSafeHwnd(), 50, 10);
  POINT press{50, 10};
  moved.ClientToScreen(&press);
  const POINT dropped{press.x + 30, press.y + 15};
  POINT elsewhere{100, 200};
  other.ClientToScreen(&elsewhere);
  desk.Then([&] {
    InjectMouse(MouseInput::Move, dropped);
    InjectMouse(MouseInput::LeftUp, dropped);
    InjectMouse(MouseInput::Move, elsewhere);
    InjectMouse(MouseInput::LeftDown, elsewhere);
    InjectMouse(MouseInput::LeftUp, elsewhere);
  });
  InjectMouse(MouseInput::LeftDown, press);
  desk.RunUntilIdle();
  CRect rc;
  moved.GetWindowRect(&rc);
  EXPECT_EQ(rc.TopLeft(), CPoint(130, 115)) << "the drag moved the window by the pointer's way to the release";
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(moved.clientPresses.empty()) << "the press queued behind the drag reached the moved window";
  EXPECT_EQ(other.clientPresses, std::vector<CPoint>{CPoint(100, 200)});
  EXPECT_EQ(GetActiveWindow(), other.GetSafeHwnd());
  moved.DestroyWindow();
  other.DestroyWindow();
}

TEST(WinFrameWindow, NcPaintIsAskedAndItsDefaultDrawsTheFrame) {
  TestDesktop desk;
  FrameWindow w;
  w.defaultNcPaint = false;
  ASSERT_TRUE(w.CreateEx(0, nullptr, u"f", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  desk.RunUntilIdle();
  EXPECT_EQ(std::count(w.asked.begin(), w.asked.end(), WM_NCPAINT), 1);
  // Nobody drew the frame: its pixels are what the window DC left (here the
  // picture's initial colour), not the platform's raised edge.
  const QImage bare = desk.Snapshot(w.GetSafeHwnd());
  w.defaultNcPaint = true;
  w.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  desk.RunUntilIdle();
  const QImage framed = desk.Snapshot(w.GetSafeHwnd());
  EXPECT_NE(bare.pixel(0, 50), framed.pixel(0, 50));

  // A handler that draws its own border in the window DC.
  CDC* dc = w.GetWindowDC();
  ASSERT_NE(dc, nullptr);
  dc->FillSolidRect(CRect(0, 0, 200, 2), RGB(32, 71, 139));
  w.ReleaseDC(dc);
  EXPECT_EQ(desk.Snapshot(w.GetSafeHwnd()).pixelColor(100, 0), QColor(32, 71, 139));
  w.DestroyWindow();
}

}  // namespace

}  // namespace win_frame_test
