// The on-screen host on the offscreen Qt platform: top-level windows become
// QRasterWindows, and Qt's input becomes the platform's messages.
#include "platform/kernel/kernel_clock.h"
#include "platform/mfc/afx_controls.h"
#include "platform/window/win_desktop.h"
#include "platform/window/win_icons.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_keyboard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <string>
#include <vector>

// Qt's own entry points for input from the window system (QtGui exports
// them for QtTest): input given so meets every rule Qt applies to the
// screen's input, which sendEvent to a window skips.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace win_host_test {

namespace {

class Recorder : public CWnd {
 public:
  std::vector<MSG> seen;
  DWORD layoutTakes = 0;  // each WM_SIZE's handling, in the test desktop's clock (a large layout, a loaded machine)
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_SIZE ||
        msg == WM_CLOSE)
      seen.push_back(MSG{m_hWnd, msg, w, l, 0, POINT{}});
    if (msg == WM_SIZE && layoutTakes) Sleep(layoutTakes);
    if (msg == WM_CLOSE) return 0;
    return CWnd::WindowProc(msg, w, l);
  }
  bool Saw(UINT msg, WPARAM w = static_cast<WPARAM>(-1)) const {
    for (const MSG& m : seen)
      if (m.message == msg && (w == static_cast<WPARAM>(-1) || m.wParam == w)) return true;
    return false;
  }
};

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

class ScreenHostTest : public ::testing::Test {
 protected:
  void SetUp() override { EnableScreenHost(); }
  void TearDown() override { DisableScreenHost(); }
  // The screen's reports of a window's new rectangle, a resize and a move,
  // as a window manager sends them.
  static void Report(QWindow* w, const QRect& rect) {
    const QRect before = w->geometry();
    w->setGeometry(rect);
    QResizeEvent resized(rect.size(), before.size());
    QCoreApplication::sendEvent(w, &resized);
    QMoveEvent moved(rect.topLeft(), before.topLeft());
    QCoreApplication::sendEvent(w, &moved);
  }
  // A main window with caption buttons shown at the rectangle, and its
  // window on the screen (null when none).
  QWindow* ShowMain(Recorder& main, const CRect& rect) {
    if (!main.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, rect, nullptr,
                       0))
      return nullptr;
    desktop.RunUntilIdle();
    return ScreenWindowOf(main);
  }
  static bool MaximisedOnScreen(QWindow* w) { return (w->windowStates() & Qt::WindowMaximized) != 0; }
  TestDesktop desktop;
};

TEST_F(ScreenHostTest, TopLevelWindowsAppearAndTakeQtInput) {
  Recorder top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"行情窗口", WS_POPUP | WS_VISIBLE, CRect(40, 30, 240, 130), nullptr, 0));
  desktop.RunUntilIdle();
  QWindow* qw = ScreenWindowOf(top);
  ASSERT_NE(qw, nullptr);
  EXPECT_TRUE(qw->isVisible());
  EXPECT_EQ(qw->geometry(), QRect(40, 30, 200, 100));
  EXPECT_EQ(qw->title().toStdU16String(), u"行情窗口");
  EXPECT_TRUE(qw->flags() & Qt::FramelessWindowHint);

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(15, 25), QPointF(55, 55), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(qw, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(15, 25), QPointF(55, 55), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(qw, &release);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(qw, &key);
  desktop.RunUntilIdle();
  ASSERT_TRUE(top.Saw(WM_LBUTTONDOWN));
  for (const MSG& m : top.seen) {
    if (m.message != WM_LBUTTONDOWN) continue;
    EXPECT_EQ(GET_X_LPARAM(m.lParam), 15);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), 25);
  }
  EXPECT_TRUE(top.Saw(WM_LBUTTONUP));
  EXPECT_TRUE(top.Saw(WM_KEYDOWN, 'A'));
  EXPECT_TRUE(top.Saw(WM_CHAR, 'a'));

  // The native frame resizing the window reaches it as WM_SIZE; closing it
  // asks the window with WM_CLOSE.
  top.seen.clear();
  qw->resize(300, 150);
  desktop.RunUntilIdle();
  EXPECT_TRUE(top.Saw(WM_SIZE));
  CRect rc;
  top.GetClientRect(&rc);
  EXPECT_EQ(rc.Width(), 300);
  qw->close();
  desktop.RunUntilIdle();
  EXPECT_TRUE(top.Saw(WM_CLOSE));

  top.ShowWindow(SW_HIDE);
  EXPECT_FALSE(qw->isVisible());
  HWND handle = top;
  top.DestroyWindow();
  EXPECT_EQ(ScreenWindowOf(handle), nullptr);
}

// What a window of a class that takes double clicks saw of the left button,
// a word a message; it captures the mouse while the button is down and
// answers HTCAPTION (a bar) when asked to.
std::string g_clicks;
bool g_clicksCapture = false, g_clicksCaption = false;
LRESULT ClicksProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  const char* name = msg == WM_LBUTTONDOWN     ? "down"
                     : msg == WM_LBUTTONUP     ? "up"
                     : msg == WM_LBUTTONDBLCLK ? "dblclk"
                     : msg == WM_NCLBUTTONDOWN ? "ncdown"
                     : msg == WM_NCLBUTTONDBLCLK ? "ncdblclk"
                                                 : nullptr;
  if (name) g_clicks += g_clicks.empty() ? name : std::string(" ") + name;
  if (msg == WM_NCHITTEST) return g_clicksCaption ? HTCAPTION : HTCLIENT;
  if (g_clicksCapture && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK)) SetCapture(h);
  if (msg == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
  if (name) return 0;  // a bar's press would start the move
  return DefWindowProcW(h, msg, w, l);
}

// Two clicks as the screen gives them, stamped a gap apart, the second taken
// in a while after the first (a busy program): a double click is timed on
// the stamps, not on when the program takes the presses, and each press is
// one message (Qt gives the second press of a double click twice, as a
// press and as a double click). Through every road a press takes: a client
// area, a capture (the input waits in the queue), a bar.
TEST_F(ScreenHostTest, ADoubleClickIsTimedOnTheScreensStampsAndEachPressIsOneMessage) {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ClicksProc;
  wc.lpszClassName = u"ClicksTaker";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, u"ClicksTaker", u"点击", WS_POPUP | WS_VISIBLE, 40, 30, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
  desktop.RunUntilIdle();
  QWindow* qw = ScreenWindowOf(h);
  ASSERT_NE(qw, nullptr);
  struct Case {
    const char* what;
    int stampGap;     // ms between the presses on the screen's clock
    DWORD takenLate;  // ms the program takes the second click after the first
    bool capture, caption;
    const char* seen;
  };
  const Case cases[] = {
      {"a quick double click", 120, 0, false, false, "down up dblclk up"},
      {"a quick double click taken late", 120, 700, false, false, "down up dblclk up"},
      {"a slow double click taken at once", 700, 0, false, false, "down up down up"},
      {"a quick double click behind a capture", 120, 0, true, false, "down up dblclk up"},
      {"a quick double click on a bar taken late", 120, 700, false, true, "ncdown up ncdblclk up"},
      {"a slow double click on a bar taken at once", 700, 0, false, true, "ncdown up ncdown up"},
  };
  int stamp = 100000;
  for (const Case& c : cases) {
    g_clicks.clear();
    g_clicksCapture = c.capture;
    g_clicksCaption = c.caption;
    const QPointF at(50, 40), global = at + qw->geometry().topLeft();
    auto click = [&](int when) {
      qt_handleMouseEvent(qw, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                          when);
      qt_handleMouseEvent(qw, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                          Qt::NoModifier, when + 40);
    };
    click(stamp);
    if (c.capture) desktop.RunUntilIdle();  // the press captures; what follows waits in the queue
    if (c.takenLate) {
      desktop.RunUntilIdle();
      Sleep(c.takenLate);
    }
    click(stamp + c.stampGap);
    desktop.RunUntilIdle();
    EXPECT_EQ(g_clicks, c.seen) << c.what;
    stamp += 10000;
  }
  DestroyWindow(h);
}

TEST_F(ScreenHostTest, CaptionButtonsFollowTheStyle) {
  Recorder top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"提示信息", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr,
                           0));
  desktop.RunUntilIdle();
  QWindow* qw = ScreenWindowOf(top);
  ASSERT_NE(qw, nullptr);
  const Qt::WindowFlags buttons =
      Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
  EXPECT_EQ(qw->flags() & buttons, buttons);
  EXPECT_FALSE(qw->flags() & Qt::FramelessWindowHint);
  struct Case {
    const char* name;
    DWORD remove;
    Qt::WindowFlags shown;
  };
  const Case cases[] = {
      {"no maximise box", WS_MAXIMIZEBOX, Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint},
      {"no minimise box", WS_MINIMIZEBOX, Qt::WindowCloseButtonHint},
      {"no system menu", WS_SYSMENU, {}},
  };
  for (const Case& c : cases) {
    top.ModifyStyle(c.remove, 0);
    EXPECT_EQ(qw->flags() & buttons, c.shown) << c.name;
    EXPECT_TRUE(qw->isVisible()) << c.name;
  }
  top.ModifyStyle(0, WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  EXPECT_EQ(qw->flags() & buttons, buttons);
  top.DestroyWindow();
}

TEST_F(ScreenHostTest, NativeChildFollowsItsWindow) {
  Recorder top, view;
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"浏览", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  ASSERT_TRUE(view.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 20, 110, 120), &top, 5));
  std::uintptr_t id = GetNativeWindowId(view);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetNativeWindowId(view), id);
  EXPECT_EQ(GetNativeWindowId(top), static_cast<std::uintptr_t>(ScreenWindowOf(top)->winId()));
  QWindow* host = ScreenWindowOf(top);
  ASSERT_NE(host, nullptr);
  QWindow* native = nullptr;
  for (QObject* child : host->children())
    if (auto* w = qobject_cast<QWindow*>(child)) native = w;
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->geometry(), QRect(10, 20, 100, 100));
  view.MoveWindow(50, 60, 70, 80);
  EXPECT_EQ(native->geometry(), QRect(50, 60, 70, 80));
  view.ShowWindow(SW_HIDE);
  EXPECT_FALSE(native->isVisible());
  top.DestroyWindow();
}

// A process whose window lives in another program's slot (a page): a click in
// any of its windows, the layer's own or one inside it (the web engine's),
// gives that window the keyboard; before the embedding a click changes
// nothing (the window manager decides).
TEST_F(ScreenHostTest, APressInAnEmbeddedWindowTakesTheKeyboard) {
  Recorder host, slot, page;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"终端", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  ASSERT_TRUE(slot.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 210), &host, 1));
  const std::uintptr_t id = GetNativeWindowId(slot);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"页面", WS_POPUP | WS_VISIBLE, CRect(500, 0, 800, 200), nullptr, 0));
  desktop.RunUntilIdle();
  QWindow* own = ScreenWindowOf(page);
  ASSERT_NE(own, nullptr);
  auto* inner = new QWindow(own);  // the engine's window inside the page's (owned by it)
  inner->setGeometry(0, 0, 300, 200);
  inner->show();
  QWindow other;  // another program's window holds the keyboard
  other.setGeometry(0, 400, 100, 100);
  other.show();
  auto focusTo = [&](QWindow* w) {
    w->requestActivate();
    return desktop.RunUntil([&] { return QGuiApplication::focusWindow() == w; });
  };
  auto press = [&](QWindow* w) {
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(520, 20), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(20, 20), QPointF(520, 20), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
  };
  ASSERT_TRUE(focusTo(&other));
  press(inner);
  desktop.RunUntilIdle();
  EXPECT_EQ(QGuiApplication::focusWindow(), &other) << "not embedded yet";

  EmbedTopLevelOnScreen(page, id);
  for (QWindow* pressed : {inner, own}) {
    ASSERT_TRUE(focusTo(&other));
    press(pressed);
    EXPECT_TRUE(desktop.RunUntil([&] { return QGuiApplication::focusWindow() == pressed; }))
        << (pressed == own ? "the layer's window" : "the window inside it");
  }
  page.DestroyWindow();
  host.DestroyWindow();
}

// A native window of the process that the layer does not hold (the web
// engine's, inside the page's window) is given the keyboard on request,
// from another program's window too; one hidden or not the process's is
// not, and the keyboard stays where it was.
TEST_F(ScreenHostTest, ANativeWindowOfTheProcessIsGivenTheKeyboard) {
  Recorder page;
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"页面", WS_POPUP | WS_VISIBLE, CRect(500, 0, 800, 200), nullptr, 0));
  desktop.RunUntilIdle();
  QWindow* own = ScreenWindowOf(page);
  ASSERT_NE(own, nullptr);
  auto* inner = new QWindow(own);  // owned by the page's window
  inner->setGeometry(0, 0, 300, 200);
  inner->show();
  auto* hidden = new QWindow(own);
  hidden->setGeometry(0, 0, 30, 20);
  hidden->create();
  QWindow other;
  other.setGeometry(0, 400, 100, 100);
  other.show();
  other.requestActivate();
  ASSERT_TRUE(desktop.RunUntil([&] { return QGuiApplication::focusWindow() == &other; }));

  struct Row {
    const char* what;
    std::uintptr_t id;
    BOOL given;
  };
  const Row rows[] = {
      {"a hidden window", static_cast<std::uintptr_t>(hidden->winId()), FALSE},
      {"no window of the process", static_cast<std::uintptr_t>(inner->winId()) + 0x10000, FALSE},
      {"none", 0, FALSE},
      {"the window inside the page's", static_cast<std::uintptr_t>(inner->winId()), TRUE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(GiveKeyboardToNativeWindow(row.id), row.given);
    QWindow* want = row.given ? inner : &other;
    EXPECT_TRUE(desktop.RunUntil([&] { return QGuiApplication::focusWindow() == want; }));
  }
  page.DestroyWindow();
}

// On X the keys go to the window under the pointer when it lies inside the
// window with the input focus: a page's native child (inside the terminal's
// window) gets those typed over it while the engine's window in it is not
// on the screen. They go where the process's keys go, as those the screen
// gives its top-level window do: to the focus window, and where no window
// of the process has the focus nor is active (a page program the terminal
// never gave the keyboard), to the top-level window the screen gave them.
TEST_F(ScreenHostTest, KeysTheScreenGivesANativeChildGoWhereTheProcesssKeysGo) {
  Recorder page, pane;
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"页面", WS_POPUP, CRect(500, 0, 800, 200), nullptr, 0));
  ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &page, 1));
  page.ShowWindow(SW_SHOWNOACTIVATE);
  const std::uintptr_t id = GetNativeWindowId(pane);
  ASSERT_NE(id, 0u);
  desktop.RunUntilIdle();
  QWindow* top = ScreenWindowOf(page);
  ASSERT_NE(top, nullptr);
  QWindow* native = nullptr;
  for (QWindow* w : QGuiApplication::allWindows())
    if (w->handle() && static_cast<std::uintptr_t>(w->winId()) == id) native = w;
  ASSERT_NE(native, nullptr);
  for (bool focused : {false, true}) {
    if (focused) page.SetFocus();
    ASSERT_EQ(::GetFocus(), focused ? page.m_hWnd : nullptr);
    ASSERT_EQ(::GetActiveWindow(), focused ? ::GetActiveWindow() : nullptr);
    for (QWindow* given : {native, top}) {
      SCOPED_TRACE(std::string(given == native ? "the native child" : "the top-level window") +
                   (focused ? ", the focus on the page" : ", no focus"));
      page.seen.clear();
      qt_handleKeyEvent(given, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, 1);
      qt_handleKeyEvent(given, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, 1);
      qt_handleKeyEvent(given, QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, QStringLiteral("6"), false, 1);
      qt_handleKeyEvent(given, QEvent::KeyRelease, Qt::Key_6, Qt::NoModifier, QStringLiteral("6"), false, 1);
      EXPECT_TRUE(desktop.RunUntil([&] { return page.Saw(WM_KEYDOWN, '6'); }));
      EXPECT_TRUE(page.Saw(WM_KEYDOWN, VK_RETURN));
      EXPECT_TRUE(page.Saw(WM_CHAR, '6'));
      if (given == top) {
        // A character an input method commits goes the same way.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中"));
        QCoreApplication::sendEvent(top, &commit);
        EXPECT_TRUE(desktop.RunUntil([&] { return page.Saw(WM_CHAR, u'中'); }));
      }
    }
  }
  page.DestroyWindow();
}

// An unowned pop-up is an application window (task-bar entry) the window
// manager handles; an owned one (the keyboard search, a tip) is a pop-up that
// bypasses it, placed exactly; an owned captioned dialog is framed and
// transient for its owner.
TEST_F(ScreenHostTest, UnownedPopupIsAnApplicationWindow) {
  CWnd main, tip, dialog;
  ASSERT_TRUE(main.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(tip.CreateEx(0, nullptr, u"", WS_POPUP | WS_BORDER | WS_VISIBLE, CRect(10, 10, 60, 30), &main, 0));
  ASSERT_TRUE(dialog.CreateEx(0, nullptr, u"通讯设置", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                              CRect(40, 60, 240, 160), &main, 0));
  desktop.RunUntilIdle();
  QWindow* qm = ScreenWindowOf(main);
  QWindow* qt = ScreenWindowOf(tip);
  QWindow* qd = ScreenWindowOf(dialog);
  ASSERT_TRUE(qm && qt && qd);
  EXPECT_EQ(qm->flags() & Qt::WindowType_Mask, Qt::Window);
  EXPECT_TRUE(qm->flags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(qm->flags() & Qt::BypassWindowManagerHint);
  EXPECT_EQ(qt->flags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(qt->flags() & Qt::BypassWindowManagerHint);
  EXPECT_TRUE(qt->flags() & Qt::FramelessWindowHint);
  EXPECT_EQ(qt->geometry(), QRect(10, 10, 50, 20));
  EXPECT_FALSE(qd->flags() & (Qt::BypassWindowManagerHint | Qt::FramelessWindowHint));
  EXPECT_EQ(qd->transientParent(), qm);
  EXPECT_EQ(qt->transientParent(), nullptr);
}

// A window with an owner stands above it whatever the kinds of both: on X
// only Qt's dialog kind carries WM_TRANSIENT_FOR, so every owned window the
// window manager handles is a dialog (a pop-up page with a task-bar entry
// too), and a borderless modal dialog (the trade login) is one of its
// windows, frameless and modal, so the boxes it opens stand above it; a
// modal box is modal for its owner. Owned pop-ups that run no modal loop
// (tips, lists, menus) still bypass the window manager.
TEST_F(ScreenHostTest, OwnedWindowsAreTransientDialogsAndModalOnesAreManaged) {
  desktop.ShowRealBoxes(true);
  CWnd main, page, tip;
  ASSERT_TRUE(main.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
  ASSERT_TRUE(page.CreateEx(WS_EX_APPWINDOW, nullptr, u"修改密码", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                            CRect(100, 100, 450, 350), &main, 0));
  ASSERT_TRUE(tip.CreateEx(0, nullptr, u"", WS_POPUP | WS_BORDER | WS_VISIBLE, CRect(10, 10, 60, 30), &main, 0));
  desktop.RunUntilIdle();
  QWindow* qm = ScreenWindowOf(main);
  QWindow* qp = ScreenWindowOf(page);
  ASSERT_TRUE(qm && qp && ScreenWindowOf(tip));
  EXPECT_EQ(qp->type(), Qt::Dialog);
  EXPECT_EQ(qp->transientParent(), qm);
  EXPECT_FALSE(ScreenWindowIsModal(page));
  EXPECT_TRUE(ScreenWindowOf(tip)->flags() & Qt::BypassWindowManagerHint);

  const DialogTemplate login = {WS_POPUP | DS_CENTER, 0, 0, 0, 200, 120, u"", 9, u"MS Shell Dlg", {}};
  static HWND boxOwner;
  boxOwner = nullptr;
  DLGPROC proc = [](HWND h, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg != WM_USER + 1) return FALSE;
    boxOwner = h;
    MessageBoxW(h, u"账号或密码错误", u"提示", MB_OK);
    return TRUE;
  };
  struct Seen {
    Qt::WindowType type = Qt::Widget;
    Qt::WindowFlags flags;
    QWindow* transient = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool modal = false;  // for the window manager
  } dialog, box;
  auto look = [](HWND h, Seen* seen) {
    QWindow* q = ScreenWindowOf(h);
    if (!q) return;
    *seen = Seen{q->type(), q->flags(), q->transientParent(), q->modality(), ScreenWindowIsModal(h)};
  };
  HWND dlg = nullptr, shownBox = nullptr;
  desktop.Until([&] {
    dlg = FindWindowW(WC_DIALOG, u"");
    return dlg && IsWindowVisible(dlg);
  });
  desktop.Then([&] {
    look(dlg, &dialog);
    PostMessageW(dlg, WM_USER + 1, 0, 0);
  });
  desktop.Until([&] { return (shownBox = FindWindowW(nullptr, u"提示")) != nullptr && IsWindowVisible(shownBox); });
  desktop.Then([&] {
    look(shownBox, &box);
    desktop.Key(VK_RETURN);
  });
  desktop.Until([&] { return !IsWindow(shownBox); });
  desktop.Then([&] { EndDialog(dlg, IDOK); });
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &login, main.m_hWnd, proc, 0), IDOK);
  EXPECT_FALSE(desktop.StepsTimedOut());
  EXPECT_EQ(dialog.type, Qt::Dialog);
  EXPECT_TRUE(dialog.flags & Qt::FramelessWindowHint);
  EXPECT_FALSE(dialog.flags & Qt::BypassWindowManagerHint) << "an override-redirect window covers its boxes";
  EXPECT_EQ(dialog.transient, qm);
  EXPECT_TRUE(dialog.modal);
  // Qt is not told: it would keep the input of the windows beneath from
  // the layer (see InputOnTheWindowsABoxKeepsDisabledReachesTheBox).
  EXPECT_EQ(dialog.modality, Qt::NonModal);
  ASSERT_EQ(boxOwner, dlg);
  EXPECT_EQ(box.type, Qt::Dialog);
  EXPECT_FALSE(box.flags & (Qt::BypassWindowManagerHint | Qt::FramelessWindowHint));
  EXPECT_NE(box.transient, nullptr);
  EXPECT_NE(box.transient, qm) << "the box stands above the dialog it was opened over";
  EXPECT_TRUE(box.modal);
  EXPECT_EQ(box.modality, Qt::NonModal);
  tip.DestroyWindow();
  page.DestroyWindow();
  main.DestroyWindow();
}

// A box's owner and the window that owns that one (the trade login over the
// main window) are disabled while the box runs, and the screen still gives
// them input: the window manager focuses the window pressed, and Qt focuses
// it itself without one. A press on either, as the screen delivers it, brings
// the box forward, and Enter typed while that window has the screen's
// keyboard answers the box: the layer routes both by its own focus (Qt,
// told the windows were modal, kept all input from the windows beneath).
TEST_F(ScreenHostTest, InputOnTheWindowsABoxKeepsDisabledReachesTheBox) {
  desktop.ShowRealBoxes(true);
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
  desktop.RunUntilIdle();
  const DialogTemplate login = {WS_POPUP | DS_CENTER, 0, 0, 0, 200, 120, u"", 9, u"MS Shell Dlg", {}};
  // The login asks twice, then closes; a box left open is ended with every
  // loop once the steps time out, and the login then closes at once.
  static TestDesktop* desk;
  static int boxes;
  desk = &desktop;
  boxes = 0;
  DLGPROC proc = [](HWND h, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg != WM_USER + 1) return FALSE;
    MessageBoxW(h, u"账号或密码错误", u"提示", MB_OK);
    if (++boxes == 2 || desk->StepsTimedOut())
      EndDialog(h, IDOK);
    else
      PostMessageW(h, WM_USER + 1, 0, 0);
    return TRUE;
  };
  auto pressAndEnter = [](QWindow* w) {
    const QPointF at(5, 5), global = at + w->geometry().topLeft();
    qt_handleMouseEvent(w, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier, 0);
    qt_handleMouseEvent(w, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier, 0);
    qt_handleKeyEvent(w, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, 1);
    qt_handleKeyEvent(w, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, 1);
  };
  HWND dlg = nullptr, box = nullptr;
  desktop.Until([&] {
    dlg = FindWindowW(WC_DIALOG, u"");
    return dlg && IsWindowVisible(dlg);
  });
  desktop.Then([&] { PostMessageW(dlg, WM_USER + 1, 0, 0); });
  // Once on the login's background, once on the main window behind it.
  for (bool onMain : {false, true}) {
    desktop.Until([&] { return (box = FindWindowW(nullptr, u"提示")) != nullptr && IsWindowVisible(box); });
    desktop.Then([&, onMain] { pressAndEnter(ScreenWindowOf(onMain ? main.m_hWnd : dlg)); });
    desktop.Until([&] { return !IsWindow(box); });
  }
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &login, main.m_hWnd, proc, 0), IDOK);
  EXPECT_FALSE(desktop.StepsTimedOut()) << "a box stayed open after a press and Enter on a window beneath it";
  EXPECT_EQ(boxes, 2);
  main.DestroyWindow();
}

// A modifier is held only while it is down. Alt goes down on a pop-up, whose
// release never reaches the process (the window manager closed the pop-up
// on Alt+F4, and the release went to a page's window or another program):
// once a window of the process gets the keyboard the layer asks the screen,
// a stand-in here, and a dialog shown next takes Esc and Enter as keys, not
// as Alt's system keys. A window that gets the keyboard while Alt is still
// down keeps it held.
TEST_F(ScreenHostTest, AModifierWhoseReleaseWentElsewhereIsUpOnceAWindowGetsTheKeyboard) {
  static bool altDown;
  altDown = true;
  SetScreenModifiersSource([](ScreenModifiers* held) {
    held->alt = altDown;
    return true;
  });
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
  Recorder popup;
  ASSERT_TRUE(popup.CreateEx(0, nullptr, u"公告", WS_POPUP | WS_VISIBLE, CRect(200, 150, 550, 400), &main, 0));
  desktop.RunUntilIdle();
  popup.SetFocus();
  qt_handleKeyEvent(ScreenWindowOf(popup), QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, QString(), false, 1);
  desktop.RunUntilIdle();
  ASSERT_LT(GetKeyState(VK_MENU), 0) << "Alt pressed on the pop-up is not held";
  ScreenWindowOf(main)->requestActivate();
  desktop.RunUntilIdle();
  EXPECT_LT(GetKeyState(VK_MENU), 0) << "Alt still down was taken as up";
  ScreenWindowOf(popup)->requestActivate();
  desktop.RunUntilIdle();
  popup.DestroyWindow();  // closed on F4; Alt comes up elsewhere
  altDown = false;

  DLGPROC proc = [](HWND h, UINT msg, WPARAM w, LPARAM) -> INT_PTR {
    if (msg == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
      EndDialog(h, LOWORD(w));
      return TRUE;
    }
    // Esc or Enter taken as a system key (Alt held still) ends the dialog
    // at once, the wrong outcome, as does the steps' own Esc once they ran
    // out (it comes with Alt held too).
    if (msg == WM_SYSKEYDOWN) EndDialog(h, IDABORT);
    return FALSE;
  };
  const DialogTemplate about = {WS_POPUP | WS_CAPTION | DS_CENTER, 0, 0, 0, 200, 120, u"版本信息", 9,
                                u"MS Shell Dlg", {}};
  const struct {
    int key;
    const char16_t* text;
    INT_PTR result;
  } rows[] = {{Qt::Key_Escape, u"\x1b", IDCANCEL}, {Qt::Key_Return, u"\r", IDOK}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.result == IDOK ? "Enter" : "Esc");
    HWND dlg = nullptr;
    desktop.Until([&] {
      dlg = FindWindowW(WC_DIALOG, u"版本信息");
      return dlg && IsWindowVisible(dlg) && ScreenWindowOf(dlg) != nullptr;
    });
    desktop.Then([&] {
      ScreenWindowOf(dlg)->requestActivate();  // the window manager focuses the dialog
      QCoreApplication::processEvents();
    });
    desktop.Then([&] {
      const QString text = QString::fromUtf16(row.text);
      qt_handleKeyEvent(ScreenWindowOf(dlg), QEvent::KeyPress, row.key, Qt::NoModifier, text, false, 1);
      qt_handleKeyEvent(ScreenWindowOf(dlg), QEvent::KeyRelease, row.key, Qt::NoModifier, text, false, 1);
    });
    desktop.Until([&] { return !IsWindow(dlg); }, 20000);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &about, main.m_hWnd, proc, 0), row.result);
    EXPECT_FALSE(desktop.StepsTimedOut());
    EXPECT_GE(GetKeyState(VK_MENU), 0) << "Alt is held still";
  }
  SetScreenModifiersSource(nullptr);
  main.DestroyWindow();
}

// SetForegroundWindow brings the window forward on screen, also when the
// window manager minimised it meanwhile (a second start shows the first
// instance's window): un-minimised and asked to be the active window.
TEST_F(ScreenHostTest, ForegroundWindowComesBackFromMinimised) {
  CWnd main, other;
  ASSERT_TRUE(main.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"其他", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  desktop.RunUntilIdle();
  QWindow* qm = ScreenWindowOf(main);
  ASSERT_NE(qm, nullptr);
  qm->setWindowStates(Qt::WindowMinimized);  // as the window manager would
  ASSERT_TRUE(qm->windowStates() & Qt::WindowMinimized);
  EXPECT_TRUE(SetForegroundWindow(main));
  EXPECT_FALSE(qm->windowStates() & Qt::WindowMinimized);
  EXPECT_TRUE(qm->isVisible());
  EXPECT_EQ(GetActiveWindow(), main.m_hWnd);
  other.DestroyWindow();
  main.DestroyWindow();
}

// The frame's minimise (SC_MINIMIZE, as a caption-less window's own button
// sends it) minimises the window on screen, and SC_RESTORE brings it back
// as it was, maximised. The window manager's own iconify and restore set
// IsIconic: a change to the window meanwhile (its title) leaves it
// iconified, the program's minimise works again after the restore, and so
// does a second start's SW_SHOWNORMAL.
TEST_F(ScreenHostTest, MinimiseReachesTheScreenAndTheScreensIconifyReachesTheWindow) {
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                            CRect(0, 0, 400, 300), nullptr, 0));
  main.ShowWindow(SW_MAXIMIZE);
  desktop.RunUntilIdle();
  QWindow* qm = ScreenWindowOf(main);
  ASSERT_NE(qm, nullptr);
  CRect maximised;
  main.GetWindowRect(&maximised);
  auto minimisedOnScreen = [&] { return (qm->windowStates() & Qt::WindowMinimized) != 0; };

  main.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  desktop.RunUntilIdle();
  EXPECT_TRUE(main.IsIconic());
  EXPECT_TRUE(minimisedOnScreen());
  EXPECT_TRUE(qm->isVisible());
  main.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  desktop.RunUntilIdle();
  EXPECT_FALSE(main.IsIconic());
  EXPECT_FALSE(minimisedOnScreen());
  EXPECT_TRUE(main.IsZoomed()) << "back maximised, as before";
  CRect back;
  main.GetWindowRect(&back);
  EXPECT_EQ(back, maximised);

  qm->setWindowStates(qm->windowStates() | Qt::WindowMinimized);  // as the window manager would
  desktop.RunUntilIdle();
  EXPECT_TRUE(main.IsIconic());
  main.SetWindowText(u"新标题");
  desktop.RunUntilIdle();
  EXPECT_TRUE(minimisedOnScreen()) << "a change to the window does not restore it";
  qm->setWindowStates(qm->windowStates() & ~Qt::WindowMinimized);
  desktop.RunUntilIdle();
  EXPECT_FALSE(main.IsIconic());

  main.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  desktop.RunUntilIdle();
  EXPECT_TRUE(minimisedOnScreen()) << "minimised again after the window manager's restore";
  main.ShowWindow(SW_SHOWNORMAL);
  desktop.RunUntilIdle();
  EXPECT_FALSE(minimisedOnScreen());
  EXPECT_TRUE(main.IsZoomed());
  main.DestroyWindow();
}

// The screen's maximised state follows the window's: a maximised window
// the program restores leaves it even when its rectangle stays (restored to
// a rectangle as large as the work area), where the window manager would
// otherwise keep the window maximised whatever rectangle it is given later.
TEST_F(ScreenHostTest, RestoreLeavesTheScreensMaximisedStateWhateverTheRectangle) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, CRect(work), nullptr, 0));
  main.ShowWindow(SW_MAXIMIZE);
  desktop.RunUntilIdle();
  QWindow* qm = ScreenWindowOf(main);
  ASSERT_NE(qm, nullptr);
  EXPECT_TRUE(MaximisedOnScreen(qm));

  main.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  desktop.RunUntilIdle();
  EXPECT_FALSE(main.IsZoomed());
  EXPECT_FALSE(MaximisedOnScreen(qm)) << "restored to the rectangle it had";

  // Minimised while restored and brought back: the state stays as it is.
  main.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  desktop.RunUntilIdle();
  main.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  desktop.RunUntilIdle();
  EXPECT_FALSE(main.IsIconic());
  EXPECT_FALSE(main.IsZoomed());
  EXPECT_EQ(qm->windowStates(), Qt::WindowNoState);
  main.DestroyWindow();
}

// The screen's own maximise (a window manager's key or window menu) is the
// program's: the window is zoomed and gets WM_SIZE for it (its layout runs,
// its caption's buttons show restore), whichever of the state and its
// resize report comes first, and the screen's state holds through the
// layer's changes that follow. The program's restore (the bar's button)
// brings back the rectangle the window had and lifts the screen's state;
// so does the window manager's own restore; iconified and restored by the
// window manager, the window comes back maximised.
TEST_F(ScreenHostTest, TheScreensMaximiseIsTheWindowsAndHolds) {
  const CRect normal(100, 80, 500, 380);
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    bool reportFirst;  // the resize and move reports before the state, else after it
    bool screenRestores;  // the window manager restores it, else the program (SC_RESTORE)
  };
  const Case cases[] = {
      {"the state, then its reports; the program restores", false, false},
      {"the reports, then the state; the program restores", true, false},
      {"the state, then its reports; the window manager restores", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder main;
    QWindow* qm = ShowMain(main, normal);
    ASSERT_NE(qm, nullptr);
    main.seen.clear();

    // As the window manager maximises it.
    if (c.reportFirst) Report(qm, work);
    qm->setWindowStates(Qt::WindowMaximized);
    desktop.RunUntilIdle();
    EXPECT_TRUE(main.IsZoomed());
    EXPECT_TRUE(main.Saw(WM_SIZE, SIZE_MAXIMIZED)) << "the window was not told it is maximised";
    main.SetWindowText(u"新标题");  // a change of the window the host takes
    desktop.RunUntilIdle();
    EXPECT_TRUE(MaximisedOnScreen(qm)) << "the screen's maximise was undone";

    // Iconified and restored by the window manager: back maximised.
    qm->setWindowStates(Qt::WindowMinimized | Qt::WindowMaximized);
    desktop.RunUntilIdle();
    EXPECT_TRUE(main.IsIconic());
    qm->setWindowStates(Qt::WindowMaximized);
    desktop.RunUntilIdle();
    EXPECT_FALSE(main.IsIconic());
    EXPECT_TRUE(main.IsZoomed()) << "not back maximised";
    EXPECT_TRUE(MaximisedOnScreen(qm));

    main.seen.clear();
    if (c.screenRestores)
      qm->setWindowStates(Qt::WindowNoState);
    else
      main.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    desktop.RunUntilIdle();
    EXPECT_FALSE(main.IsZoomed());
    EXPECT_TRUE(main.Saw(WM_SIZE, SIZE_RESTORED));
    EXPECT_FALSE(MaximisedOnScreen(qm));
    CRect back;
    main.GetWindowRect(&back);
    EXPECT_EQ(Text(back), Text(normal)) << "not back to the rectangle it had";
    main.DestroyWindow();
  }
}

// The window's state is the layer's alone, whatever the screen did last:
// the program's restore right after the window manager's maximise restores
// the window to the rectangle it had before that maximise began, whatever
// order and batching its state and its resize report come in: the state
// first (its reports with it or in a later batch), the reports first in the
// same batch, or the reports in one batch and the state in a later one (the
// event loop run between them, half a second on a busy program, as when a
// window manager sets the state a moment after its configure). A move or
// resize the user made before the maximise is the rectangle to come back
// to, also one that covers the work area (the user turns to the maximise a
// second later: a state that has not come by then is no maximise's); a
// window as large as the work area (a 1024 x 768 screen) is restored all
// the same, leaving the screen's state. A maximise or restore the
// window manager makes while the window is iconified (a task bar's menu),
// its reports of the new rectangle sent at once, is taken as the window
// comes back: the window is told its state (its caption's button follows)
// and the program's restore then brings back the rectangle it had before.
TEST_F(ScreenHostTest, TheProgramsRestoreFollowsTheScreensLastMaximise) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  const CRect normal(100, 80, 500, 380), resized(120, 90, 420, 290), moved(60, 50, 460, 350);
  const CRect whole(work.left(), work.top(), work.right() + 1, work.bottom() + 1);
  enum class Way {
    kStateFirst,
    kReportsInALaterBatch,  // the state, then its reports once the event loop has run
    kReportsFirst,
    kStateInALaterBatch,
    kWhileIconified,
    kRestoredWhileIconified
  };
  struct Case {
    const char* name;
    Way way;
    CRect shown;        // the rectangle the window shows at
    const CRect* user;  // the user's move or resize before the maximise (none: null)
  };
  const Case cases[] = {
      {"the state, then its reports", Way::kStateFirst, normal, nullptr},
      {"the reports, then the state", Way::kReportsFirst, normal, nullptr},
      {"the reports, then the state in a later batch", Way::kStateInALaterBatch, normal, nullptr},
      {"resized by the user, then the state and its reports", Way::kStateFirst, normal, &resized},
      {"resized by the user, then the reports and the state", Way::kReportsFirst, normal, &resized},
      {"resized by the user, then the reports, the state in a later batch", Way::kStateInALaterBatch, normal,
       &resized},
      {"moved by the user, then the reports, the state in a later batch", Way::kStateInALaterBatch, normal, &moved},
      {"sized by the user to the work area, then the state", Way::kStateFirst, normal, &whole},
      {"sized by the user to the work area, then the state, its reports in a later batch",
       Way::kReportsInALaterBatch, normal, &whole},
      {"sized by the user to the work area, then the reports and the state", Way::kReportsFirst, normal, &whole},
      {"sized by the user to the work area, then the reports, the state in a later batch", Way::kStateInALaterBatch,
       normal, &whole},
      {"as large as the work area, the state in a later batch", Way::kStateInALaterBatch, whole, nullptr},
      {"as large as the work area, the state first", Way::kStateFirst, whole, nullptr},
      {"maximised while iconified", Way::kWhileIconified, normal, nullptr},
      {"maximised, then restored while iconified", Way::kRestoredWhileIconified, normal, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder main;
    QWindow* qm = ShowMain(main, c.shown);
    ASSERT_NE(qm, nullptr);
    CRect before = c.shown;
    if (c.user) {
      Report(qm, QRect(c.user->left, c.user->top, c.user->Width(), c.user->Height()));
      desktop.RunUntilIdle();
      before = *c.user;
      CRect now;
      main.GetWindowRect(&now);
      ASSERT_EQ(Text(now), Text(before)) << "the user's change was not taken";
      desktop.Advance(1000);  // the user turns to the maximise
    }
    // While the window is iconified, the window manager changes its state
    // and sends the reports of its new rectangle. The offscreen screen moves
    // only a window in no state: the window is put in none for them, the
    // host seeing no state change until the window comes back.
    auto whileIconified = [&](Qt::WindowStates state, const QRect& rect) {
      qm->setWindowStates(Qt::WindowMinimized);
      desktop.RunUntilIdle();
      ASSERT_TRUE(main.IsIconic());
      qm->blockSignals(true);
      qm->setWindowStates(Qt::WindowNoState);
      Report(qm, rect);
      qm->setWindowStates(Qt::WindowMinimized | state);
      desktop.RunUntilIdle();
      qm->blockSignals(false);
      ASSERT_TRUE(main.IsIconic());
      main.seen.clear();
      qm->setWindowStates(state);  // back
      desktop.RunUntilIdle();
      EXPECT_FALSE(main.IsIconic());
    };
    main.seen.clear();
    switch (c.way) {
      case Way::kStateFirst: qm->setWindowStates(Qt::WindowMaximized); break;
      case Way::kReportsInALaterBatch:
        qm->setWindowStates(Qt::WindowMaximized);
        desktop.RunUntilIdle();
        Report(qm, work);
        break;
      case Way::kReportsFirst:
        Report(qm, work);
        qm->setWindowStates(Qt::WindowMaximized);
        break;
      case Way::kStateInALaterBatch:
        Report(qm, work);
        desktop.Advance(500);  // the event loop runs its timers in between, a busy program late
        qm->setWindowStates(Qt::WindowMaximized);
        break;
      case Way::kWhileIconified: whileIconified(Qt::WindowMaximized, work); break;
      case Way::kRestoredWhileIconified:
        qm->setWindowStates(Qt::WindowMaximized);
        desktop.RunUntilIdle();
        ASSERT_TRUE(main.IsZoomed());
        whileIconified(Qt::WindowNoState, QRect(normal.left, normal.top, normal.Width(), normal.Height()));
        EXPECT_FALSE(main.IsZoomed()) << "the restore made while iconified was not taken";
        EXPECT_TRUE(main.Saw(WM_SIZE, SIZE_RESTORED));
        break;
    }
    desktop.RunUntilIdle();
    if (c.way != Way::kRestoredWhileIconified) {
      EXPECT_TRUE(main.IsZoomed()) << "the screen's maximise was not taken";
      EXPECT_TRUE(main.Saw(WM_SIZE, SIZE_MAXIMIZED)) << "the window was not told it is maximised";
      CRect now;
      main.GetWindowRect(&now);
      EXPECT_EQ(Text(now), Text(whole));
      main.seen.clear();
      main.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);  // the bar's restore
      desktop.RunUntilIdle();
      EXPECT_FALSE(main.IsZoomed());
      EXPECT_TRUE(main.Saw(WM_SIZE, SIZE_RESTORED));
      EXPECT_FALSE(MaximisedOnScreen(qm)) << "the program's restore left the screen's maximise";
    }
    CRect back;
    main.GetWindowRect(&back);
    EXPECT_EQ(Text(back), Text(before)) << "not back to the rectangle it had";
    const QRect onScreen = qm->geometry();
    EXPECT_EQ(Text(CRect(onScreen.left(), onScreen.top(), onScreen.right() + 1, onScreen.bottom() + 1)), Text(before))
        << "not back on the screen";
    main.DestroyWindow();
  }
}

// A window whose layout takes long (a large frame on a loaded machine)
// waits for the maximise's state a second from the end of the layout its
// resize report ran, not from the report's coming: the state that comes in
// the next read of the screen's queue is still the maximise's, and the
// program's restore brings back the rectangle the window had before it.
// The reports come as Qt delivers them (the window at the work area's corner
// is only resized); every way through the wait keeps its outcome: the state
// first, the state right behind its report, the report and the state in a
// later batch, a report that takes the window elsewhere before any state
// (the user's resize then move, a maximise later), a report with no state
// for a second (the user's resize, or a window manager that maximises
// without _NET_WM_STATE: a maximise later comes back to the work area),
// and a maximise made while the window is iconified.
TEST_F(ScreenHostTest, TheWaitForAMaximisesStateCountsFromTheEndOfTheLayout) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  const CRect corner(work.left(), work.top(), work.left() + 400, work.top() + 300);
  const CRect elsewhere(60, 50, 460, 350);
  const CRect whole(work.left(), work.top(), work.right() + 1, work.bottom() + 1);
  constexpr DWORD kLayoutTakes = 1500;
  enum class Way {
    kStateFirst,
    kStateBehindTheReport,  // in the same batch
    kStateInTheNextBatch,
    kStateLater,            // 0.9 s after the layout ended
    kMovedElsewhere,        // before any state; the maximise a second later
    kNoState,               // for a second; the maximise's state later
    kWhileIconified,
  };
  struct Case {
    const char* name;
    Way way;
    const CRect& back;  // the rectangle the program's restore brings back
  };
  const Case cases[] = {
      {"the state, then its report", Way::kStateFirst, corner},
      {"the report, the state right behind it", Way::kStateBehindTheReport, corner},
      {"the report, the state in the next batch", Way::kStateInTheNextBatch, corner},
      {"the report, the state 0.9 s after the layout", Way::kStateLater, corner},
      {"the report, then one moving the window elsewhere", Way::kMovedElsewhere, elsewhere},
      {"the report and no state for a second", Way::kNoState, whole},
      {"maximised while iconified", Way::kWhileIconified, corner},
  };
  const auto rectOf = [](const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder main;
    QWindow* qm = ShowMain(main, corner);
    ASSERT_NE(qm, nullptr);
    main.layoutTakes = kLayoutTakes;
    // The window manager's report of the window's new rectangle, taken as
    // the event loop next runs; the loop then goes on to what it was asked
    // to run at once (a later batch of the screen's events comes after).
    const auto report = [&](const CRect& r) {
      qm->setGeometry(rectOf(r));
      desktop.RunUntilIdle();
      bool passed = false;
      QTimer::singleShot(0, qm, [&] { passed = true; });
      ASSERT_TRUE(desktop.RunUntil([&] { return passed; }));
      CRect now;
      main.GetWindowRect(&now);
      ASSERT_EQ(Text(now), Text(r)) << "the report was not taken";
    };
    const auto maximise = [&] { qm->setWindowStates(Qt::WindowMaximized); };
    main.seen.clear();
    switch (c.way) {
      case Way::kStateFirst: maximise(); break;
      case Way::kStateBehindTheReport: {
        // Qt tells the new height right after the window's resize report.
        QMetaObject::Connection behind;
        behind = QObject::connect(qm, &QWindow::heightChanged, [&](int) {
          QObject::disconnect(behind);
          maximise();
        });
        report(whole);
        break;
      }
      case Way::kStateInTheNextBatch:
        report(whole);
        maximise();
        break;
      case Way::kStateLater:
        report(whole);
        desktop.Advance(900);
        maximise();
        break;
      case Way::kMovedElsewhere:
        report(whole);
        report(elsewhere);
        desktop.Advance(1000);
        maximise();
        break;
      case Way::kNoState:
        report(whole);
        desktop.Advance(1000);
        EXPECT_FALSE(main.IsZoomed());
        maximise();
        break;
      case Way::kWhileIconified:
        // The offscreen screen moves only a window in no state (see above).
        qm->setWindowStates(Qt::WindowMinimized);
        desktop.RunUntilIdle();
        ASSERT_TRUE(main.IsIconic());
        qm->blockSignals(true);
        qm->setWindowStates(Qt::WindowNoState);
        report(whole);
        qm->setWindowStates(Qt::WindowMinimized | Qt::WindowMaximized);
        desktop.RunUntilIdle();
        qm->blockSignals(false);
        ASSERT_TRUE(main.IsIconic());
        maximise();  // back
        break;
    }
    desktop.RunUntilIdle();
    EXPECT_TRUE(main.IsZoomed()) << "the screen's maximise was not taken";
    EXPECT_TRUE(main.Saw(WM_SIZE, SIZE_MAXIMIZED)) << "the window was not told it is maximised";
    CRect now;
    main.GetWindowRect(&now);
    EXPECT_EQ(Text(now), Text(whole));
    main.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);  // the bar's restore
    desktop.RunUntilIdle();
    EXPECT_FALSE(main.IsZoomed());
    EXPECT_FALSE(MaximisedOnScreen(qm)) << "the program's restore left the screen's maximise";
    CRect back;
    main.GetWindowRect(&back);
    EXPECT_EQ(Text(back), Text(c.back)) << "not back to the rectangle it had before the maximise";
    main.DestroyWindow();
  }
}

// A native window shows only what no window above it covers: a panel
// placed above a page's native window stays whole, the native window
// hidden while covered entirely and whole again once the panel goes.
TEST_F(ScreenHostTest, NativeChildShowsOnlyWhatWindowsAboveItLeave) {
  CWnd top, area, page, panel;
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
  ASSERT_TRUE(area.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 50, 600, 400), &top, 1));
  ASSERT_TRUE(panel.CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 250, 600, 350), &area, 2));
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, 600, 350), &area, 3));
  ::SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_NE(GetNativeWindowId(page), 0u);
  QWindow* native = nullptr;
  for (QObject* child : ScreenWindowOf(top)->children())
    if (auto* w = qobject_cast<QWindow*>(child)) native = w;
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(native->mask().isEmpty());
  // Shown beneath the page: the page stays whole.
  panel.ShowWindow(SW_SHOWNA);
  EXPECT_TRUE(native->mask().isEmpty());
  EXPECT_TRUE(native->isVisible());
  // Raised above it: the page shows all but the panel.
  ::SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(native->mask(), QRegion(QRect(0, 0, 600, 250)));
  EXPECT_TRUE(native->isVisible());
  panel.MoveWindow(0, 0, 600, 350);
  EXPECT_FALSE(native->isVisible()) << "covered entirely";
  panel.MoveWindow(0, 300, 600, 50);
  EXPECT_TRUE(native->isVisible());
  EXPECT_EQ(native->mask(), QRegion(QRect(0, 0, 600, 300)));
  panel.DestroyWindow();
  EXPECT_TRUE(native->mask().isEmpty());
  top.DestroyWindow();
}

// A top-level window that never showed has no screen window. Its going, while
// another window holds a native child (a page's slot), leaves the host as it
// was: a tab's tool tip that never popped up goes with its tab.
TEST_F(ScreenHostTest, AWindowThatNeverShowedGoesWhileANativeChildLives) {
  CWnd top, slot, tip;
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
  ASSERT_TRUE(slot.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 50, 600, 400), &top, 1));
  ASSERT_NE(GetNativeWindowId(slot), 0u);
  ASSERT_TRUE(tip.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 80, 20), &top, 0));
  EXPECT_EQ(ScreenWindowOf(tip), nullptr);
  EXPECT_TRUE(tip.DestroyWindow());
  EXPECT_TRUE(::IsWindow(top));
  // The host still knows the window that did show, and its native child.
  ASSERT_NE(ScreenWindowOf(top), nullptr);
  slot.MoveWindow(0, 60, 500, 300);
  QWindow* native = nullptr;
  for (QObject* child : ScreenWindowOf(top)->children())
    if (auto* w = qobject_cast<QWindow*>(child)) native = w;
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->geometry(), QRect(0, 60, 500, 300));
  top.DestroyWindow();
}

// The input method: on while an edit has the focus, its candidates at the
// caret; its commits reach the edit as characters.
TEST_F(ScreenHostTest, InputMethodFollowsTheEditAndItsCaret) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"下单", WS_POPUP | WS_VISIBLE, CRect(50, 40, 350, 240), nullptr, 0));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(20, 30, 220, 54), &top, 1));
  CButton button;
  ASSERT_TRUE(button.Create(u"确定", WS_CHILD | WS_VISIBLE, CRect(20, 80, 100, 104), &top, 2));
  desktop.RunUntilIdle();
  QWindow* qw = ScreenWindowOf(top);
  ASSERT_NE(qw, nullptr);
  auto ask = [&] {
    QInputMethodQueryEvent q(Qt::ImEnabled | Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(qw, &q);
    return std::make_pair(q.value(Qt::ImEnabled).toBool(), q.value(Qt::ImCursorRectangle).toRect());
  };
  button.SetFocus();
  desktop.RunUntilIdle();
  EXPECT_FALSE(ask().first);
  edit.SetFocus();
  desktop.RunUntilIdle();
  auto [enabled, rect] = ask();
  EXPECT_TRUE(enabled);
  POINT caret{};
  ASSERT_TRUE(GetCaretPos(&caret));
  EXPECT_EQ(rect.topLeft(), QPoint(20 + caret.x, 30 + caret.y));
  EXPECT_GT(rect.height(), 8);

  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("中文"));
  QCoreApplication::sendEvent(qw, &commit);
  desktop.RunUntilIdle();
  EXPECT_EQ(GetWindowTextString(edit.m_hWnd), u"中文");
}

// A press in another program's window (here: another Qt window taking the
// focus) closes an open menu.
TEST_F(ScreenHostTest, MenuClosesWhenAnotherProgramTakesTheFocus) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"行情", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  desktop.RunUntilIdle();
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, 1, u"刷新");
  QWindow other;
  other.setGeometry(400, 0, 100, 100);
  desktop.Until([] { return FindWindowW(WC_POPUPMENU, nullptr) != nullptr; });
  desktop.Then([&] {
    other.show();
    other.requestActivate();
  });
  desktop.Until([] { return false; }, 30000);  // bounds the wait should the menu stay open
  EXPECT_FALSE(TrackPopupMenu(m, TPM_RETURNCMD, 20, 20, 0, owner.m_hWnd, nullptr));
  EXPECT_FALSE(desktop.StepsTimedOut());
  EXPECT_EQ(FindWindowW(WC_POPUPMENU, nullptr), nullptr);
  DestroyMenu(m);
}

// Qt reports no focused window when the window manager is late in focusing
// the next window (a dialog closed just before the menu opened): the menu
// stays open, and a press outside it still dismisses it.
TEST_F(ScreenHostTest, MenuStaysWhileNoWindowHasTheFocusForAMoment) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"行情", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  desktop.RunUntilIdle();
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, 1, u"刷新");
  bool openAfterTheGap = false;
  desktop.Until([] { return FindWindowW(WC_POPUPMENU, nullptr) != nullptr; });
  desktop.Then([&] { Q_EMIT qGuiApp->focusWindowChanged(nullptr); });
  desktop.Then([&] {
    QCoreApplication::processEvents();
    openAfterTheGap = FindWindowW(WC_POPUPMENU, nullptr) != nullptr;
    desktop.Click(owner.m_hWnd, 250, 150);
  });
  desktop.Until([] { return false; }, 30000);  // bounds the wait should the press not dismiss it
  EXPECT_FALSE(TrackPopupMenu(m, TPM_RETURNCMD, 20, 20, 0, owner.m_hWnd, nullptr));
  EXPECT_FALSE(desktop.StepsTimedOut());
  EXPECT_TRUE(openAfterTheGap);
  EXPECT_EQ(FindWindowW(WC_POPUPMENU, nullptr), nullptr);
  DestroyMenu(m);
}

// A report of the screen changes only what it reports: a resize the size,
// a move the place. Qt's geometry during a report may hold a place or a size
// no report has told (on X, a window manager putting its frame around a
// window as it maps it): the window keeps the place its last move gave (a
// box is centred on that place). A resize with a move (the frame's top-left
// corner dragged) takes both.
TEST_F(ScreenHostTest, AReportOfTheScreenChangesOnlyWhatItReports) {
  Recorder top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"在线升级", WS_POPUP | WS_VISIBLE, CRect(120, 60, 520, 380), nullptr, 0));
  desktop.RunUntilIdle();
  QWindow* qw = ScreenWindowOf(top);
  ASSERT_NE(qw, nullptr);
  struct Case {
    const char* name;
    QRect qtHolds;  // Qt's geometry as the reports arrive
    bool resize, move;  // the reports, a resize before a move as Qt sends them
    CRect want;
  };
  const Case cases[] = {
      {"a resize while Qt holds a place no move reported", QRect(0, 0, 400, 330), true, false,
       CRect(120, 60, 520, 390)},
      {"a move while Qt holds a size no resize reported", QRect(150, 90, 160, 160), false, true,
       CRect(150, 90, 550, 420)},
      {"a resize while Qt holds another place and size", QRect(10, 20, 400, 320), true, false,
       CRect(150, 90, 550, 410)},
      {"a resize and a move together", QRect(100, 50, 450, 370), true, true, CRect(100, 50, 550, 420)},
  };
  for (const Case& c : cases) {
    const QRect before = qw->geometry();
    qw->setGeometry(c.qtHolds);  // its own report of it waits in Qt's queue
    if (c.resize) {
      QResizeEvent report(c.qtHolds.size(), before.size());
      QCoreApplication::sendEvent(qw, &report);
    }
    if (c.move) {
      QMoveEvent report(c.qtHolds.topLeft(), before.topLeft());
      QCoreApplication::sendEvent(qw, &report);
    }
    CRect rc;
    top.GetWindowRect(&rc);
    EXPECT_EQ(Text(rc), Text(c.want)) << c.name;
    // A press the screen gives now, at a point of the window, lands on that
    // point of the window, whatever place Qt holds (a point of its own for
    // each case, so that no two presses make a double click).
    top.seen.clear();
    const int x = 30 + 20 * static_cast<int>(&c - cases);
    const QPointF at(x, 40);
    qt_handleMouseEvent(qw, at, at + qw->geometry().topLeft(), Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, 0);
    qt_handleMouseEvent(qw, at, at + qw->geometry().topLeft(), Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, 0);
    desktop.RunUntilIdle();
    ASSERT_TRUE(top.Saw(WM_LBUTTONDOWN)) << c.name << ": the press reached no window";
    for (const MSG& m : top.seen) {
      if (m.message != WM_LBUTTONDOWN) continue;
      EXPECT_EQ(std::to_string(LOWORD(m.lParam)) + "," + std::to_string(HIWORD(m.lParam)),
                std::to_string(x) + ",40")
          << c.name;
    }
  }
  top.DestroyWindow();
}

// On screen the metrics report the real screen; without the host, the
// desktop's size again.
TEST_F(ScreenHostTest, ScreenSizeIsTheRealScreens) {
  QRect real = QGuiApplication::primaryScreen()->virtualGeometry();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), real.width());
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), real.height());
  // The work area is the screen's own: the whole screen without panels, no
  // simulated task bar.
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  RECT area{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.left, free.left());
  EXPECT_EQ(area.top, free.top());
  EXPECT_EQ(area.right, free.right() + 1);
  EXPECT_EQ(area.bottom, free.bottom() + 1);
  DisableScreenHost();
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.bottom, 1080 - 40);  // the test desktop's task bar
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EnableScreenHost();
}

}  // namespace

}  // namespace win_host_test
