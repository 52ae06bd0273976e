// The screen's input reaches a busy program: while its queue never runs dry
// (a window that posts itself its next piece of work from each one, as a
// loaded machine makes any program), every loop that pumps still takes in
// what the screen gives, and the input waits behind the work queued before
// it, not until the work ends.
#include "platform/mfc/afx_controls.h"
#include "platform/window/win_desktop.h"
#include "platform/window/win_internal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace win_screen_input_test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kNextPiece = WM_APP + 1;
constexpr int kButtonId = 7;
// Each piece of work lasts at least this long, so a loop that takes in the
// screen's events every 10 ms takes them in within the next few pieces,
// however slow the machine (a loaded one makes the pieces longer, not the
// input later in pieces).
constexpr auto kPieceLasts = std::chrono::milliseconds(1);
// Input given through the screen that has not come this many pieces later
// is kept from the busy program: far above the dozen or so it takes, yet
// a fraction of a second in all.
constexpr int kPiecesLate = 150;
// Far above the time a loop takes to start with a sanitizer build on a
// loaded machine; a loop that never lets the input be given ends here.
constexpr auto kBound = std::chrono::seconds(10);

// What a case waits for (noted by the handler that sees it).
struct Arrival {
  bool came = false;
  void Note() { came = true; }
};

// Keeps the queue from running dry: each piece of work (kPieceLasts) posts
// the next while onPiece (the case's turn: giving the input, ending the loop
// when the input is late) says to go on.
class Stream : public CWnd {
 public:
  std::function<bool()> onPiece;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != kNextPiece) return CWnd::WindowProc(msg, w, l);
    std::this_thread::sleep_for(kPieceLasts);
    if (onPiece && onPiece()) PostMessageW(m_hWnd, kNextPiece, 0, 0);
    return 0;
  }
};

// Notes a right button's release.
class Pane : public CWnd {
 public:
  Arrival* arrival = nullptr;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_RBUTTONUP) arrival->Note();
    return CWnd::WindowProc(msg, w, l);
  }
};

// A frameless main window with a caption of its own (its top 20 pixels), a
// right sizing edge (its last 4 columns), a pane and a push button, noting
// what the cases wait for.
class Main : public CWnd {
 public:
  Pane pane;
  CButton button;
  Arrival* arrival = nullptr;
  POINT At(int x, int y) const {  // a client point on the screen
    POINT p{x, y};
    ClientToScreen(&p);
    return p;
  }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    switch (msg) {
      case WM_NCHITTEST: {
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        ScreenToClient(&p);
        CRect rc;
        GetClientRect(&rc);
        if (p.x >= rc.right - 4) return HTRIGHT;
        return p.y < 20 ? HTCAPTION : HTCLIENT;
      }
      case WM_NCLBUTTONDOWN: {
        const LRESULT r = CWnd::WindowProc(msg, w, l);  // a caption's move loop runs inside
        if (w == HTCAPTION) arrival->Note();
        return r;
      }
      case WM_EXITSIZEMOVE:
      case WM_EXITMENULOOP: arrival->Note(); break;
      case WM_COMMAND:
        if (LOWORD(w) == kButtonId && HIWORD(w) == BN_CLICKED) arrival->Note();
        break;
      default: break;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

class ScreenInputTest : public ::testing::Test {
 protected:
  void SetUp() override { EnableScreenHost(); }
  void TearDown() override { DisableScreenHost(); }

  // A press or release of the button at a screen point, given to the
  // screen's window of top as the screen gives it: into Qt's queue, for the
  // program to take in.
  static void Give(HWND top, POINT at, Qt::MouseButton button, QEvent::Type type) {
    QWindow* w = ScreenWindowOf(top);
    ASSERT_NE(w, nullptr);
    RECT rc{};
    GetWindowRect(top, &rc);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QCoreApplication::postEvent(
        w, new QMouseEvent(type, QPointF(at.x - rc.left, at.y - rc.top), QPointF(at.x, at.y), button, held,
                           Qt::NoModifier));
  }
  static void GiveClick(HWND top, POINT at, Qt::MouseButton button) {
    Give(top, at, button, QEvent::MouseButtonPress);
    Give(top, at, button, QEvent::MouseButtonRelease);
  }
  static POINT Centre(HWND hwnd) {
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  TestDesktop desktop;
};

INT_PTR OkDialogProc(HWND dlg, UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND || LOWORD(w) != IDOK) return FALSE;
  EndDialog(dlg, IDOK);
  return TRUE;
}

HWND VisibleWindow(LPCWSTR cls, LPCWSTR title) {
  HWND h = FindWindowW(cls, title);
  return h && IsWindowVisible(h) ? h : nullptr;
}

// In each loop a program runs (its own, a button's capture, a modal dialog,
// a menu, a caption's move, an edge's sizing, the test desktop's pump) the
// screen's click or release reaches its window while the stream goes on.
TEST_F(ScreenInputTest, InputReachesABusyProgramInEveryLoop) {
  struct Loop {
    Main& main;
    Arrival& arrival;
    bool& ended;  // set by end(): the loop is to stop at the bound
  };
  struct Case {
    const char* name;
    std::function<void(Loop&)> start;  // before the stream: input given directly, not through the screen
    std::function<bool(Loop&)> ready;  // the loop runs: the screen's input can be given
    std::function<void(Loop&)> give;   // through the screen
    std::function<void(Loop&)> run;    // returns once the input came (or end() ended it)
    std::function<void(Loop&)> end;
  };
  const auto programLoop = [](Loop& l) {
    MSG m;
    while (!l.arrival.came && !l.ended && GetMessageW(&m, nullptr, 0, 0)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  };
  const auto always = [](Loop&) { return true; };
  const auto nothing = [](Loop&) {};
  const auto endProgramLoop = [](Loop& l) { l.ended = true; };
  const auto captured = [](Loop& l) { return GetCapture() == l.main.m_hWnd; };
  const auto putBack = [](Loop&) { ReleaseCapture(); };
  static const DialogTemplate okDialog = {
      WS_POPUP | WS_CAPTION | DS_CENTER, 0, 0, 0, 160, 80, u"确认", 9, u"MS Shell Dlg",
      {{IDOK, WC_BUTTON, u"确定", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 50, 40, 60, 20}}};
  const Case cases[] = {
      {"a right click in the program's loop", nothing, always,
       [](Loop& l) { GiveClick(l.main, Centre(l.main.pane), Qt::RightButton); }, programLoop, endProgramLoop},
      {"a release behind a pressed button's capture",
       [](Loop& l) { InjectMouse(MouseInput::LeftDown, Centre(l.main.button)); },
       [](Loop& l) { return GetCapture() == l.main.button.m_hWnd; },
       [](Loop& l) { Give(l.main, Centre(l.main.button), Qt::LeftButton, QEvent::MouseButtonRelease); }, programLoop,
       endProgramLoop},
      {"a click on a modal dialog's button", nothing, [](Loop&) { return VisibleWindow(nullptr, u"确认") != nullptr; },
       [](Loop&) {
         HWND dlg = VisibleWindow(nullptr, u"确认");
         GiveClick(dlg, Centre(GetDlgItem(dlg, IDOK)), Qt::LeftButton);
       },
       [](Loop& l) {
         if (DialogBoxIndirectParamW(nullptr, &okDialog, l.main, OkDialogProc, 0) == IDOK) l.arrival.Note();
       },
       [](Loop&) { EndDialog(VisibleWindow(nullptr, u"确认"), IDCANCEL); }},
      {"a click beside an open menu", nothing, [](Loop&) { return VisibleWindow(WC_POPUPMENU, nullptr) != nullptr; },
       [](Loop& l) { GiveClick(l.main, Centre(l.main.pane), Qt::LeftButton); },
       [](Loop& l) {
         CMenu menu;
         menu.CreatePopupMenu();
         menu.AppendMenu(MF_STRING, 100, u"加入自选股");
         const POINT at = l.main.At(40, 30);
         menu.TrackPopupMenu(0, at.x, at.y, &l.main);
       },
       [](Loop&) { EndMenu(); }},
      {"the release that ends a caption's move",
       [](Loop& l) { InjectMouse(MouseInput::LeftDown, l.main.At(100, 10)); }, captured,
       [](Loop& l) { Give(l.main, l.main.At(100, 10), Qt::LeftButton, QEvent::MouseButtonRelease); }, programLoop,
       putBack},
      {"the release that ends an edge's sizing",
       [](Loop& l) { InjectMouse(MouseInput::LeftDown, l.main.At(398, 100)); }, captured,
       [](Loop& l) { Give(l.main, l.main.At(398, 100), Qt::LeftButton, QEvent::MouseButtonRelease); }, programLoop,
       putBack},
      {"a right click in the test desktop's pump", nothing, always,
       [](Loop& l) { GiveClick(l.main, Centre(l.main.pane), Qt::RightButton); },
       [this](Loop&) { desktop.RunUntilIdle(static_cast<DWORD>(std::chrono::milliseconds(2 * kBound).count())); }, endProgramLoop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arrival arrival;
    bool ended = false;
    Main main;
    Stream stream;
    main.arrival = main.pane.arrival = &arrival;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
    ASSERT_TRUE(main.pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(20, 40, 200, 200), &main, 1));
    ASSERT_TRUE(main.button.Create(u"买入", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(250, 40, 330, 70), &main,
                                   kButtonId));
    ASSERT_TRUE(stream.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    desktop.RunUntilIdle();
    Loop loop{main, arrival, ended};
    bool given = false;
    int piecesSince = 0;  // since the input was given
    Clock::time_point givenAt;
    const Clock::time_point startedAt = Clock::now();
    stream.onPiece = [&] {
      if (given) ++piecesSince;
      if (!given && c.ready(loop)) {
        c.give(loop);
        given = true;
        givenAt = Clock::now();
      }
      if (!ended && (piecesSince > kPiecesLate || Clock::now() - startedAt > kBound)) {
        ended = true;
        c.end(loop);
      }
      return !arrival.came && !ended;
    };
    c.start(loop);
    stream.PostMessage(kNextPiece);
    c.run(loop);
    ASSERT_TRUE(given) << "the loop never ran";
    EXPECT_TRUE(arrival.came && !ended)
        << "the input given through the screen did not reach the busy program while its loop ran ("
        << piecesSince << " pieces of work, "
        << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - givenAt).count()
        << " ms after it was given)";
    stream.onPiece = nullptr;
    main.DestroyWindow();
    stream.DestroyWindow();
    desktop.RunUntilIdle();
  }
}

}  // namespace

}  // namespace win_screen_input_test
