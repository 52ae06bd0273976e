// Input, focus and capture: focus, activation, capture, key state, cursors,
// mouse tracking, and the routing of injected input.
#include "platform/window/win_system.h"
#include "platform/window/win_remote.h"
#include "platform/window/win_qtkeys.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

using namespace winsys;

// ---------------------------------------------------------------------------
// Focus, activation, capture.

HWND GetFocus() {
  Guard g(W().lock);
  return W().focus;
}

HWND SetFocus(HWND hwnd) {
  if (!UiThreadHere()) return OnUi([&] { return SetFocus(hwnd); });
  HWND old;
  {
    Guard g(W().lock);
    if (hwnd && !Find(hwnd)) return nullptr;
    old = W().focus;
    if (old == hwnd) return old;
    W().focus = hwnd;
    if (hwnd != W().pressTarget) W().pressTarget = nullptr;
    Win* top = Find(hwnd);
    while (top && top->Child()) top = Find(top->parent);
    if (top) top->lastFocus = hwnd;
  }
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && IsWindow(hwnd)) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top && GetActiveWindow() != top) {
      Guard g(W().lock);
      W().active = top;
    }
    SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetActiveWindow() {
  Guard g(W().lock);
  return W().active;
}

namespace winsys {
// Activation with its WM_ACTIVATE code: WA_ACTIVE (1) for a program's
// activation, WA_CLICKACTIVE (2) for a mouse click.
HWND ActivateWindow(HWND hwnd, WPARAM code);
}  // namespace winsys

HWND SetActiveWindow(HWND hwnd) { return ActivateWindow(hwnd, 1); }

namespace winsys {
HWND ActivateWindow(HWND hwnd, WPARAM code) {
  if (!UiThreadHere()) return OnUi([&] { return ActivateWindow(hwnd, code); });
  HWND old;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w || w->Child()) return nullptr;
    old = W().active;
    if (old == hwnd) return old;
    W().active = hwnd;
  }
  // Menu windows never activate: another window becoming active means the
  // owner lost the focus, and a menu being tracked closes.
  EndMenu();
  if (old && IsWindow(old)) SendMessageW(old, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(hwnd));
  SendMessageW(hwnd, WM_ACTIVATE, code, reinterpret_cast<LPARAM>(old));
  return old;
}

HWND LastFocusIn(HWND top) {
  HWND last = WithWin(top, HWND{}, [](Win& w) { return w.lastFocus; });
  if (!last || !IsWindow(last) || (last != top && !IsChild(top, last))) return nullptr;
  return IsWindowVisible(last) && IsWindowEnabled(last) ? last : nullptr;
}

void ActivateOwnerOf(HWND gone, HWND owner) {
  if (GetActiveWindow() != nullptr && GetActiveWindow() != gone) return;
  for (int depth = 0; owner && depth < 64; ++depth) {
    owner = GetAncestor(owner, GA_ROOT);  // a pop-up may be owned through a child
    if (owner && IsWindowVisible(owner)) {
      if (IsWindowEnabled(owner) && !(GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
        ActivateWindow(owner, 1);
      return;
    }
    owner = GetWindow(owner, GW_OWNER);
  }
}

POINT LeftReleasePoint() {
  Guard g(W().lock);
  return W().leftUp;
}
}  // namespace winsys

HWND FocusBeforeThePress() {
  Guard g(W().lock);
  const Wm& w = W();
  if (!w.pressTarget || w.focus != w.pressTarget || w.focusBeforePress == w.pressTarget) return nullptr;
  return w.focusBeforePress;
}

void EndThePress() {
  Guard g(W().lock);
  W().pressTarget = nullptr;
  W().focusBeforePress = nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (IsForeignHandle(hwnd)) return RemoteSetForegroundWindow(hwnd);
  if (!UiThreadHere()) return OnUi([&] { return SetForegroundWindow(hwnd); });
  if (SetActiveWindow(hwnd) == nullptr && GetActiveWindow() != hwnd) return FALSE;
  // On screen the window comes to the front even when another program's
  // window had it (the layer's own activation only knows this process).
  ScreenHost* host;
  {
    Guard g(W().lock);
    host = W().host;
  }
  if (host) host->Activate(hwnd);
  return TRUE;
}
HWND GetForegroundWindow() { return GetActiveWindow(); }

namespace {
// The window a sizing or moving loop follows the mouse with, and where it
// began (screen coordinates); under the window lock.
struct SizeMove {
  HWND hwnd = nullptr;
  RECT start{};
};
SizeMove g_sizeMove;

// The window that lost the capture goes back where its sizing or moving
// loop began.
void PutBackFromSizeMove(HWND lost) {
  SizeMove m;
  {
    Guard g(W().lock);
    if (!lost || g_sizeMove.hwnd != lost) return;
    m = g_sizeMove;
    g_sizeMove = SizeMove{};
  }
  if (!IsWindow(lost)) return;
  POINT corner{m.start.left, m.start.top};
  if (GetWindowLongPtrW(lost, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(lost), &corner);
  MoveWindow(lost, corner.x, corner.y, m.start.right - m.start.left, m.start.bottom - m.start.top, TRUE);
}
}  // namespace

namespace winsys {
void BeginSizeMove(HWND hwnd) {
  RECT start{};
  GetWindowRect(hwnd, &start);
  Guard g(W().lock);
  g_sizeMove = SizeMove{hwnd, start};
}

void EndSizeMove(HWND hwnd) {
  Guard g(W().lock);
  if (g_sizeMove.hwnd == hwnd) g_sizeMove = SizeMove{};
}
}  // namespace winsys

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    Guard g(W().lock);
    if (!Find(hwnd)) return nullptr;
    old = W().capture;
    W().capture = hwnd;
  }
  if (old && old != hwnd) {
    SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    PutBackFromSizeMove(old);
  }
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    Guard g(W().lock);
    old = W().capture;
    W().capture = nullptr;
  }
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  PutBackFromSizeMove(old);
  return TRUE;
}

HWND GetCapture() {
  Guard g(W().lock);
  return W().capture;
}

short GetKeyState(int vk) {
  Guard g(W().lock);
  BYTE k = W().keys[vk & 0xFF];
  return static_cast<short>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

short GetAsyncKeyState(int vk) { return static_cast<short>(GetKeyState(vk) & 0x8000); }

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  Guard g(W().lock);
  *pt = W().mouse;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  Guard g(W().lock);
  W().mouse = POINT{x, y};
  return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
  auto id = reinterpret_cast<std::uintptr_t>(name);
  if (id < 32512 || id > 32651) return nullptr;
  return reinterpret_cast<HCURSOR>(id);
}

int CursorShapeOf(HCURSOR cursor) {
  auto id = reinterpret_cast<std::uintptr_t>(cursor);
  return (id >= 32512 && id <= 32651) ? static_cast<int>(id) : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  ScreenHost* host;
  {
    Guard g(W().lock);
    old = W().cursor;
    W().cursor = cursor;
    host = W().host;
  }
  if (host && old != cursor) host->CursorChanged(cursor);
  return old;
}

HCURSOR GetCursor() {
  Guard g(W().lock);
  return W().cursor;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme) return FALSE;
  HWND under = nullptr;
  {
    Guard g(W().lock);
    if (tme->dwFlags & TME_CANCEL) {
      if (W().trackHwnd == tme->hwndTrack) {
        W().trackFlags &= ~(tme->dwFlags & (TME_LEAVE | TME_HOVER));
        if (!(W().trackFlags & (TME_LEAVE | TME_HOVER))) W().trackHwnd = nullptr;
      }
      return TRUE;
    }
    if (!Find(tme->hwndTrack)) return FALSE;
  }
  under = HitTest(W().mouse);
  {
    Guard g(W().lock);
    Wm& w = W();
    if (w.trackHwnd != tme->hwndTrack) w.trackFlags = 0;
    w.trackHwnd = tme->hwndTrack;
    w.trackFlags |= tme->dwFlags & (TME_LEAVE | TME_HOVER);
    if (tme->dwFlags & TME_HOVER) {
      w.hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
      w.hoverDue = UiTickCount64() + w.hoverTime;
      w.hoverPt = w.mouse;
    }
    // Asked while the mouse is elsewhere: the leave notice comes at once.
    if ((tme->dwFlags & TME_LEAVE) && under != tme->hwndTrack) {
      PostLocked(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
      w.trackFlags &= ~TME_LEAVE;
      if (!(w.trackFlags & TME_HOVER)) w.trackHwnd = nullptr;
    }
  }
  WakeUi();
  return TRUE;
}

// ---------------------------------------------------------------------------
// Input routing.

void SetKeyDown(UINT vk, bool down) {
  Guard g(W().lock);
  BYTE& k = W().keys[vk & 0xFF];
  if (down && !(k & 0x80)) k ^= 0x01;
  k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
}

namespace {
// Tests' stand-in for the screen's modifiers (UI thread).
ScreenModifiersSource& ModifiersSource() {
  static ScreenModifiersSource source;
  return source;
}

// On X the server's own state of the modifiers (Qt asks it); elsewhere the
// state is the last event's, which tells nothing new.
bool ReadScreenModifiers(ScreenModifiers* held) {
  if (ModifiersSource()) return ModifiersSource()(held);
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  const Qt::KeyboardModifiers down = QGuiApplication::queryKeyboardModifiers();
  held->shift = (down & Qt::ShiftModifier) != 0;
  held->control = (down & Qt::ControlModifier) != 0;
  held->alt = (down & Qt::AltModifier) != 0;
  return true;
}
}  // namespace

void SetScreenModifiersSource(ScreenModifiersSource source) { ModifiersSource() = std::move(source); }

void ReleaseModifiersTheScreenHasUp() {
  ScreenModifiers held;
  if (!ReadScreenModifiers(&held)) return;
  const struct {
    UINT vk;
    bool down;
  } keys[] = {{VK_SHIFT, held.shift}, {VK_CONTROL, held.control}, {VK_MENU, held.alt}};
  for (const auto& key : keys)
    if (!key.down && (GetKeyState(static_cast<int>(key.vk)) & 0x8000)) SetKeyDown(key.vk, false);
}

void ResetInputState() {
  Guard g(W().lock);
  Wm& w = W();
  std::fill(std::begin(w.keys), std::end(w.keys), 0);
  w.capture = nullptr;
  w.trackHwnd = nullptr;
  w.trackFlags = 0;
  w.hoverDue = 0;
  w.lastDownHwnd = nullptr;
  w.pressTarget = nullptr;
  w.focusBeforePress = nullptr;
  w.focus = nullptr;
  w.active = nullptr;
  w.mouse = POINT{-32000, -32000};
  w.posted.clear();
  if (w.caretTimer) {
    UINT_PTR blink = w.caretTimer;
    w.timers.erase(std::remove_if(w.timers.begin(), w.timers.end(),
                                  [&](const TimerRec& t) { return !t.hwnd && t.id == blink; }),
                   w.timers.end());
  }
  w.caretHwnd = nullptr;
  w.caretOn = false;
  w.caretTimer = 0;
  w.quit = false;
}

// Posts a mouse message with the pointer's screen position of its input as
// its msg.pt, whatever a handler asked of the pointer on the way (loops that
// follow the mouse read it there), marked as input: a window disabled while
// it waits takes it from no one (see PeekMessageW).
// While a raw record is routed, its messages go in its place in the queue.
static void PostMouseLocked(HWND target, UINT msg, WPARAM wParam, LPARAM lParam, POINT pt) {
  Wm& w = W();
  MSG m{target, msg, wParam, lParam, static_cast<DWORD>(UiTickCount64()), pt, MSG_INPUT};
  auto at = w.posted.end();
  if (!w.routingRawMouse.empty())
    at = std::find_if(w.posted.begin(), w.posted.end(), [&](const MSG& q) {
      return q.lPrivate == MSG_RAW_MOUSE && reinterpret_cast<std::uintptr_t>(q.hwnd) == w.routingRawMouse.back();
    });
  w.posted.insert(at, m);
}

static bool RawMouseWaitingLocked() {
  return std::any_of(W().posted.begin(), W().posted.end(),
                     [](const MSG& q) { return q.lPrivate == MSG_RAW_MOUSE; });
}

// A left press where the window answers a non-client hit code becomes
// WM_NCLBUTTONDOWN, or WM_NCLBUTTONDBLCLK for the second of a double click
// (whatever the class style), with the code and the screen point. False for
// presses in the client area.
static bool PostNonClientPress(HWND target, POINT pt, ULONGLONG now) {
  const LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  if (hit == HTCLIENT || hit == HTTRANSPARENT || hit == HTNOWHERE || hit == HTERROR) return false;
  Guard g(W().lock);
  Wm& w = W();
  UINT msg = WM_NCLBUTTONDOWN;
  const bool dbl = w.lastDownHwnd == target && w.lastDownMsg == WM_NCLBUTTONDOWN &&
                   now - w.lastDownTime <= GetDoubleClickTime() &&
                   std::abs(pt.x - w.lastDownPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                   std::abs(pt.y - w.lastDownPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
  if (dbl) {
    msg = WM_NCLBUTTONDBLCLK;
    w.lastDownHwnd = nullptr;
  } else {
    w.lastDownHwnd = target;
    w.lastDownMsg = WM_NCLBUTTONDOWN;
    w.lastDownTime = now;
    w.lastDownPt = pt;
  }
  PostMouseLocked(target, msg, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y), pt);
  WakeUi();
  return true;
}

// The enabled, visible window that runs modally over a disabled top-level
// window: one owned by it or by a window it owns (a box over a dialog over
// the main window), the one highest in the z-order; null for none.
static HWND ModalOver(HWND top) {
  if (!top || IsWindowEnabled(top)) return nullptr;
  Guard g(W().lock);
  for (HWND candidate : W().topLevels) {
    Win* c = Find(candidate);
    if (!c || !c->modal || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
    for (Win* o = Find(c->owner); o; o = Find(o->owner))
      if (o->hwnd == top) return candidate;
  }
  return nullptr;
}

void BringForwardTheBoxOver(HWND top) {
  if (HWND box = ModalOver(top)) SetForegroundWindow(box);
}

static void RouteMouse(MouseInput kind, POINT pt, int wheelDelta, ULONGLONG time, HWND under, LRESULT hitCode);

ULONGLONG ScreenInputTime(std::uint64_t stamp) {
  if (!stamp) return 0;  // not stamped: timed as it comes
  // The layer's clock counts from near zero; the screen's moments lie far
  // above it, where a difference between the two clocks' moments is never a
  // double-click time (the unsigned difference of a later press on the
  // layer's clock and an earlier one on the screen's is huge).
  constexpr ULONGLONG kScreenClock = 1ULL << 62;
  return kScreenClock | (stamp & (kScreenClock - 1));
}

void InjectMouse(MouseInput kind, POINT pt, int wheelDelta, ULONGLONG time) {
  InitUiThread();
  if (!time) time = UiTickCount64();
  LRESULT hitCode = HTCLIENT;
  HWND under = HitTest(pt, &hitCode);
  HWND leaveTarget = nullptr;
  {
    Guard g(W().lock);
    Wm& w = W();
    w.mouse = pt;
    switch (kind) {
      case MouseInput::LeftDown: w.keys[VK_LBUTTON] |= 0x80; break;
      case MouseInput::LeftUp:
        w.keys[VK_LBUTTON] &= ~0x80;
        w.leftUp = pt;
        break;
      case MouseInput::RightDown: w.keys[VK_RBUTTON] |= 0x80; break;
      case MouseInput::RightUp: w.keys[VK_RBUTTON] &= ~0x80; break;
      case MouseInput::MiddleDown: w.keys[VK_MBUTTON] |= 0x80; break;
      case MouseInput::MiddleUp: w.keys[VK_MBUTTON] &= ~0x80; break;
      default: break;
    }
    if (w.trackHwnd && under != w.trackHwnd && (w.trackFlags & TME_LEAVE)) {
      leaveTarget = w.trackHwnd;
      w.trackHwnd = nullptr;
      w.trackFlags = 0;
      w.hoverDue = 0;
    }
    if (w.trackHwnd && (w.trackFlags & TME_HOVER) &&
        (std::abs(pt.x - w.hoverPt.x) > 2 || std::abs(pt.y - w.hoverPt.y) > 2)) {
      w.hoverPt = pt;
      w.hoverDue = UiTickCount64() + w.hoverTime;
    }
    if (leaveTarget) PostLocked(leaveTarget, WM_MOUSELEAVE, 0, 0);
    if (w.capture || RawMouseWaitingLocked()) {
      MSG raw{reinterpret_cast<HWND>(w.nextRawMouse++), static_cast<UINT>(kind), static_cast<WPARAM>(time),
              static_cast<LPARAM>(wheelDelta), static_cast<DWORD>(UiTickCount64()), pt, MSG_RAW_MOUSE};
      w.posted.push_back(raw);
      WakeUi();
      return;
    }
  }
  RouteMouse(kind, pt, wheelDelta, time, under, hitCode);
}

void RouteWaitingMouse(const MSG& raw) {
  const auto id = reinterpret_cast<std::uintptr_t>(raw.hwnd);
  {
    Guard g(W().lock);
    W().routingRawMouse.push_back(id);
  }
  LRESULT hitCode = HTCLIENT;
  HWND under = HitTest(raw.pt, &hitCode);
  RouteMouse(static_cast<MouseInput>(raw.message), raw.pt, static_cast<int>(raw.lParam), raw.wParam, under,
             hitCode);
  Guard g(W().lock);
  Wm& w = W();
  w.routingRawMouse.pop_back();
  auto it = std::find_if(w.posted.begin(), w.posted.end(), [&](const MSG& q) {
    return q.lPrivate == MSG_RAW_MOUSE && reinterpret_cast<std::uintptr_t>(q.hwnd) == id;
  });
  if (it != w.posted.end()) w.posted.erase(it);
}

// The routing of one mouse input, as it comes or, behind a capture, as the
// queue reaches it: the capture or the window under the point (under, with
// its hit code), activation, cursor questions, double clicks timed on the
// input's moment (InjectMouse's time), and the messages posted.
static void RouteMouse(MouseInput kind, POINT pt, int wheelDelta, ULONGLONG time, HWND under, LRESULT hitCode) {
  HWND capture = GetCapture();
  HWND target = capture ? capture : under;
  if (!target) return;
  if (!capture && !IsWindowEnabled(target)) {
    // Disabled windows take no mouse input; a press on a window a modal box
    // disabled brings that box forward with the keyboard (the window
    // manager may have activated the window pressed).
    if (kind == MouseInput::LeftDown || kind == MouseInput::RightDown || kind == MouseInput::MiddleDown)
      BringForwardTheBoxOver(GetAncestor(target, GA_ROOT));
    return;
  }
  bool down = kind == MouseInput::LeftDown || kind == MouseInput::RightDown || kind == MouseInput::MiddleDown;
  UINT msg = 0;
  switch (kind) {
    case MouseInput::Move: msg = WM_MOUSEMOVE; break;
    case MouseInput::LeftDown: msg = WM_LBUTTONDOWN; break;
    case MouseInput::LeftUp: msg = WM_LBUTTONUP; break;
    case MouseInput::RightDown: msg = WM_RBUTTONDOWN; break;
    case MouseInput::RightUp: msg = WM_RBUTTONUP; break;
    case MouseInput::MiddleDown: msg = WM_MBUTTONDOWN; break;
    case MouseInput::MiddleUp: msg = WM_MBUTTONUP; break;
    case MouseInput::Wheel: msg = WM_MOUSEWHEEL; break;
  }
  if (kind == MouseInput::Wheel) {
    // The wheel turns what lies under the pointer (the capture window while
    // one captures), not the focus window: a page the focus stayed on never
    // takes the turns given to another window over it. Default handling
    // passes it on to the parents.
    Guard g(W().lock);
    PostMouseLocked(target, WM_MOUSEWHEEL, MAKEWPARAM(KeyFlagsLocked(), wheelDelta), MAKELPARAM(pt.x, pt.y), pt);
    WakeUi();
    return;
  }
  const HWND focusBefore = GetFocus();
  if (down && !capture) {
    // The window is asked whether the press activates its top-level window
    // (tool tips and pop-up menus answer no) and whether it is eaten.
    HWND top = GetAncestor(target, GA_ROOT);
    bool noActivate = (GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
    LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(HTCLIENT, msg));
    if (!noActivate && answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT && top && GetActiveWindow() != top)
      ActivateWindow(top, 2);  // WA_CLICKACTIVE
    if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return;
  }
  // Over a sizing edge (and not captured) the window gets the non-client
  // messages with the hit code and the screen point.
  bool sizingEdge = !capture && IsSizingHitCode(hitCode);
  if (!capture)
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                 MAKELPARAM(sizingEdge ? hitCode : HTCLIENT, msg));
  if (sizingEdge && (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)) {
    UINT nc = msg == WM_MOUSEMOVE ? WM_NCMOUSEMOVE : msg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP;
    Guard g(W().lock);
    PostMouseLocked(target, nc, static_cast<WPARAM>(hitCode), MAKELPARAM(pt.x, pt.y), pt);
    WakeUi();
    return;
  }
  // Other non-client presses (a caption, say) get WM_NCLBUTTONDOWN or
  // WM_NCLBUTTONDBLCLK.
  if (kind == MouseInput::LeftDown && !capture && PostNonClientPress(target, pt, time)) return;
  Guard g(W().lock);
  Wm& w = W();
  Win* t = Find(target);
  if (!t) return;
  if (down) {
    w.pressTarget = msg == WM_LBUTTONDOWN ? target : nullptr;
    w.focusBeforePress = focusBefore;
    const ULONGLONG now = time;
    bool dbl = (t->cls->style & CS_DBLCLKS) && w.lastDownHwnd == target && w.lastDownMsg == msg &&
               now - w.lastDownTime <= GetDoubleClickTime() &&
               std::abs(pt.x - w.lastDownPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
               std::abs(pt.y - w.lastDownPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
    if (dbl) {
      msg += 2;  // WM_xBUTTONDBLCLK
      w.lastDownHwnd = nullptr;
    } else {
      w.lastDownHwnd = target;
      w.lastDownMsg = msg;
      w.lastDownTime = now;
      w.lastDownPt = pt;
    }
  }
  QPoint o = ClientOriginOnScreenLocked(t);
  PostMouseLocked(target, msg, KeyFlagsLocked(), MAKELPARAM(pt.x - o.x(), pt.y - o.y()), pt);
  WakeUi();
}

// A key or character taken from the screen (just posted): input, and typed
// input of its own, whatever the handler that took it in comes of.
static void MarkTypedInputLocked(MSG* m) {
  m->lPrivate = MSG_INPUT;
  m->lInput = m->lOrder;
  m->lInputHops = 0;
}

namespace {
// A key to `target` (nullptr: none; the key's state changes all the same).
// Window lock held.
void InjectKeyToLocked(HWND target, UINT vk, bool down, int repeat) {
  Wm& w = W();
  bool wasDown = (w.keys[vk & 0xFF] & 0x80) != 0;
  if (!target) {
    SetKeyDown(vk, down);
    return;
  }
  // The key state changes when the message is taken from the queue, so
  // GetKeyState answers as of the message being handled.
  LPARAM l = (repeat & 0xFFFF) | ((static_cast<LPARAM>(vk) & 0xFF) << 16);
  if (wasDown) l |= 1 << 30;
  if (!down) l |= static_cast<LPARAM>(0xC0000000u);
  // Keys with Alt held, Alt itself and F10 are system keys.
  bool alt = (w.keys[VK_MENU] & 0x80) != 0 || vk == VK_MENU;
  bool system = alt || vk == VK_F1 + 9;
  if (alt) l |= 1 << 29;
  UINT msg = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  PostLocked(target, msg, vk, l);
  MarkTypedInputLocked(&w.posted.back());
  WakeUi();
}

// Where a key the screen gave goes (see InjectKey). Window lock held.
HWND KeyTargetLocked(HWND given) {
  Wm& w = W();
  if (w.focus) return w.focus;
  if (w.active) return w.active;
  // No window of the process has the keyboard in its own eyes, yet the
  // screen gave it the key (on X: typed with the pointer over it while it
  // lies inside the window that has the input focus, as a page's window
  // inside the terminal's does): the window the key was given takes it.
  if (given && Find(given) && IsWindowEnabled(given)) return given;
  return nullptr;
}
}  // namespace

void InjectKey(UINT vk, bool down, int repeat, HWND given) {
  InitUiThread();
  Guard g(W().lock);
  InjectKeyToLocked(KeyTargetLocked(given), vk, down, repeat);
}

void TakeQtKeyFor(HWND target, UINT vk) {
  InitUiThread();
  Guard g(W().lock);
  if (!target || !Find(target)) return;
  InjectKeyToLocked(target, vk, true, 1);
  InjectKeyToLocked(target, vk, false, 1);
}

void InjectChar(WCHAR ch, HWND given) {
  Guard g(W().lock);
  Wm& w = W();
  HWND target = KeyTargetLocked(given);
  if (!target) return;
  PostLocked(target, WM_CHAR, ch, 1);
  MarkTypedInputLocked(&w.posted.back());
  WakeUi();
}
