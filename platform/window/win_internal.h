// What the test desktop and the screen host need of the window system.
// Not for use outside platform/.
#pragma once

#include "platform/gdi/win_gdi.h"

#include <QImage>
#include <QRegion>

#include <chrono>
#include <functional>

// The screen size GetSystemMetrics reports (1920x1080 until told): the
// host sets the real screen's, the test desktop its own.
void SetScreenSize(int width, int height);
// The work area SPI_GETWORKAREA reports: the host sets the screen's own when
// its desktop keeps panels free; an empty rectangle returns to the screen
// less the task bar.
void SetWorkArea(const RECT& area);
// The native frame the window manager puts around a captioned top-level
// window (outside its rectangle), kept inside the work area with it: the
// host sets it, the test desktop has none unless a test sets it.
void SetNativeFrameMargins(int left, int top, int right, int bottom);
RECT NativeFrameMargins();

// True once some thread has become the UI thread.
bool HasUiThread();

// Mouse input kinds for InjectMouse.
enum class MouseInput { Move, LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp, Wheel };

// Routes real or synthetic input the way the platform does: hit testing
// (or the capture), activation, double clicks by class style, cursor
// questions, leave and hover notices; the messages are posted to the queue.
// UI thread only.
// Input that comes while a window has the capture (or behind such input)
// waits in the queue and is routed when the queue reaches it
// (RouteWaitingMouse), so that what follows the release that ends the
// capture goes where it would go without it.
// A double click is timed on `time`, the input's moment: the screen's stamp
// (ScreenInputTime) for the screen's input, so that two quick presses a busy
// program takes far apart are a double click and two slow ones it takes
// together are not; by default (0) the moment the input comes.
void InjectMouse(MouseInput kind, POINT screenPt, int wheelDelta = 0, ULONGLONG time = 0);
// The moment of an input the screen stamped (its clock in milliseconds) as
// InjectMouse takes it: on a clock of its own, never within a double-click
// time of a moment on the layer's clock; 0 for input without a stamp.
ULONGLONG ScreenInputTime(std::uint64_t stamp);
// Routes a raw mouse record the queue has reached (a copy; the record stays
// in the queue until its messages have taken its place). UI thread only,
// without the window lock.
void RouteWaitingMouse(const MSG& raw);
// When the top-level window is disabled by a modal box running over it (one
// it owns, directly or through its own windows), brings that box forward
// with the keyboard: what a press on the disabled window does. UI thread
// only, without the window lock.
void BringForwardTheBoxOver(HWND top);
// A key going down (with its repeat count) or up, to the focus window, else
// the active one, else `given`: the top-level window the screen gave it to
// (while it is enabled); no window, and the key only changes its state.
void InjectKey(UINT vk, bool down, int repeat = 1, HWND given = nullptr);
// The focus before the left press that gave it to the window that has it
// now; nullptr when the focus moved since, the press did not move it or its
// handling has ended.
HWND FocusBeforeThePress();
// Disarms the press mark: the left press's handling is over (its button-up
// handled).
void EndThePress();
// A character committed by an input method (or typed with no key code), to
// the window a key would go to.
void InjectChar(WCHAR ch, HWND given = nullptr);
// Sets the state of a modifier or lock key without a message (host use).
void SetKeyDown(UINT vk, bool down);

// The modifier keys the screen's keyboard holds down now, as the screen
// itself knows them (on X the server's state, not the last key event the
// process was given).
struct ScreenModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};
// Asks the screen which modifiers are down; false when it cannot tell (no
// screen that knows, as on the offscreen one). Tests stand in for the
// screen with a source of their own; an empty one gives the screen back.
using ScreenModifiersSource = std::function<bool(ScreenModifiers*)>;
void SetScreenModifiersSource(ScreenModifiersSource source);
// One of the process's windows got the screen's keyboard: a modifier held
// down whose release went elsewhere (to a window closed on the press, a
// page's window, another program) is taken as up when the screen has it up.
// Held ones the screen has down stay as they are. UI thread.
void ReleaseModifiersTheScreenHasUp();

// Forgets pressed keys and buttons, capture, mouse tracking, the last
// click, the focus and the active window (test desktop).
void ResetInputState();

// The backing picture of a top-level window (null for other handles).
QImage* TopLevelBacking(HWND top);
// The window's rectangle in its top-level window's picture.
bool WindowRectInBacking(HWND hwnd, QRect* rect);

// Due time of the earliest timer or hover notice; false when none.
bool NextTimerDue(ULONGLONG* due);
// True when a message, a cross-thread call, a paint or a due timer waits (a
// raw mouse record being routed does not: a loop on the way passes it by).
bool HasPendingWork();
// Waits (UI thread) until another thread posts, invalidates or asks for a
// call, or until timeoutMs passes.
void WaitForWork(DWORD timeoutMs);
// Runs the message loop until nothing is left to do (WM_QUIT is left in
// place), or maxMessages were dispatched, or the steady clock reaches until
// (looked at before each message, so a queue that never empties cannot hold
// a wait past its deadline). Returns the number of messages dispatched. UI
// thread only.
int PumpUntilIdle(int maxMessages = 100000,
                  std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
// Runs the messages posted before the call, in their order, as PumpUntilIdle
// runs them (with whatever else comes due between them), and stops once they
// are all handled, when the queue runs dry or at until. What they post comes
// after them and is left queued. Returns the number of messages dispatched.
// UI thread only.
int PumpThroughPosted(std::chrono::steady_clock::time_point until);

// Called (UI thread) by GetMessageW, in whatever loop runs it, each time the
// queue has nothing left to do and before it waits; answering true asks to be
// called again within a few milliseconds. The test desktop runs its steps
// from here. Null removes the hook.
void SetIdleHook(std::function<bool()> hook);
// Takes back a quit request (PostQuitMessage) not yet taken from the queue:
// the test desktop's, which ended the modal loops of steps that timed out.
void DropQuitRequest();

// Adds work a thread's message loop runs each time it goes idle with no
// window procedure running on the thread (GetMessageW before it waits, the
// end of PumpUntilIdle): nothing being handled can hold what the work frees.
// The framework frees its temporary wrappers here. Adding one twice adds it
// once.
void AddIdleCleanup(void (*cleanup)());
// The framework's temporary GDI and DC wrappers (FromHandle) this thread
// holds, which its idle clean-up frees (tests).
size_t AfxTemporaryGdiWrapperCount();

// The framework's PreTranslateMessage walk: PumpUntilIdle asks it before
// translating and dispatching; TRUE means the message was taken.
void SetMessageFilter(BOOL (*filter)(MSG*));

// The on-screen host: told about top-level windows; it turns Qt's input
// into InjectMouse/InjectKey calls and copies backing pictures to screen.
class ScreenHost {
 public:
  virtual ~ScreenHost() = default;
  virtual void TopLevelChanged(HWND top) = 0;    // shown, hidden, moved, sized, retitled
  virtual void TopLevelDestroyed(HWND top) = 0;
  virtual void Flush(HWND top) = 0;              // the picture changed
  virtual void CursorChanged(HCURSOR cursor) = 0;
  // A native window inside the top-level one, covering the child window, for
  // another process to embed into; 0 when the host cannot make one.
  virtual std::uintptr_t NativeChild(HWND child) = 0;
  virtual void NativeChildChanged(HWND child) = 0;  // moved, sized, shown or hidden
  virtual void NativeChildDestroyed(HWND child) = 0;
  // Puts the native window of this process's top-level window inside a
  // foreign native window (embedding, client side); false when it cannot.
  virtual bool EmbedTopLevel(HWND /*top*/, std::uintptr_t /*nativeParent*/) { return false; }
  // Brings the window to the front on screen: un-minimised, raised and
  // activated through the window manager (SetForegroundWindow).
  virtual void Activate(HWND /*top*/) {}
  // The native window of a top-level window (0 when it has none).
  virtual std::uintptr_t TopLevelNativeId(HWND /*top*/) { return 0; }
  // Gives the keyboard to a native window of this process
  // (GiveKeyboardToNativeWindow).
  virtual bool GiveKeyboard(std::uintptr_t /*nativeId*/) { return false; }
  // Whether the screen's keyboard lies in the top-level window or a window
  // inside it (a question to the screen, answered after every event it gave
  // before it).
  virtual bool KeyboardInside(HWND /*top*/) { return false; }
};
// Asks the screen host, when one runs, whether the keyboard lies in the
// top-level window (false without a host).
bool KeyboardInsideOnScreen(HWND top);
// Asks the screen host, when one runs, to embed a top-level window.
bool EmbedTopLevelOnScreen(HWND top, std::uintptr_t nativeParent);
void SetScreenHost(ScreenHost* host);
// The Qt host's window of a top-level window (null when none); whether the
// window manager is told it is modal for its owner; and turning the host off
// again (tests; windows shown meanwhile must be destroyed first).
class QWindow;
QWindow* ScreenWindowOf(HWND top);
bool ScreenWindowIsModal(HWND top);
void DisableScreenHost();
// Information for the host.
struct TopLevelInfo {
  bool visible = false;
  bool popup = false;      // no native frame
  bool owned = false;      // has an owner (menus, tips, drop-down lists)
  bool maximized = false;
  bool minimized = false;
  QRect rect;              // screen rectangle
  WString title;
  DWORD style = 0;         // the window style (caption buttons of the native frame)
  DWORD exStyle = 0;       // WS_EX_TOOLWINDOW: no task-bar entry
  bool appWindow = false;  // WS_EX_APPWINDOW: a task-bar entry even when owned
  HICON icon = nullptr;    // the big icon, else the small one
  HWND owner = nullptr;    // the owner (a top-level window of this process)
  bool menu = false;       // a pop-up menu's window (class #32768)
  bool modal = false;      // runs modally over its owner (the owner is disabled meanwhile)
  HWND foreignOwner = nullptr;  // another process's window it was opened over
};
// Marks a top-level window as running a modal loop (a modal dialog or
// message box), over its owner when it has one: on screen the window
// manager is told so, and the window takes the keyboard as it shows.
void SetWindowModal(HWND top, bool modal);
// The window of another process a top-level window was opened over (a
// second start's box over the running instance): on screen it stands above
// that window.
void SetForeignOwner(HWND top, HWND foreign);
// The picture of an icon from LoadIconW; a null picture for another handle.
QImage IconPicture(HICON icon);
// The native child's place: its rectangle in the top-level window and
// whether it is visible; shown: the part of it no window above it in the
// tree's order covers (its own coordinates), which is all a native window,
// and another process's window inside it, may show.
bool GetNativeChildInfo(HWND child, HWND* top, QRect* rectInTop, bool* visible, QRegion* shown = nullptr);
bool GetTopLevelInfo(HWND top, TopLevelInfo* info);
// The caret's window and rectangle in that window's client coordinates;
// false when no window has a caret.
bool GetCaretRect(HWND* hwnd, RECT* rect);
// Called by the host when the screen reports the window moved (its new
// top-left corner on the screen) or resized (its new size); each keeps what
// the report does not tell.
void HostMovedTopLevel(HWND top, const QPoint& screenPlace);
void HostResizedTopLevel(HWND top, const QSize& size);
// Called by the host when the window manager minimised (iconified) the
// window or brought it back: IsIconic follows.
void HostMinimizedTopLevel(HWND top, bool minimized);
// Called by the host when the window manager maximised the window or
// restored it from maximised: IsZoomed follows, a maximised window comes
// back to restore (the rectangle it had before the screen's maximise), and
// the window gets WM_SIZE for its new state.
void HostMaximizedTopLevel(HWND top, bool maximized, const QRect& restore);
