// The screen's own reports of a top-level window (a window manager's resize,
// move, iconify, maximise and restore) as the layer takes them, each
// geometry change's reports taken together, and the program's minimise and
// restore as the screen is asked for them.
#include "platform/window/win_host.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_x11.h"

#include <QScreen>
#include <QTimer>

namespace winhost {

// A window manager sets a maximise's state together with its configure (the
// state may reach us in the next read of the X queue, behind whatever the
// program did in between); reports that left the window covering the work
// area with no state this long after the last of them were the user's
// resize, or a window manager's maximise without _NET_WM_STATE: the window
// comes back to that rectangle. The time counts from the end of the
// program's handling of the last report: the screen gives no time with a
// report (X's configure carries none, nor do Qt's resize and move events),
// and the window's layout that a resize runs may take a second on a loaded
// machine, while the state waits in the X queue behind it.
constexpr ULONGLONG kMaximisedStateWait = 1000;

// The reports end once the event loop runs its timers, unless the window
// is iconified, or they left it covering the screen's work area without the
// maximised state: a window manager's maximise whose state comes in a later
// read of the X queue (one that sets _NET_WM_STATE a moment after its
// configure), which is to come back to the rectangle the window had before
// its reports. Those last until the state comes, a later report leaves the
// window elsewhere or kMaximisedStateWait has passed since the handling of
// the last report ended (EndLapsedWait, as the next report or state comes).
// One ending is asked for at a time.
void HostWindow::EndReports() {
  if (ending) return;
  ending = true;
  QTimer::singleShot(0, this, [this] {
    ending = false;
    if (windowStates() & Qt::WindowMinimized) return;
    awaitingState = AwaitsMaximisedState();
    if (awaitingState) return;
    reporting = false;
  });
}

// Ends the reports kept open for a maximised state that did not come in
// time.
void HostWindow::EndLapsedWait() {
  if (!awaitingState || UiTickCount64() - lastReport < kMaximisedStateWait) return;
  awaitingState = false;
  reporting = false;
}

// Whether the reports left the window covering the work area, changed, while
// neither the screen nor the layer has it maximised.
bool HostWindow::AwaitsMaximisedState() const {
  if ((windowStates() & Qt::WindowMaximized) || IsZoomed(hwnd_)) return false;
  const QScreen* s = screen();
  RECT rc{};
  if (!s || !GetWindowRect(hwnd_, &rc)) return false;
  const QRect now(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  return now != beforeReports && frameGeometry().contains(s->availableGeometry());
}

// A report of the screen changes what it reports and nothing else: a
// resize the window's size, a move its place, each as Qt has it now (a
// report may be older than a change the layer made since). During a
// resize Qt's place may be one no move has reported (on X, a window
// manager putting its frame around a window as it maps it), and the
// window's record would keep that place, the window on the screen
// elsewhere: a box centred on it stood at the screen's corner.
void HostWindow::resizeEvent(QResizeEvent*) {
  if (applying) return;
  NoteReport();
  sizing = true;
  HostResizedTopLevel(hwnd_, geometry().size());
  sizing = false;
  ReportTaken();
}

void HostWindow::moveEvent(QMoveEvent*) {
  if (applying) return;
  NoteReport();
  HostMovedTopLevel(hwnd_, geometry().topLeft());
  ReportTaken();
}

// The first report of a geometry change keeps the rectangle the window had;
// the change's reports (and a state change Qt reports with them) are all
// taken before the event loop runs its timers (see EndReports for those
// that last longer). An iconified window's reports last until it comes back
// (EndReports then).
void HostWindow::NoteReport() {
  EndLapsedWait();
  if (reporting) return;
  RECT rc{};
  if (!GetWindowRect(hwnd_, &rc)) return;
  beforeReports = QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  reporting = true;
}

// A report's handling (the window's WM_SIZE, its layout) has ended.
void HostWindow::ReportTaken() {
  if (!reporting) return;
  lastReport = UiTickCount64();
  EndReports();
}

// The screen's own state changes (a window manager's iconify, maximise and
// restore, its key or its window menu): IsIconic and IsZoomed follow. A
// maximise keeps the rectangle the window had for its restore, and the
// window gets WM_SIZE for its new state (its layout runs, its caption's
// buttons show restore); the window manager's own restore sizes it back.
// A window minimised and restored comes back as the screen has it, with
// a maximise or restore the screen made meanwhile (a task bar's menu).
// Changes the host makes itself follow the window's own state already.
void ScreenStateChanged(HostWindow* w) {
  const Qt::WindowStates states = w->windowStates();
  const bool minimized = (states & Qt::WindowMinimized) != 0, maximized = (states & Qt::WindowMaximized) != 0;
  HostMinimizedTopLevel(w->hwnd_, minimized);
  w->askedMinimized = minimized;
  if (minimized) return;
  w->EndLapsedWait();
  if (w->reporting) w->EndReports();
  const bool changed = maximized != w->screenMaximized;
  w->screenMaximized = maximized;
  if (!changed) return;
  QRect restore = w->beforeReports;
  if (!w->reporting) {
    RECT rc{};
    if (!GetWindowRect(w->hwnd_, &rc)) return;
    restore = QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  }
  HostMaximizedTopLevel(w->hwnd_, maximized, restore);
}

// A window minimised by the program is iconified as the window manager's
// own iconify does (unmapped when no window manager runs); restored, it
// comes back as it was.
// With a window manager the host asks it itself (iconify, and a map to
// bring the window back) and Qt learns the state from its reports: Qt's
// own change of a maximised window's state lifts the maximised state and
// sets it again on the way, and the window manager's reports of that
// un-maximised the window in between.
void FollowMinimized(HostWindow* w, bool minimized) {
  if (x11::Connection() && x11::WindowManagerRunning()) {
    if (w->askedMinimized == minimized) return;
    w->askedMinimized = minimized;
    if (minimized)
      x11::Iconify(w);
    else
      x11::Map(w);
    return;
  }
  if (((w->windowStates() & Qt::WindowMinimized) != 0) == minimized) return;
  if (!minimized) {
    w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
    return;
  }
  w->setWindowStates(w->windowStates() | Qt::WindowMinimized);
  if (x11::Connection() && !x11::WindowManagerRunning()) x11::Unmap(w);
}

}  // namespace winhost
