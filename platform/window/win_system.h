// The records of the window system and the helpers its sources share
// (platform/window/win_*.cpp, one job each: tree and lifetime, queue and
// dispatch, default handling, painting, input and focus, caret and
// clipboard, timers, hooks). Not for use outside platform/window/.
//
// The lock rule: W().lock, a recursive mutex, guards the records below (see
// each record for the exceptions). Helpers whose names end in "Locked" expect
// the caller to hold it; every other function takes it itself. It is never
// held while a window procedure, a hook or a host callback runs, so those may
// call any function of the layer. The common "lock, find the window, bail
// out, read fields" is WithWin.
#pragma once

#include "platform/window/win_internal.h"
#include "platform/controls/win_controls.h"

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/debug_sink.h"
#include "platform/kernel/kernel_clock.h"
#include "platform/kernel/kernel_thread.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class QObject;
class QTimer;

namespace winsys {

struct ClassRec {
  WString name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HBRUSH background = nullptr;
  HCURSOR cursor = nullptr;
  ATOM atom = 0;
};

// One window. Every field is guarded by W().lock except screenDirty (atomic)
// and the backing picture's pixels (drawn by whoever holds a DC on it, see
// gdi/); hwnd, cls and the Child() kind never change after creation.
struct Win {
  HWND hwnd = nullptr;
  ClassRec* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT_PTR id = 0;
  LONG_PTR userData = 0;
  HWND parent = nullptr;  // WS_CHILD windows
  HWND owner = nullptr;   // top-level windows
  std::vector<HWND> children;  // z-order, top first
  QRect rect;             // parent client coordinates; screen for top-level windows
  WString text;
  HICON icons[2] = {};    // WM_SETICON: ICON_SMALL, ICON_BIG (not owned)
  HFONT font = nullptr;
  QRegion update;         // client coordinates
  bool erase = false;
  bool ncDirty = true;
  bool redraw = true;
  bool destroying = false;
  bool created = false;
  bool nativeChild = false;  // a native window of the host covers it
  bool modal = false;        // top-level windows: runs modally over its owner
  HWND foreignOwner = nullptr;  // top-level windows: another process's window it opened over
  HWND lastFocus = nullptr;  // top-level windows: the window inside that had the focus last
  QRect restoreRect;      // top-level windows: the rectangle before maximising
  int paintSerial = 0;    // counts BeginPaint calls
  std::unique_ptr<QImage> backing;  // top-level windows
  std::atomic<bool> screenDirty{false};

  bool Child() const { return (style & WS_CHILD) != 0; }
};

struct TimerRec {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  ULONGLONG due;
  TIMERPROC proc;
};

struct CrossCall {
  std::function<void()> fn;
  bool done = false;
  std::uint64_t postsBefore = 0;  // the order of the last post queued before the call
};

struct HookRec {
  int kind;
  HOOKPROC proc;
};

// Typed input, and what comes of it. A key taken from the screen is typed
// input, and so is every message of another process (a page program passes
// the keys typed on its page on by them). What the handling of typed input
// posts comes of it, and so does what the handling of that posts in turn, up
// to kInputHops posts deep (MSG::lInput names the input, MSG::lInputHops the
// posts between). The queue takes what comes of earlier input first: a key
// waits while anything that comes of an earlier input is queued, and of two
// messages that come of different inputs the one of the earlier input goes
// first; so however many windows pass a key on by posts, a key typed later
// never reaches a window before one typed earlier. What no input made
// (timers, paints, other threads' posts) keeps its place.
constexpr DWORD kInputHops = 8;
struct InputHandled {
  std::uint64_t input = 0;  // MSG::lInput of the message being handled, 0 for none
  DWORD hops = 0;
};

// The keyboard handed back from a page of another process (its slot hidden
// or destroyed while the page may have had it): keys that page took before
// it lost the keyboard may still be on their way, as its messages. The keys
// taken from the screen after `after` wait until the page says it has passed
// on what it had (EndKeyHandOver) or kHandOverBoundMs have passed.
struct KeyHandOver {
  std::uint32_t token = 0;
  std::uint64_t after = 0;                      // Wm::lastPostOrder when it began
  std::chrono::steady_clock::time_point since;  // when it began
};
constexpr int kHandOverBoundMs = 3000;

// The window system's state. Every field is guarded by `lock` except the
// atomics (wakePosted, wakeFd) and the Qt objects (waker, wakeTimer), which
// only the UI thread touches.
struct Wm {
  std::recursive_mutex lock;
  std::condition_variable_any wake;
  std::unordered_map<HWND, std::unique_ptr<Win>> windows;
  std::vector<HWND> topLevels;  // z-order, top first
  std::map<WString, std::unique_ptr<ClassRec>> classes;  // lower-case names
  std::uintptr_t nextHandle = 0x10010;
  ATOM nextAtom = 0xC000;
  std::deque<MSG> posted;
  std::uint64_t lastPostOrder = 0;  // MSG::lOrder of the latest post
  std::deque<std::shared_ptr<CrossCall>> calls;
  std::vector<TimerRec> timers;
  UINT_PTR nextTimerId = 0x10000;
  std::thread::id uiThread;
  DWORD uiThreadId = 0;  // the kernel's id of the UI thread
  bool hasUiThread = false;
  bool quit = false;
  int quitCode = 0;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
  // The last left press: the window it went to and where the focus was
  // before it (the press target is kept while it keeps the focus).
  HWND pressTarget = nullptr;
  HWND focusBeforePress = nullptr;
  POINT mouse;
  POINT leftUp{};  // where the left button went up last (screen)
  // Mouse tracking.
  HWND trackHwnd = nullptr;
  DWORD trackFlags = 0;
  DWORD hoverTime = 400;
  ULONGLONG hoverDue = 0;
  POINT hoverPt;
  // Mouse input that comes while a window has the capture, and any input
  // behind it, waits in `posted` as raw records (lPrivate MSG_RAW_MOUSE) and
  // is routed only when the queue reaches it: input behind the release that
  // ends a drag goes where it goes once the drag has ended.
  std::uintptr_t nextRawMouse = 1;
  // The records being routed, innermost last: its messages take its place
  // (a loop run by a handler on the way routes those behind it).
  std::vector<std::uintptr_t> routingRawMouse;
  // Double-click detection.
  HWND lastDownHwnd = nullptr;
  UINT lastDownMsg = 0;
  ULONGLONG lastDownTime = 0;
  POINT lastDownPt;
  BYTE keys[256] = {};
  DWORD lastMessageTime = 0;
  std::vector<std::pair<HHOOK, HookRec>> hooks;
  std::uintptr_t nextHook = 1;
  HCURSOR cursor = nullptr;
  // Caret.
  HWND caretHwnd = nullptr;
  POINT caretPos;
  SIZE caretSize;
  int caretHidden = 1;
  bool caretOn = false;       // the caret's pixels are inverted now
  UINT_PTR caretTimer = 0;    // its blink timer
  bool caretPainting = false; // taken off for BeginPaint
  WString clipboard;
  MessageBoxSink boxSink;
  MessageBoxSink boxImpl;
  ScreenHost* host = nullptr;
  QObject* waker = nullptr;
  std::atomic<bool> wakePosted{false};
  std::atomic<int> wakeFd{-1};  // event descriptor Qt's loop watches
  QTimer* wakeTimer = nullptr;  // ends Qt's wait when the next timer is due
  // The keyboard handed back from pages of other processes whose keys may
  // still be on their way (win_queue.cpp, KeyHandOver).
  std::vector<KeyHandOver> keyHandOvers;
};

// MSG::lPrivate of a raw mouse record: hwnd its id, message its MouseInput,
// wParam the tick it came at, lParam the wheel's turn, pt where it came.
constexpr DWORD MSG_RAW_MOUSE = 2;

Wm& W();
using Guard = std::lock_guard<std::recursive_mutex>;

Win* Find(HWND hwnd);
WString Lower(const WString& s);
WString FromZ(LPCWSTR s);
void Trace(const char* text);
void WakeUi();
int InsetLocked(const Win* w);
QRect ClientRectOfLocked(const Win* w);
Win* TopOfLocked(Win* w);
QPoint OriginInTopLocked(Win* w);
QPoint ClientOriginOnScreenLocked(Win* w);
bool VisibleChainLocked(Win* w);
bool RedrawChainLocked(Win* w);
QRegion VisibleRegionLocked(Win* w, bool client);
void InvalidateLocked(Win* w, const QRegion& clientRgn, bool erase, bool children, bool allChildren = false);
void ExposeParentLocked(Win* w, const QRect& rect);
void FullInvalidateLocked(Win* w);
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Marks a window or timer procedure running on this thread for as long as
// it lives; the idle clean-ups wait until none is.
class ProcRunning {
 public:
  ProcRunning();
  ~ProcRunning();
  ProcRunning(const ProcRunning&) = delete;
  ProcRunning& operator=(const ProcRunning&) = delete;
  static bool Here();
};
// The idle clean-ups (AddIdleCleanup), unless a procedure runs here.
void RunIdleCleanups();
void NotifyNativeChildren(HWND hwnd);
void NotifyHost(HWND top);
void DrawNonClientLocked(Win* w, HWND hwnd);
// Outside the lock: when the frame needs drawing, sends WM_NCPAINT (whose
// default handling is DrawNonClientLocked).
void PaintNonClient(HWND hwnd);
// win_frame.cpp: sizes a top-level window for SW_MAXIMIZE and SW_RESTORE
// (after the style changed), and the default handling of WM_NCPAINT,
// WM_SYSCOMMAND, WM_NCLBUTTONDOWN and WM_NCLBUTTONDBLCLK.
void ApplyWindowState(HWND hwnd, int cmd, bool wasZoomed);
LRESULT DefFrameMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND FirstInvalidLocked(HWND hwnd);
HWND NextPaintWindowLocked();
bool UiThreadHere();
void RunCalls();
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi);
void FlushScreens();
UINT KeyFlagsLocked();
void PostLocked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The screen point where the left button went up last (win_input.cpp).
POINT LeftReleasePoint();
// A loop that moves or sizes a window with the mouse (the sizing loop, the
// caption's move loop) while the window holds the capture (win_input.cpp):
// the capture taken from the window (released, or set on another window)
// puts it back at the rectangle it had when BeginSizeMove recorded it, at
// once, as Esc does; the loop ends when it next looks at the capture.
// EndSizeMove forgets the window before the loop releases the capture itself.
void BeginSizeMove(HWND hwnd);
void EndSizeMove(HWND hwnd);
void CollectTreeLocked(HWND hwnd, std::vector<HWND>* out);
void ReorderLocked(Win* w, HWND after);
HWND HitChildLocked(Win* parent, QPoint clientPt, const std::vector<HWND>& excluded);
HWND HitTop(POINT pt);
HWND HitTest(POINT pt, LRESULT* code = nullptr);  // code: the window's WM_NCHITTEST answer (HTCLIENT for a top-level window)
LRESULT CallProcAsSend(bool fromOtherThread, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WCHAR CharForKeyLocked(UINT vk);
HWND ActivateWindow(HWND hwnd, WPARAM code);
// The window inside a top-level window that had the focus last, while it is
// still there to take it (visible and enabled); nullptr else.
HWND LastFocusIn(HWND top);
// The active window went away (destroyed or hidden): its nearest owner that
// can take it is activated, as the user would be left with it on screen.
void ActivateOwnerOf(HWND gone, HWND owner);
void FlipCaret(HWND hwnd, POINT pos, SIZE size);
void DrawCaret(bool on);
void CaretBlink(HWND, UINT, UINT_PTR, DWORD);
void RestartBlink();

// A RECT (right and bottom excluded) as a QRect.
inline QRect QRectOf(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// Under the lock: fn(window record) for a live window, def for any other handle.
template <class R, class Fn>
R WithWin(HWND hwnd, R def, Fn fn) {
  Guard g(W().lock);
  Win* w = Find(hwnd);
  return w ? fn(*w) : def;
}

// Runs fn on the UI thread and waits for its result (the calling thread is
// not the UI thread).
template <class Fn>
auto OnUi(Fn fn) -> decltype(fn()) {
  if (UiThreadHere()) return fn();
  decltype(fn()) result{};
  RunOnUiThread([&] { result = fn(); });
  return result;
}

// Shared state of the queue (UI thread unless atomic).
extern std::atomic<BOOL (*)(MSG*)> g_messageFilter;  // SetMessageFilter
extern bool g_inInterThreadSend;                      // InSendMessage
extern std::uint64_t g_callPostsBefore;               // CrossCall::postsBefore of the call running
extern InputHandled g_inputHandled;                   // the typed input the running handler comes of

// While it lives, the UI thread's handlers come of the given input (posts
// they make carry it on); the previous one comes back when it ends.
class HandlingInput {
 public:
  explicit HandlingInput(InputHandled input) : outer_(g_inputHandled) { g_inputHandled = input; }
  ~HandlingInput() { g_inputHandled = outer_; }
  HandlingInput(const HandlingInput&) = delete;
  HandlingInput& operator=(const HandlingInput&) = delete;

 private:
  InputHandled outer_;
};
// A new input's order (from the posts' count), for a message of another
// process handled now.
std::uint64_t NewInputOrder();

}  // namespace winsys
