// The queue: the UI thread, cross-thread calls, sending, posting, peeking,
// waiting, translating and dispatching messages.
#include "platform/window/win_system.h"
#include "platform/window/win_remote.h"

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
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

using namespace winsys;

// ---------------------------------------------------------------------------
// UI thread, clock, cross-thread calls.

void InitUiThread() {
  Wm& w = W();
  {
    Guard g(w.lock);
    if (w.hasUiThread) return;
    w.uiThread = std::this_thread::get_id();
    w.uiThreadId = GetCurrentThreadId();
    w.hasUiThread = true;
  }
  EnsureGuiApplication();
  if (QCoreApplication::instance() && QCoreApplication::instance()->thread() == QThread::currentThread()) {
    auto* waker = new QObject();
    auto* timer = new QTimer(waker);
    timer->setSingleShot(true);
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd >= 0) {
      auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, waker);
      QObject::connect(notifier, &QSocketNotifier::activated, waker, [fd] {
        uint64_t count = 0;
        ssize_t n = read(fd, &count, sizeof count);
        (void)n;
      });
    }
    Guard g(w.lock);
    w.waker = waker;
    w.wakeTimer = timer;
    w.wakeFd = fd;
  }
}

bool HasUiThread() {
  Guard g(W().lock);
  return W().hasUiThread;
}

bool IsUiThread() { return W().hasUiThread && W().uiThread == std::this_thread::get_id(); }

DWORD GetUiThreadId() {
  Guard g(W().lock);
  return W().uiThreadId;
}

ULONGLONG UiTickCount64() { return GetTickCount64(); }

void RunOnUiThread(const std::function<void()>& fn) {
  if (UiThreadHere()) {
    fn();
    return;
  }
  if (const char* work = UiMayWaitHere::Work()) {
    // The UI thread may be waiting for this thread's work: both would wait
    // for ever.
    Trace((std::string("a call that waits for the UI thread from ") + work + " (it may only copy and post)").c_str());
#ifndef NDEBUG
    std::abort();
#endif
  }
  auto call = std::make_shared<CrossCall>();
  call->fn = fn;
  Wm& w = W();
  {
    Guard g(w.lock);
    call->postsBefore = w.lastPostOrder;
    w.calls.push_back(call);
  }
  WakeUi();
  std::unique_lock<std::recursive_mutex> lk(w.lock);
  w.wake.wait(lk, [&] { return call->done; });
}

void QueueUiCall(std::function<void()> fn) {
  auto call = std::make_shared<CrossCall>();
  call->fn = std::move(fn);
  {
    Guard g(W().lock);
    call->postsBefore = W().lastPostOrder;
    W().calls.push_back(call);
  }
  WakeUi();
}

void RunQueuedCalls() { RunCalls(); }

void SetUiThreadIdForPorts(DWORD id) {
  Guard g(W().lock);
  if (W().hasUiThread) W().uiThreadId = id;
}

bool NextTimerDue(ULONGLONG* due) {
  Guard g(W().lock);
  bool any = false;
  ULONGLONG best = 0;
  for (auto& t : W().timers) {
    if (!any || t.due < best) best = t.due;
    any = true;
  }
  if (W().trackHwnd && (W().trackFlags & TME_HOVER) && W().hoverDue) {
    if (!any || W().hoverDue < best) best = W().hoverDue;
    any = true;
  }
  if (any && due) *due = best;
  return any;
}

namespace winsys {
InputHandled g_inputHandled;  // UI thread only

std::uint64_t NewInputOrder() {
  Guard g(W().lock);
  return ++W().lastPostOrder;
}
}  // namespace winsys

namespace {
bool IsKeyboardMessage(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_CHAR;
}

// What holds input back (see InputHandled and KeyHandOver): the earliest
// input that something queued (no input itself) comes of, among the
// messages a loop's filter takes; and the keys that wait for a hand-over.
struct InputOrder {
  std::uint64_t earliest = 0;       // 0: nothing queued comes of input
  bool handOver = false;            // a hand-over is under way ...
  std::uint64_t handOverAfter = 0;  // ... and keys taken in after this wait
};

// The keys taken in after `after` take their place behind what came of the
// input handled so far: they count as typed now. Window lock held.
void RetypeKeysTakenAfterLocked(std::uint64_t after) {
  Wm& w = W();
  for (MSG& m : w.posted)
    if (m.lPrivate == MSG_INPUT && IsKeyboardMessage(m.message) && m.lOrder > after) m.lInput = ++w.lastPostOrder;
}

// A hand-over that has waited kHandOverBoundMs ends as if answered (the
// page is gone or hangs): its keys wait no longer. Window lock held.
void EndOverdueHandOversLocked() {
  Wm& w = W();
  const auto now = std::chrono::steady_clock::now();
  for (auto it = w.keyHandOvers.begin(); it != w.keyHandOvers.end();) {
    if (now - it->since < std::chrono::milliseconds(kHandOverBoundMs)) {
      ++it;
      continue;
    }
    Trace("a page that lost the keyboard did not say it passed on its keys in time; the keys typed since go on");
    const std::uint64_t after = it->after;
    it = w.keyHandOvers.erase(it);
    RetypeKeysTakenAfterLocked(after);
  }
}

InputOrder InputOrderLocked(HWND hwnd, UINT lo, UINT hi) {
  Wm& w = W();
  InputOrder order;
  for (const MSG& m : w.posted) {
    if (m.lInput == 0 || m.lPrivate != 0 || !Matches(m, hwnd, lo, hi)) continue;
    if (order.earliest == 0 || m.lInput < order.earliest) order.earliest = m.lInput;
  }
  if (!w.keyHandOvers.empty()) EndOverdueHandOversLocked();
  for (const KeyHandOver& h : w.keyHandOvers) {
    if (order.handOver && h.after >= order.handOverAfter) continue;
    order.handOver = true;
    order.handOverAfter = h.after;
  }
  return order;
}

// Whether a queued message waits: a key while something that comes of an
// earlier input is queued, or while the keyboard is handed back from a page
// whose keys may still come; a message that comes of input while something
// that comes of an earlier input is queued. Input behind a key that waits
// waits too (the caller's business), so that input keeps its order.
bool WaitsLocked(const MSG& m, const InputOrder& order) {
  if (m.lPrivate == MSG_INPUT && IsKeyboardMessage(m.message))
    return (order.earliest != 0 && m.lInput > order.earliest) || (order.handOver && m.lOrder > order.handOverAfter);
  return m.lPrivate == 0 && m.lInput != 0 && order.earliest != 0 && m.lInput > order.earliest;
}

// True when a posted message or a raw mouse record waits for a loop to take
// it: the records being routed do not (a loop run by a handler on the way
// passes them by, and would never wait), nor input held back behind what
// comes of earlier input or a hand-over. Window lock held.
bool PostedWorkWaitingLocked() {
  Wm& w = W();
  if (w.posted.empty()) return false;
  const InputOrder order = InputOrderLocked(nullptr, 0, 0);
  bool inputHeld = false;
  for (const MSG& m : w.posted) {
    const bool input = m.lPrivate == MSG_INPUT || m.lPrivate == MSG_RAW_MOUSE;
    if (input && inputHeld) continue;
    if (m.lPrivate == MSG_RAW_MOUSE) {
      const bool routing = std::find(w.routingRawMouse.begin(), w.routingRawMouse.end(),
                                     reinterpret_cast<std::uintptr_t>(m.hwnd)) != w.routingRawMouse.end();
      if (!routing) return true;
      continue;
    }
    if (WaitsLocked(m, order)) {
      inputHeld = inputHeld || input;
      continue;
    }
    return true;
  }
  return false;
}
}  // namespace

std::uint32_t BeginKeyHandOver() {
  static std::atomic<std::uint32_t> lastToken{0};
  const std::uint32_t token = ++lastToken;
  Guard g(W().lock);
  Wm& w = W();
  w.keyHandOvers.push_back(KeyHandOver{token, w.lastPostOrder, std::chrono::steady_clock::now()});
  return token;
}

void EndKeyHandOver(std::uint32_t token) {
  {
    Guard g(W().lock);
    Wm& w = W();
    auto it = std::find_if(w.keyHandOvers.begin(), w.keyHandOvers.end(),
                           [&](const KeyHandOver& h) { return h.token == token; });
    if (it == w.keyHandOvers.end()) return;
    const std::uint64_t after = it->after;
    w.keyHandOvers.erase(it);
    RetypeKeysTakenAfterLocked(after);
  }
  WakeUi();
}

std::uint64_t LastPostOrder() {
  Guard g(W().lock);
  return W().lastPostOrder;
}

bool KeysTakenUpToQueued(std::uint64_t order) {
  Guard g(W().lock);
  return std::any_of(W().posted.begin(), W().posted.end(), [&](const MSG& m) {
    return m.lPrivate == MSG_INPUT && IsKeyboardMessage(m.message) && m.lOrder <= order;
  });
}

BOOL PostFromAnotherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  {
    Guard g(W().lock);
    if (hwnd && !Find(hwnd)) return FALSE;
    PostLocked(hwnd, msg, wParam, lParam);
    MSG& m = W().posted.back();
    m.lInput = m.lOrder;
    m.lInputHops = 0;
  }
  WakeUi();
  return TRUE;
}

bool HasPendingWork() {
  Guard g(W().lock);
  Wm& w = W();
  if (PostedWorkWaitingLocked() || !w.calls.empty()) return true;
  if (NextPaintWindowLocked() || KeyHandOverAnswerDue()) return true;
  ULONGLONG now = UiTickCount64();
  for (auto& t : w.timers)
    if (t.due <= now) return true;
  return false;
}

void WaitForWork(DWORD timeoutMs) {
  Wm& w = W();
  std::unique_lock<std::recursive_mutex> lk(w.lock);
  if (PostedWorkWaitingLocked() || !w.calls.empty() || NextPaintWindowLocked()) return;
  w.wake.wait_for(lk, std::chrono::milliseconds(timeoutMs));
}

namespace {
std::mutex& IdleCleanupLock() {
  static std::mutex lock;
  return lock;
}
std::vector<void (*)()>& IdleCleanups() {
  static auto* cleanups = new std::vector<void (*)()>();
  return *cleanups;
}
}  // namespace

void AddIdleCleanup(void (*cleanup)()) {
  std::lock_guard<std::mutex> hold(IdleCleanupLock());
  std::vector<void (*)()>& all = IdleCleanups();
  if (std::find(all.begin(), all.end(), cleanup) == all.end()) all.push_back(cleanup);
}

namespace winsys {
void RunIdleCleanups() {
  if (ProcRunning::Here()) return;  // a handler's nested loop: the handler may hold what they free
  std::vector<void (*)()> cleanups;
  {
    std::lock_guard<std::mutex> hold(IdleCleanupLock());
    cleanups = IdleCleanups();
  }
  for (void (*cleanup)() : cleanups) cleanup();
}
}  // namespace winsys

namespace {
// A pump's marker: a thread message no window gets (a null window's WM_NULL),
// told from any other by its wParam and a number of its own.
constexpr WPARAM kPumpMark = 0x4D41524B;  // "MARK"

// The screen's events (Qt's: the user's input, the window manager's reports,
// exposures) are taken in whenever the queue runs dry, and at least this
// often while it never does: a program kept busy by its own posted work,
// timers or paints (a loaded machine makes every program so) would leave the
// user's input with the screen for as long as the work lasts. Taken in, the
// input waits behind the messages queued before it, as the queue's order has
// it.
constexpr auto kScreenEventsEvery = std::chrono::milliseconds(10);
std::chrono::steady_clock::time_point g_screenEventsTaken;  // UI thread only

// Lets Qt deliver what the screen has given (flags: whether to wait for it).
// UI thread only.
void TakeScreenEvents(QEventLoop::ProcessEventsFlags flags) {
  QCoreApplication::processEvents(flags);
  g_screenEventsTaken = std::chrono::steady_clock::now();
  // Every key the screen gave before now is taken in: a host waiting for
  // them can be told once they have been handled.
  AnswerKeyHandOvers();
}

// Takes the screen's events in when the loop has not for kScreenEventsEvery,
// or at once when a host waits for the keys of an intake.
void TakeScreenEventsWhenDue() {
  if (!QCoreApplication::instance() || !IsUiThread()) return;
  if (std::chrono::steady_clock::now() - g_screenEventsTaken < kScreenEventsEvery && !KeyHandOverAnswerDue()) return;
  TakeScreenEvents(QEventLoop::AllEvents);
}

// The filters, translation and dispatch of one message taken by a pump.
void RunTaken(MSG* msg) {
  if (RunModuleMessageFilter(msg)) return;
  BOOL (*filter)(MSG*) = g_messageFilter.load();
  if (!filter || !filter(msg)) {
    TranslateMessage(msg);
    DispatchMessageW(msg);
  }
}

void EndPump(bool idle) {
  if (QCoreApplication::instance() && IsUiThread()) TakeScreenEvents(QEventLoop::AllEvents);
  FlushScreens();
  if (idle) RunIdleCleanups();
}

// Dispatches what the queue holds until it runs dry, maxMessages are
// dispatched, until passes or, with a mark, the pump's marker of that number
// is taken. Returns the number of messages dispatched.
int Pump(int maxMessages, std::chrono::steady_clock::time_point until, LPARAM mark) {
  int count = 0;
  bool idle = false;
  MSG msg;
  const bool timed = until != std::chrono::steady_clock::time_point::max();
  while (count < maxMessages && !(timed && std::chrono::steady_clock::now() >= until)) {
    TakeScreenEventsWhenDue();
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      idle = true;  // with a mark, a nested loop took the marker
      break;
    }
    if (mark && msg.hwnd == nullptr && msg.message == WM_NULL && msg.wParam == kPumpMark && msg.lParam == mark) break;
    if (msg.message == WM_QUIT) {
      // Leave the quit request for the real loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    RunTaken(&msg);
    ++count;
  }
  EndPump(idle);
  return count;
}
}  // namespace

int PumpUntilIdle(int maxMessages, std::chrono::steady_clock::time_point until) {
  return Pump(maxMessages, until, 0);
}

int PumpThroughPosted(std::chrono::steady_clock::time_point until) {
  // The posted messages run in their order: a marker posted now comes to the
  // front once every message before it was taken.
  static std::atomic<LPARAM> lastMark{0};
  const LPARAM mark = ++lastMark;
  PostThreadMessageW(GetUiThreadId(), WM_NULL, kPumpMark, mark);
  return Pump(std::numeric_limits<int>::max(), until, mark);
}

// ---------------------------------------------------------------------------
// Messages.

namespace winsys {
// True while the UI thread runs a handler for a message another thread sent
// (InSendMessage); each handler run sets it for its own duration.
bool g_inInterThreadSend = false;  // UI thread only

LRESULT CallProcAsSend(bool fromOtherThread, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool outer = g_inInterThreadSend;
  g_inInterThreadSend = fromOtherThread;
  LRESULT r = CallProc(hwnd, msg, wParam, lParam);
  g_inInterThreadSend = outer;
  return r;
}
}  // namespace winsys

LRESULT CallWindowAsSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A send of another process is typed input of its own: a page passes the
  // keys typed on it on by such sends.
  HandlingInput fromAnotherProcess(InputHandled{NewInputOrder(), 0});
  return CallProcAsSend(true, hwnd, msg, wParam, lParam);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsForeignHandle(hwnd)) return RemoteSendMessage(hwnd, msg, wParam, lParam, CrossProcessSendTimeout(), nullptr);
  if (!UiThreadHere()) return OnUi([&] { return CallProcAsSend(true, hwnd, msg, wParam, lParam); });
  return CallProcAsSend(false, hwnd, msg, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsForeignHandle(hwnd)) return RemotePostMessage(hwnd, msg, wParam, lParam);
  {
    Guard g(W().lock);
    if (hwnd && !Find(hwnd)) return FALSE;
    PostLocked(hwnd, msg, wParam, lParam);
  }
  WakeUi();
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only a UI thread has a queue; another process's is reached through its port.
  if (threadId != GetUiThreadId()) return RemotePostThreadMessage(threadId, msg, wParam, lParam);
  return PostMessageW(nullptr, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  {
    Guard g(W().lock);
    W().quit = true;
    W().quitCode = exitCode;
  }
  WakeUi();
}

void DropQuitRequest() {
  Guard g(W().lock);
  W().quit = false;
}

namespace {
bool IsMousePress(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN || m == WM_RBUTTONDBLCLK ||
         m == WM_MBUTTONDOWN || m == WM_MBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCLBUTTONDBLCLK;
}

// Mouse input that waited in the queue while a modal box disabled its window
// (or that window's top-level window) reaches no window: the platform binds
// a click to its window only as it is taken, and a disabled window takes
// none. Fast clicks on a button that opens a box would otherwise reach the
// button from inside the box's loop and take the keyboard from the box.
// While a window has the capture its input goes there regardless.
bool StaleMouseInputLocked(const MSG& m) {
  if (m.lPrivate != MSG_INPUT || IsKeyboardMessage(m.message) || W().capture) return false;
  Win* win = Find(m.hwnd);
  Win* top = TopOfLocked(win);
  return win && ((win->style & WS_DISABLED) || (top && (top->style & WS_DISABLED)));
}

// The first posted message that matches, taken (removed when remove) into
// msg. Mouse input whose window a box disabled while it waited is dropped on
// the way; a dropped press stops the search with its top-level window in
// *pressedTop, for the caller to bring the box forward. A raw mouse record
// reached stops it too, copied into *raw for the caller to route. Window
// lock held.
bool TakePostedLocked(MSG* msg, HWND hwnd, UINT lo, UINT hi, bool remove, HWND* pressedTop, MSG* raw) {
  Wm& w = W();
  // Input waits behind what comes of earlier input (InputHandled), and once
  // one input message waits, all input behind it does.
  const InputOrder order = InputOrderLocked(hwnd, lo, hi);
  bool inputHeld = false;
  for (auto it = w.posted.begin(); it != w.posted.end();) {
    const bool input = it->lPrivate == MSG_INPUT || it->lPrivate == MSG_RAW_MOUSE;
    if (input && inputHeld) {
      ++it;
      continue;
    }
    // Raw mouse input is routed as the queue reaches it, whatever the
    // filter (by the caller, outside the lock); a loop run by a handler
    // while one is routed passes that one by.
    if (it->lPrivate == MSG_RAW_MOUSE) {
      const auto& routing = w.routingRawMouse;
      if (std::find(routing.begin(), routing.end(), reinterpret_cast<std::uintptr_t>(it->hwnd)) == routing.end()) {
        *raw = *it;
        return false;
      }
      ++it;
      continue;
    }
    // Keyboard input goes to the focus as the message is taken, not as it
    // was when the key arrived: a key typed right after a click reaches the
    // window the click gave the focus, though both waited in the queue.
    if (it->lPrivate == MSG_INPUT && IsKeyboardMessage(it->message)) {
      HWND now = w.focus ? w.focus : w.active;
      if (now) it->hwnd = now;
    }
    if (WaitsLocked(*it, order)) {
      inputHeld = inputHeld || input;
      ++it;
      continue;
    }
    if (!Matches(*it, hwnd, lo, hi)) {
      ++it;
      continue;
    }
    if (StaleMouseInputLocked(*it)) {
      Win* top = IsMousePress(it->message) ? TopOfLocked(Find(it->hwnd)) : nullptr;
      it = w.posted.erase(it);
      if (top) {
        *pressedTop = top->hwnd;
        return false;
      }
      continue;
    }
    *msg = *it;
    if (remove) {
      w.posted.erase(it);
      const bool input = msg->lPrivate == MSG_INPUT;
      if (input && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN))
        SetKeyDown(static_cast<UINT>(msg->wParam), true);
      if (input && (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP))
        SetKeyDown(static_cast<UINT>(msg->wParam), false);
    }
    w.lastMessageTime = msg->time;
    return true;
  }
  return false;
}

// With nothing posted that matches: a paint that is due, else a timer, else
// a hover notice, else WM_QUIT. Window lock held.
bool TakeMadeLocked(MSG* msg, HWND hwnd, UINT lo, UINT hi, bool remove) {
  Wm& w = W();
  ULONGLONG now = UiTickCount64();
  bool wantPaint = (lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi);
  if (wantPaint) {
    HWND p = NextPaintWindowLocked();
    if (p && (!hwnd || p == hwnd || IsChild(hwnd, p))) {
      *msg = MSG{p, WM_PAINT, 0, 0, static_cast<DWORD>(now), w.mouse};
      return true;
    }
  }
  bool wantTimer = (lo == 0 && hi == 0) || (WM_TIMER >= lo && WM_TIMER <= hi);
  if (wantTimer) {
    TimerRec* best = nullptr;
    for (auto& t : w.timers) {
      if (t.due > now) continue;
      if (hwnd && t.hwnd != hwnd) continue;
      if (!best || t.due < best->due) best = &t;
    }
    if (best) {
      *msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
                 w.mouse};
      if (remove) best->due = now + best->elapse;
      w.lastMessageTime = msg->time;
      return true;
    }
    if (w.trackHwnd && (w.trackFlags & TME_HOVER) && w.hoverDue && w.hoverDue <= now) {
      HWND target = w.trackHwnd;
      POINT pt = w.mouse;
      Win* t = Find(target);
      if (t) {
        QPoint o = ClientOriginOnScreenLocked(t);
        *msg = MSG{target, WM_MOUSEHOVER, KeyFlagsLocked(), MAKELPARAM(pt.x - o.x(), pt.y - o.y()),
                   static_cast<DWORD>(now), pt};
        if (remove) {
          w.trackFlags &= ~TME_HOVER;
          w.hoverDue = 0;
          if (!(w.trackFlags & TME_LEAVE)) w.trackHwnd = nullptr;
        }
        return true;
      }
    }
  }
  if (w.quit && (lo == 0 && hi == 0)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(w.quitCode), 0, static_cast<DWORD>(now), w.mouse};
    if (remove) w.quit = false;
    return true;
  }
  return false;
}
}  // namespace

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT removeFlags) {
  if (!msg) return FALSE;
  W().wakePosted = false;
  RunCalls();
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  for (;;) {
    HWND pressedTop = nullptr;
    MSG raw{};
    {
      Guard g(W().lock);
      if (TakePostedLocked(msg, hwnd, lo, hi, remove, &pressedTop, &raw)) return TRUE;
      if (!pressedTop && raw.lPrivate != MSG_RAW_MOUSE)
        return TakeMadeLocked(msg, hwnd, lo, hi, remove) ? TRUE : FALSE;
    }
    if (raw.lPrivate == MSG_RAW_MOUSE) {
      RouteWaitingMouse(raw);
      continue;
    }
    // A press dropped from the queue brings the box forward, as a press on
    // the disabled window does (outside the lock).
    BringForwardTheBoxOver(pressedTop);
  }
}

namespace winsys {
std::function<bool()> g_idleHook;  // UI thread only
}  // namespace winsys

void SetIdleHook(std::function<bool()> hook) { g_idleHook = std::move(hook); }

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
  InitUiThread();
  for (;;) {
    TakeScreenEventsWhenDue();
    if (PeekMessageW(msg, hwnd, lo, hi, PM_REMOVE)) return msg->message != WM_QUIT;
    FlushScreens();
    RunIdleCleanups();
    bool again = false;
    if (g_idleHook && IsUiThread()) {
      std::function<bool()> hook = g_idleHook;  // a step may replace the hook
      again = hook();
      if (HasPendingWork()) continue;
    }
    // Wait for Qt's input, another thread's work or the next timer; a
    // driven clock moves without real time, so the wait is capped.
    ULONGLONG due = 0;
    DWORD wait = again ? 5 : 100;
    if (NextTimerDue(&due)) {
      ULONGLONG now = UiTickCount64();
      wait = due > now ? static_cast<DWORD>(std::min<ULONGLONG>(due - now, wait)) : 0;
    }
    if (HasPendingWork()) continue;
    QTimer* timer = W().wakeTimer;
    if (timer && IsUiThread()) {
      timer->start(static_cast<int>(wait));
      TakeScreenEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      timer->stop();
    } else {
      WaitForWork(wait);
    }
  }
}

namespace winsys {
WCHAR CharForKeyLocked(UINT vk) {
  Wm& w = W();
  bool shift = (w.keys[VK_SHIFT] & 0x80) != 0;
  bool ctrl = (w.keys[VK_CONTROL] & 0x80) != 0;
  bool caps = (w.keys[VK_CAPITAL] & 0x01) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<WCHAR>(vk - 'A' + 1);
    bool upper = shift != caps;
    return static_cast<WCHAR>(upper ? vk : vk - 'A' + 'a');
  }
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    return static_cast<WCHAR>(shift ? shifted[vk - '0'] : vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<WCHAR>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DECIMAL: return u'.';
    case VK_DIVIDE: return u'/';
    case VK_OEM_1: return shift ? u':' : u';';
    case VK_OEM_PLUS: return shift ? u'+' : u'=';
    case VK_OEM_COMMA: return shift ? u'<' : u',';
    case VK_OEM_MINUS: return shift ? u'_' : u'-';
    case VK_OEM_PERIOD: return shift ? u'>' : u'.';
    case VK_OEM_2: return shift ? u'?' : u'/';
    default: return 0;
  }
}
}  // namespace winsys

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  WCHAR ch;
  {
    Guard g(W().lock);
    ch = CharForKeyLocked(static_cast<UINT>(msg->wParam));
    if (!ch) return FALSE;
    MSG m = *msg;
    m.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    m.wParam = ch;
    // The character comes before any key message still queued.
    W().posted.push_front(m);
  }
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  ProcRunning running;
  // What the handler posts comes of the input this message comes of.
  HandlingInput handling(msg ? InputHandled{msg->lInput, msg->lInputHops} : InputHandled{});
  if (!msg || !msg->hwnd) {
    if (msg && msg->message == WM_TIMER && msg->lParam)
      reinterpret_cast<TIMERPROC>(msg->lParam)(nullptr, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->message == WM_LBUTTONUP) {
    // The press's handling ends here: a menu the click opened (a drop-down
    // button's) has read the press mark; one opened later by a key must not.
    const LRESULT r = CallProcAsSend(false, msg->hwnd, msg->message, msg->wParam, msg->lParam);
    EndThePress();
    return r;
  }
  if (msg->message != WM_PAINT) return CallProcAsSend(false, msg->hwnd, msg->message, msg->wParam, msg->lParam);
  int serial;
  bool frameOnly;
  {
    Guard g(W().lock);
    Win* w = Find(msg->hwnd);
    if (!w) return 0;
    serial = w->paintSerial;
    frameOnly = w->update.isEmpty();
  }
  if (frameOnly) {
    // Only the frame needs drawing.
    PaintNonClient(msg->hwnd);
    return 0;
  }
  LRESULT r = CallProcAsSend(false, msg->hwnd, WM_PAINT, 0, 0);
  bool passDone;
  {
    Guard g(W().lock);
    Win* w = Find(msg->hwnd);
    if (w && w->paintSerial == serial && !w->update.isEmpty()) {
      // A handler that never began painting would be asked forever.
      Trace("DispatchMessageW: WM_PAINT handler did not validate the window");
      w->update = QRegion();
      w->erase = false;
    }
    passDone = NextPaintWindowLocked() == nullptr;
  }
  // The paint pass is over: show it, whichever loop pumps (a PeekMessage
  // loop may never go idle).
  if (passDone) FlushScreens();
  return r;
}

DWORD GetMessageTime() {
  Guard g(W().lock);
  return W().lastMessageTime;
}

BOOL InSendMessage() { return IsUiThread() && g_inInterThreadSend; }

namespace winsys {
std::uint64_t g_callPostsBefore = 0;  // UI thread only
}  // namespace winsys

BOOL TakeThreadMessagePostedBeforeSend(MSG* msg, UINT first, UINT last) {
  if (!msg || !InSendMessage()) return FALSE;
  Guard g(W().lock);
  std::deque<MSG>& posted = W().posted;
  for (auto it = posted.begin(); it != posted.end(); ++it) {
    const bool before = it->lOrder != 0 && it->lOrder <= g_callPostsBefore;
    if (!before || it->hwnd || it->lPrivate != 0 || it->message < first || it->message > last) continue;
    *msg = *it;
    posted.erase(it);
    return TRUE;
  }
  return FALSE;
}
