// The on-screen host: each top-level window is a QRasterWindow that shows
// the window's backing picture and turns Qt's input into the platform's
// messages (through the same routing as the test desktop's input).
#include "platform/mfc/afx.h"
#include "platform/controls/win_controls.h"
#include "platform/window/win_host.h"
#include "platform/window/win_icons.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_qtkeys.h"
#include "platform/window/win_x11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QWheelEvent>

#include <xcb/xcb.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

using namespace winhost;

namespace {

UINT VkFromQtKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    case Qt::Key_Slash: return VK_OEM_2;
    default: return 0;
  }
}

Qt::CursorShape ShapeFor(HCURSOR cursor) {
  switch (CursorShapeOf(cursor)) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

namespace winhost {

void HostWindow::paintEvent(QPaintEvent*) {
  QImage* img = TopLevelBacking(hwnd_);
  if (!img) return;
  QPainter p(this);
  p.drawImage(QPoint(0, 0), *img);
}

// The window's place on the screen as its own record has it, which finds
// the window under a point: Qt's place may be one the screen has not
// reported (see resizeEvent), and a press there would land beside the
// point pressed.
QPoint HostWindow::Place() const {
  RECT rc{};
  return GetWindowRect(hwnd_, &rc) ? QPoint(rc.left, rc.top) : geometry().topLeft();
}

POINT HostWindow::Screen(const QPointF& local) const {
  const QPoint g = Place() + local.toPoint();
  return POINT{g.x(), g.y()};
}

namespace {
// The modifier keys as an input event of the screen has them.
void TakeModifiers(Qt::KeyboardModifiers m) {
  SetKeyDown(VK_SHIFT, m & Qt::ShiftModifier);
  SetKeyDown(VK_CONTROL, m & Qt::ControlModifier);
}
}  // namespace

void HostWindow::Modifiers(Qt::KeyboardModifiers m) { TakeModifiers(m); }

void HostWindow::mousePressEvent(QMouseEvent* e) {
  Modifiers(e->modifiers());
  MouseInput kind = e->button() == Qt::RightButton    ? MouseInput::RightDown
                    : e->button() == Qt::MiddleButton ? MouseInput::MiddleDown
                                                      : MouseInput::LeftDown;
  InjectMouse(kind, Screen(e->position()), 0, ScreenInputTime(e->timestamp()));
}

// Qt gives the second press of a double click as a press, then this; the
// layer makes that press a double click itself, by its class and its moment.
void HostWindow::mouseDoubleClickEvent(QMouseEvent*) {}

void HostWindow::mouseReleaseEvent(QMouseEvent* e) {
  Modifiers(e->modifiers());
  MouseInput kind = e->button() == Qt::RightButton    ? MouseInput::RightUp
                    : e->button() == Qt::MiddleButton ? MouseInput::MiddleUp
                                                      : MouseInput::LeftUp;
  InjectMouse(kind, Screen(e->position()));
}

void HostWindow::mouseMoveEvent(QMouseEvent* e) {
  Modifiers(e->modifiers());
  InjectMouse(MouseInput::Move, Screen(e->position()));
}

void HostWindow::wheelEvent(QWheelEvent* e) {
  InjectMouse(MouseInput::Wheel, Screen(e->position()), e->angleDelta().y());
}

bool HostWindow::event(QEvent* e) {
  if (e->type() == QEvent::Leave) InjectMouse(MouseInput::Move, POINT{-32000, -32000});
  if (e->type() == QEvent::InputMethod) {
    for (QChar c : static_cast<QInputMethodEvent*>(e)->commitString()) InjectChar(c.unicode(), hwnd_);
    return true;
  }
  if (e->type() == QEvent::InputMethodQuery) {
    AnswerInputMethod(static_cast<QInputMethodQueryEvent*>(e));
    return true;
  }
  return QRasterWindow::event(e);
}

// The input method is on while the focus is in an edit of this window,
// and places its candidates at the caret.
void HostWindow::AnswerInputMethod(QInputMethodQueryEvent* q) {
  HWND focus = GetFocus();
  WCHAR cls[32] = {};
  bool edit = focus && GetAncestor(focus, GA_ROOT) == hwnd_ && GetClassNameW(focus, cls, 32) > 0 &&
              WString(cls) == WC_EDIT;
  if (q->queries() & Qt::ImEnabled) q->setValue(Qt::ImEnabled, edit);
  if (q->queries() & Qt::ImHints) q->setValue(Qt::ImHints, static_cast<int>(Qt::ImhNone));
  if (q->queries() & Qt::ImCursorRectangle) {
    QRect r;
    HWND caretWnd = nullptr;
    RECT caret;
    if (edit && GetCaretRect(&caretWnd, &caret) && caretWnd == focus) {
      POINT tl{caret.left, caret.top};
      ClientToScreen(focus, &tl);
      r = QRect(QPoint(tl.x, tl.y) - Place(), QSize(caret.right - caret.left, caret.bottom - caret.top));
    }
    q->setValue(Qt::ImCursorRectangle, r);
  }
  q->accept();
}

namespace {
// A key the screen gave a window of the process goes where the process's
// keys go (the focus window, else the active one, else the top-level window
// `top` it was given to or lies in), whichever of its windows the screen
// gave it to.
void TakeKeyPress(QKeyEvent* e, HWND top) {
  TakeModifiers(e->modifiers());
  UINT vk = VkFromQtKey(e->key());
  if (vk) {
    InjectKey(vk, true, 1, top);
    return;
  }
  for (QChar c : e->text()) InjectChar(c.unicode(), top);
}

void TakeKeyRelease(QKeyEvent* e, HWND top) {
  UINT vk = VkFromQtKey(e->key());
  if (vk) InjectKey(vk, false, 1, top);
  TakeModifiers(e->modifiers());
}

// The native window of a child window (GetNativeWindowId). On X the keys go
// to the window under the pointer when it lies inside the window that has
// the input focus: a page's native child inside the terminal's window gets
// the keys typed with the pointer over it while the page's own window
// inside it is not on the screen (made anew as its first page comes).
class NativeChildWindow : public QWindow {
 public:
  NativeChildWindow(QWindow* parent, HWND top) : QWindow(parent), top_(top) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override { TakeKeyPress(e, top_); }
  void keyReleaseEvent(QKeyEvent* e) override { TakeKeyRelease(e, top_); }

 private:
  HWND top_;  // the child's top-level window
};
}  // namespace

void HostWindow::keyPressEvent(QKeyEvent* e) { TakeKeyPress(e, hwnd_); }

void HostWindow::keyReleaseEvent(QKeyEvent* e) { TakeKeyRelease(e, hwnd_); }

void HostWindow::exposeEvent(QExposeEvent* e) {
  // The window manager's frame, once it has put one around a window: the
  // margins placement keeps inside the work area.
  const QMargins m = frameMargins();
  if (!m.isNull()) SetNativeFrameMargins(m.left(), m.top(), m.right(), m.bottom());
  QRasterWindow::exposeEvent(e);
}

void HostWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

}  // namespace winhost

namespace {

// An owned window without caption is a pop-up of its owner (menus, tips,
// drop-down lists, the keyboard search): the program places, shows, raises
// and closes it itself, so the window manager never sees it. One that runs
// modally (a borderless modal dialog) is the window manager's like any
// dialog: it opens boxes and dialogs of its own, which the window manager
// can only keep above a window it manages.
bool OwnedPopup(const TopLevelInfo& info) { return info.popup && info.owned && !info.appWindow && !info.modal; }

bool HasOwner(const TopLevelInfo& info) { return info.owned || info.foreignOwner; }

// A window the window manager focuses as it maps: any it manages (not an
// owned pop-up, which bypasses it) that activates.
bool FocusedAsItMaps(const TopLevelInfo& info) { return !OwnedPopup(info) && !(info.exStyle & WS_EX_NOACTIVATE); }

// The native frame of a window. A window without owner is an application
// window with a task-bar entry whatever its caption; owned pop-ups bypass
// the window manager (override-redirect: no frame, no task-bar entry, exactly
// where the program put them). Every other owned window (a dialog, a message
// box, a pop-up page, a borderless modal dialog) is a dialog transient for
// its owner, which the window manager keeps above the owner whatever their
// kinds (X has WM_TRANSIENT_FOR only for Qt's dialog and tool kinds).
// Captioned windows show the close, minimise and maximise buttons only while
// WS_SYSMENU, WS_MINIMIZEBOX and WS_MAXIMIZEBOX are set.
Qt::WindowFlags FrameFlags(const TopLevelInfo& info) {
  if (OwnedPopup(info)) return Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint;
  if (HasOwner(info)) {
    if (info.popup) return Qt::Dialog | Qt::FramelessWindowHint;
  } else if (info.popup) {
    // WS_EX_TOOLWINDOW keeps an unowned window off the task bar as well.
    return ((info.exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
  }
  Qt::WindowFlags flags = (HasOwner(info) ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (info.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (info.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (info.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

// Off the task bar: an owned window that is no application window, and an
// unowned one with WS_EX_TOOLWINDOW.
bool SkipsTaskBar(const TopLevelInfo& info) {
  return (HasOwner(info) && !info.appWindow) || (info.exStyle & WS_EX_TOOLWINDOW);
}

// Gives a window of this process the keyboard focus of the screen. On X the
// input focus goes to the window itself at once: Qt asks for it only when it
// believes the window is not focused already, and its request carries the
// time of its last event, which the window manager's own focus change for the
// same press outdates (the server ignores a focus change older than the last
// one); elsewhere Qt's activation request does.
void TakeKeyboard(QWindow* window) {
  if (!window) return;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
      xcb_connection_t* connection = x11->connection();
      xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()),
                          XCB_CURRENT_TIME);
      xcb_flush(connection);
      return;
    }
  }
  window->requestActivate();
}

// In a process whose window lives inside another program's window (an
// embedded page), a click in any of its windows gives that window the
// keyboard, as a click gives a top-level window the focus: the host's window
// manager only ever focuses the host's frame, and keys would otherwise reach
// the page only while the pointer happens to lie over it. The keyboard is
// taken as the button comes up, once the window manager has done its own
// focusing for the press (taken at the press, the window manager's handling
// of the press left the focus on its own window or the host's).
class ClickTakesKeyboard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType())
      TakeKeyboard(static_cast<QWindow*>(watched));
    return false;
  }
};

class QtHost final : public ScreenHost {
 public:
  QtHost() {
    // The screen's real size, kept as it changes.
    if (QScreen* screen = QGuiApplication::primaryScreen())
    {
      QObject::connect(screen, &QScreen::virtualGeometryChanged, [this](const QRect&) {
        if (enabled) ApplyScreenSize();
      });
      QObject::connect(screen, &QScreen::availableGeometryChanged, [this](const QRect&) {
        if (enabled) ApplyScreenSize();
      });
    }
    // Another window taking the focus from ours closes an open menu, as a
    // native one does. No window having it for a moment (the window manager
    // late in focusing ours after a dialog closed) leaves the menu open; so
    // does the focus in between two windows: the menu's grab brings it any
    // press outside.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, [this](QWindow* now) {
      if (Ours(now)) {
        ReleaseModifiersTheScreenHasUp();
        RaisePopups();
      } else if (now || x11::FocusHeldByAnotherProgram())
        EndMenu();
    });
  }
  // The window manager raises the window it activates above everything it
  // does not manage: our pop-ups go back above their owners.
  void RaisePopups() {
    for (auto& [h, w] : windows_) {
      TopLevelInfo info;
      if (w->isVisible() && GetTopLevelInfo(h, &info) && OwnedPopup(info)) w->raise();
    }
  }
  bool enabled = false;
  static void ApplyScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    SetScreenSize(screen->virtualGeometry().width(), screen->virtualGeometry().height());
    // The room the desktop's panels leave; the whole screen when it has none
    // (the test desktop's 40-pixel task bar is no part of a real screen: a
    // window placed inside it lay 40 pixels above a maximised main window's
    // bottom edge).
    const QRect free = screen->availableGeometry();
    const QRect area = free.isValid() ? free : screen->geometry();
    SetWorkArea(RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
  }
  bool Ours(QWindow* w) const {
    if (!w) return false;
    for (auto& [h, hw] : windows_)
      if (hw == w) return true;
    for (auto& [h, nw] : natives_)
      if (nw == w) return true;
    return false;
  }
  void TopLevelChanged(HWND top) override {
    TopLevelInfo info;
    if (!GetTopLevelInfo(top, &info)) return;
    HostWindow*& w = windows_[top];
    if (!w) {
      w = new HostWindow(top);
      HostWindow* created = w;
      QObject::connect(w, &QWindow::windowStateChanged, [created](Qt::WindowState) { ScreenStateChanged(created); });
    }
    Qt::WindowFlags flags = FrameFlags(info);
    if (w->flags() != flags) w->setFlags(flags);
    w->applying = true;
    w->setTitle(QString::fromStdU16String(info.title));
    if (info.icon != w->icon) {
      w->icon = info.icon;
      // The window frame takes icons as pixmaps; this runs on the UI thread.
      const QImage picture = IconPicture(info.icon);
      w->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    }
    if (info.title.empty() && !OwnedPopup(info)) x11::EmptyTitle(w);
    // An owned window the window manager handles is transient for its owner
    // (the nearest one up the owners it handles, or another process's
    // window it opened over): kept above it and off the task bar. A modal
    // one is modal for it (_NET_WM_STATE_MODAL): the window manager keeps
    // it above the owner and gives it the keyboard for a press on the
    // owner. Both are read when the window maps. Qt's own modality is not
    // set: Qt would drop every input to the windows beneath, the press the
    // layer answers by bringing the box forward and the keys typed while the
    // screen's focus lies on such a window (the window manager's or Qt's own
    // focusing of the window pressed), which the layer routes to its focus,
    // the box. The layer keeps the windows beneath disabled itself.
    QWindow* owner = OwnedPopup(info) ? nullptr : TransientOwner(top, info);
    w->stoodOver = owner;
    const bool modal = info.modal && owner;
    // Qt takes no transient parent inside another window (an owner of ours
    // embedded in another process's window): the window stands without one,
    // and is not hidden at each change for a parent it never keeps (hidden
    // so, a box went without handing the keyboard back).
    if (owner && owner->parent()) owner = nullptr;
    if (w->transientParent() != owner || w->modal != modal) {
      if (w->isVisible()) w->hide();  // shown again below with the new hints
      w->setTransientParent(owner);
      w->modal = modal;
    }
    // A window the screen has maximised and the layer has not is one the
    // program restored: it is not left maximised on the screen, where a
    // window manager keeps it covering the work area whatever rectangle it is
    // given (Qt lifts the state only for a new rectangle: a restore to the
    // rectangle the window had left it maximised, and the frame's restore and
    // maximise did nothing from then on). A maximise the screen makes
    // reaches the layer as its state (ScreenStateChanged) before anything
    // else runs, whether its resize report came first or not. A minimised
    // window keeps its states until it comes back.
    if (!info.minimized && !info.maximized && w->isVisible() &&
        (w->windowStates() & (Qt::WindowMaximized | Qt::WindowMinimized)) == Qt::WindowMaximized)
      w->setWindowStates(w->windowStates() & ~Qt::WindowMaximized);
    // The place is not the window's to give the screen while a resize report
    // is taken: a move report follows when the place changed too.
    QRect rect = info.rect;
    if (w->sizing) rect.moveTopLeft(w->geometry().topLeft());
    if (w->geometry() != rect) w->setGeometry(rect);
    if (info.visible && !w->isVisible()) {
      if (SkipsTaskBar(info) && !OwnedPopup(info)) x11::SetStateBeforeMap(w, "_NET_WM_STATE_SKIP_TASKBAR", true);
      if (!OwnedPopup(info)) x11::SetStateBeforeMap(w, "_NET_WM_STATE_MODAL", w->modal);
      if (info.maximized)
        w->showMaximized();
      else
        w->show();
      if (OwnedPopup(info)) w->raise();
      if (info.menu) GrabForMenus(top, true);
      if (FocusedAsItMaps(info) && !w->parent()) TakeKeyboardAsItShows(w);
    } else if (!info.visible && w->isVisible()) {
      const xcb_window_t askFor = GiveKeyboardBackAsItGoes(w, info.modal);
      w->hide();
      if (askFor != XCB_NONE) x11::RequestActive(askFor);
      if (info.menu) GrabForMenus(top, false);
    }
    if (info.visible) FollowMinimized(w, info.minimized);
    w->applying = false;
    w->update();
  }
  // A window a window manager focuses as it maps (every window it manages:
  // a dialog, a message box, the main window after sign-in) takes the
  // keyboard as it shows, whoever showed it (a menu's command, another
  // dialog, a timer, a reply, the sign-in), and gives it back as it goes to
  // the window that had it. A window manager does both when one runs.
  // Without one the X focus stayed where it was, and the keys went there,
  // to a page of the main window under the pointer, say, not to the box;
  // after sign-in it stayed on the screen's root, and the keys typed at
  // once went to whatever lay under the pointer (a page still loading lost
  // them). It takes the keyboard only from the program, though: while
  // another program's window has it, the window shows without it, and the
  // keys typed there (an Enter) stay with that program rather than answer a
  // box the user never saw open.
  void TakeKeyboardAsItShows(HostWindow* w) {
    if (!x11::Connection() || x11::WindowManagerRunning()) return;
    // Shown again with new hints (hidden for them just before): it gives
    // the keyboard back to the window that had it before that.
    if (w->tookKeyboard) {
      TakeKeyboard(w);
      return;
    }
    const xcb_window_t before = x11::FocusWindow();
    if (!KeyboardWithTheProgram(before)) return;
    w->keyboardBefore = before;
    w->tookKeyboard = true;
    TakeKeyboard(w);
  }
  // Whether the keyboard (the window holding the X focus) lies with the
  // program: with no window, or in a top-level window where a window of ours
  // is: one of ours (a page of another process embedded in it included), the
  // one a window of ours is embedded in (this process's page inside the main
  // window), or another process's window a box of ours opened over.
  bool KeyboardWithTheProgram(xcb_window_t focus) const {
    if (focus == XCB_NONE) return true;
    const xcb_window_t top = x11::TopLevelOf(focus);
    if (top == XCB_NONE || x11::OwnWindow(top)) return true;
    for (const auto& [h, w] : windows_)
      if (w->parent() && x11::TopLevelOf(static_cast<xcb_window_t>(w->winId())) == top) return true;
    for (const auto& [h, owner] : foreign_)
      if (owner.second && x11::TopLevelOf(static_cast<xcb_window_t>(owner.second->winId())) == top) return true;
    return false;
  }
  // A window that goes after it took the keyboard as it showed, or a modal
  // one, without a window manager: back to the window that had it, while it
  // is still on the screen, else to the window the modal one stood over; left
  // alone when the keyboard has moved on from the window meanwhile.
  // A modal window that showed without it (another program had it) and was
  // given it since (a click) hands it to the window it stood over.
  // With one, which hands the keyboard on itself, the window stood over is
  // to be asked for (returned; asked once the modal window is unmapped, so
  // that the window manager's own handing on comes first) when no other
  // window of the program has the keyboard: a window manager handing it to
  // a dialog that goes at the same moment (one that ends as its box is
  // answered) left it with no window, and one that hands it on to the
  // window focused before the box (another program's) would take it from
  // the program.
  xcb_window_t GiveKeyboardBackAsItGoes(HostWindow* w, bool modal) {
    const bool took = w->tookKeyboard;
    w->tookKeyboard = false;
    if (took || (modal && x11::Connection() && !x11::WindowManagerRunning())) {
      if (!x11::FocusInside(static_cast<xcb_window_t>(w->winId()))) return XCB_NONE;
      if (took && x11::Viewable(w->keyboardBefore))
        x11::Focus(w->keyboardBefore);
      else if (const xcb_window_t over = StoodOver(w, false); over != XCB_NONE)
        x11::Focus(over);
      return XCB_NONE;
    }
    if (!modal || !x11::Connection() || !x11::WindowManagerRunning()) return XCB_NONE;
    if (x11::FocusHeldByAnotherProgram()) return XCB_NONE;
    for (auto& [h, other] : windows_)
      if (other != w && other->isVisible() && x11::FocusInside(static_cast<xcb_window_t>(other->winId())))
        return XCB_NONE;
    return StoodOver(w, true);
  }
  // The window a modal one stood over, to be given the keyboard: its owner
  // while that is on the screen. For a page's box (its owner embedded in
  // another process's window, the terminal's) the page's window while it is
  // viewable, else the top-level window that holds it, so that the keys
  // typed next go through the page's forwarding to the terminal or to the
  // terminal itself; a window manager is asked only for that top-level
  // window (managed), which hands the keyboard to the terminal.
  static xcb_window_t StoodOver(HostWindow* w, bool managed) {
    QWindow* owner = w->stoodOver;
    if (!owner) return XCB_NONE;
    const auto id = static_cast<xcb_window_t>(owner->winId());
    if (!owner->parent())
      return owner->isVisible() && !(owner->windowStates() & Qt::WindowMinimized) ? id : XCB_NONE;
    if (!managed && x11::Viewable(id)) return id;
    const xcb_window_t top = managed ? x11::ClientTopLevelOf(id) : x11::TopLevelOf(id);
    return x11::Viewable(top) ? top : XCB_NONE;
  }
  // The owner a managed window is transient for.
  QWindow* TransientOwner(HWND top, const TopLevelInfo& info) {
    HWND o = info.owner;
    for (int depth = 0; o && depth < 32; ++depth) {
      TopLevelInfo oi;
      if (!GetTopLevelInfo(o, &oi)) break;
      if (!OwnedPopup(oi)) {
        if (windows_.find(o) == windows_.end()) TopLevelChanged(o);  // made before the window it owns
        auto it = windows_.find(o);
        return it == windows_.end() ? nullptr : it->second;
      }
      o = oi.owner;
    }
    if (!info.foreignOwner) return nullptr;
    auto it = foreign_.find(top);
    if (it != foreign_.end() && it->second.first == info.foreignOwner) return it->second.second;
    const std::uintptr_t id = GetNativeWindowId(info.foreignOwner);
    QWindow* native = id ? QWindow::fromWinId(static_cast<WId>(id)) : nullptr;
    if (it != foreign_.end()) delete it->second.second;
    foreign_[top] = {info.foreignOwner, native};
    return native;
  }
  void Activate(HWND top) override {
    auto it = windows_.find(top);
    // A window embedded in another process's window is that window's part.
    if (it == windows_.end() || !it->second->isVisible() || it->second->parent()) return;
    HostWindow* w = it->second;
    // The window manager brings it back with the activation (Qt's own
    // change would lift and set again a maximised window's state).
    const bool managed = x11::Connection() && x11::WindowManagerRunning();
    if (managed)
      w->askedMinimized = false;
    else if (w->windowStates() & Qt::WindowMinimized)
      w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
    w->raise();
    w->requestActivate();
    x11::RequestActive(w);
    // Without a window manager nobody hands the keyboard over: the window
    // takes it itself (Qt's request may be older than the focus another
    // window of ours, a page, took last).
    if (x11::Connection() && !x11::WindowManagerRunning()) TakeKeyboard(w);
  }
  std::uintptr_t TopLevelNativeId(HWND top) override {
    TopLevelChanged(top);
    auto it = windows_.find(top);
    return it == windows_.end() ? 0 : static_cast<std::uintptr_t>(it->second->winId());
  }
  // A native window of this process that the layer does not hold (a web
  // engine's, inside an embedded window) takes the keyboard as a click on
  // it would give it: on X the input focus itself, at once.
  bool GiveKeyboard(std::uintptr_t nativeId) override {
    QWindow* window = nullptr;
    for (QWindow* w : QGuiApplication::allWindows())
      if (w->handle() && static_cast<std::uintptr_t>(w->winId()) == nativeId) window = w;
    if (!window || !window->isVisible()) return false;
    if (x11::Connection()) {
      if (!x11::Viewable(static_cast<xcb_window_t>(nativeId))) return false;
      TakeKeyboard(window);
      return true;
    }
    window->requestActivate();
    return true;
  }
  bool KeyboardInside(HWND top) override {
    auto it = windows_.find(top);
    if (it == windows_.end() || !x11::Connection()) return false;
    return x11::FocusInside(static_cast<xcb_window_t>(it->second->winId()));
  }
  // The open menu shown last takes the pointer and the keyboard, as the
  // platform's menus do: a press anywhere else, in another program too, comes
  // to the menu loop as a press outside its menus and dismisses them (input
  // is routed by screen position, so the grab changes nothing else).
  void GrabForMenus(HWND menu, bool shown) {
    openMenus_.erase(std::remove(openMenus_.begin(), openMenus_.end(), menu), openMenus_.end());
    if (shown) openMenus_.push_back(menu);
    if (auto old = windows_.find(menu); !shown && old != windows_.end()) {
      old->second->setKeyboardGrabEnabled(false);
      old->second->setMouseGrabEnabled(false);
    }
    if (openMenus_.empty()) return;
    auto it = windows_.find(openMenus_.back());
    if (it == windows_.end() || !it->second->isVisible()) return;
    it->second->setMouseGrabEnabled(true);
    it->second->setKeyboardGrabEnabled(true);
  }
  void TopLevelDestroyed(HWND top) override {
    if (std::find(openMenus_.begin(), openMenus_.end(), top) != openMenus_.end()) GrabForMenus(top, false);
    // A window that never showed (a tool tip that never popped up) has no
    // screen window, and so no native windows inside one.
    auto it = windows_.find(top);
    if (it == windows_.end()) return;
    for (auto n = natives_.begin(); n != natives_.end();) {
      if (n->second->parent() == it->second) {
        delete n->second;
        n = natives_.erase(n);
      } else {
        ++n;
      }
    }
    const xcb_window_t askFor =
        it->second->isVisible() ? GiveKeyboardBackAsItGoes(it->second, it->second->modal) : XCB_NONE;
    delete it->second;
    windows_.erase(it);
    if (askFor != XCB_NONE) x11::RequestActive(askFor);
    if (auto f = foreign_.find(top); f != foreign_.end()) {
      delete f->second.second;
      foreign_.erase(f);
    }
  }
  void Flush(HWND top) override {
    auto it = windows_.find(top);
    if (it != windows_.end()) it->second->update();
  }
  void CursorChanged(HCURSOR cursor) override {
    for (auto& [h, w] : windows_) w->setCursor(QCursor(ShapeFor(cursor)));
  }
  std::uintptr_t NativeChild(HWND child) override {
    auto it = natives_.find(child);
    if (it == natives_.end()) {
      HWND top = nullptr;
      if (!GetNativeChildInfo(child, &top, nullptr, nullptr)) return 0;
      TopLevelChanged(top);
      auto host = windows_.find(top);
      if (host == windows_.end()) return 0;
      auto* native = new NativeChildWindow(host->second, top);
      it = natives_.emplace(child, native).first;
      NativeChildChanged(child);
    }
    return static_cast<std::uintptr_t>(it->second->winId());
  }
  // The native window follows the child window and shows only what no
  // window above it covers (X clips another process's window inside it the
  // same way): a trade panel over a web page stays whole.
  void NativeChildChanged(HWND child) override {
    auto it = natives_.find(child);
    if (it == natives_.end()) return;
    QRect rect;
    bool visible = false;
    QRegion shown;
    if (!GetNativeChildInfo(child, nullptr, &rect, &visible, &shown)) return;
    QWindow* native = it->second;
    if (native->geometry() != rect) native->setGeometry(rect);
    const QRegion mask = shown == QRegion(QRect(QPoint(0, 0), rect.size())) ? QRegion() : shown;
    if (native->mask() != mask) native->setMask(mask);
    const bool show = visible && !shown.isEmpty();
    if (native->isVisible() != show) {
      if (!show) KeyboardLeaves(native);
      native->setVisible(show);
    }
  }
  // A native window that hides or goes with the keyboard in it (an embedded
  // page had it) hands the keyboard to its top-level window first. Without a
  // window manager nobody else would: when the page's own window hid first,
  // the X server took the focus back to the native window, and it goes to no
  // window at all once that one hides; the keys typed next were lost.
  static void KeyboardLeaves(QWindow* native) {
    QWindow* top = native->parent();
    if (!top || !top->isVisible() || (top->windowStates() & Qt::WindowMinimized)) return;
    if (!x11::Connection() || x11::WindowManagerRunning()) return;
    if (x11::FocusInside(static_cast<xcb_window_t>(native->winId()))) TakeKeyboard(top);
  }
  bool EmbedTopLevel(HWND top, std::uintptr_t nativeParent) override {
    TopLevelChanged(top);
    auto it = windows_.find(top);
    if (it == windows_.end() || !nativeParent) return false;
    if (!clickTakesKeyboard_) {
      clickTakesKeyboard_ = new ClickTakesKeyboard(qGuiApp);
      qGuiApp->installEventFilter(clickTakesKeyboard_);
    }
    QWindow* parent = QWindow::fromWinId(static_cast<WId>(nativeParent));
    if (!parent) return false;
    it->second->setParent(parent);
    it->second->setPosition(0, 0);
    return true;
  }
  // The host stops (tests): presses no longer take the keyboard.
  void Stop() {
    delete clickTakesKeyboard_;
    clickTakesKeyboard_ = nullptr;
  }
  void NativeChildDestroyed(HWND child) override {
    auto it = natives_.find(child);
    if (it == natives_.end()) return;
    if (it->second->isVisible()) KeyboardLeaves(it->second);
    delete it->second;
    natives_.erase(it);
  }
  // The host window of a top-level window (tests).
  QWindow* WindowOf(HWND top) {
    auto it = windows_.find(top);
    return it == windows_.end() ? nullptr : it->second;
  }
  bool ModalOf(HWND top) {
    auto it = windows_.find(top);
    return it != windows_.end() && it->second->modal;
  }

 private:
  std::unordered_map<HWND, HostWindow*> windows_;
  std::unordered_map<HWND, QWindow*> natives_;
  std::unordered_map<HWND, std::pair<HWND, QWindow*>> foreign_;  // window: its foreign owner and native window
  std::vector<HWND> openMenus_;  // menu windows shown, in showing order
  ClickTakesKeyboard* clickTakesKeyboard_ = nullptr;  // once a window of ours is embedded
};

QtHost* Host() {
  static QtHost* host = new QtHost;
  return host;
}

}  // namespace

UINT VirtualKeyFromQtKey(int qtKey) { return VkFromQtKey(qtKey); }

void EnableScreenHost() {
  Host()->enabled = true;
  QtHost::ApplyScreenSize();
  // A usual title bar and border until a framed window shows the real ones.
  SetNativeFrameMargins(4, 26, 4, 4);
  SetScreenHost(Host());
}

void DisableScreenHost() {
  Host()->Stop();
  SetScreenHost(nullptr);
  Host()->enabled = false;
  SetScreenSize(1920, 1080);
  SetWorkArea(RECT{});
  SetNativeFrameMargins(0, 0, 0, 0);
}

QWindow* ScreenWindowOf(HWND top) { return Host()->WindowOf(top); }

bool ScreenWindowIsModal(HWND top) { return Host()->ModalOf(top); }
