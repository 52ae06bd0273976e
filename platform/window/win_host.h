// Internal: the screen host's window for a top-level window, shared by the
// host (win_host.cpp: painting, input, the frame) and its handling of the
// screen's own reports and states (win_wm_state.cpp). Not for use outside
// platform/window/.
#pragma once

#include "platform/window/win_user.h"

#include <QPointer>
#include <QRasterWindow>
#include <QRect>

#include <xcb/xcb.h>

class QInputMethodQueryEvent;

namespace winhost {

class HostWindow : public QRasterWindow {
 public:
  explicit HostWindow(HWND hwnd) : hwnd_(hwnd) {}
  HWND hwnd_;
  bool applying = false;  // geometry being set by the window system
  bool sizing = false;    // a resize report being taken: the place stays the screen's
  bool modal = false;     // the window manager is told it is modal for its owner
  HICON icon = nullptr;   // the icon the frame shows
  // Without a window manager: the window took the keyboard as it showed,
  // from the window that had it then (none when no window had it).
  bool tookKeyboard = false;
  xcb_window_t keyboardBefore = XCB_NONE;
  // The owner a box stands over, to be given the keyboard back: its
  // transient parent, or an owner embedded in another process's window (a
  // page's window inside the terminal), which Qt takes as no parent.
  QPointer<QWindow> stoodOver;
  // The screen's maximised state as the layer last took it, while the
  // window was not minimised: a change of it reaches the layer (IsZoomed,
  // the one record of the window's state), one made while the window is
  // iconified as it comes back.
  bool screenMaximized = false;
  // With a window manager: the minimised state the screen reported last or
  // the host asked it for since.
  bool askedMinimized = false;
  // The window's rectangle before the screen's reports now being taken (one
  // geometry change, a resize and a move; while the window is iconified,
  // all those until it comes back; those that left it covering the work
  // area, until the maximised state comes, at most kMaximisedStateWait
  // after the handling of the last of them): a window manager reports its
  // maximise's new rectangle before the state or after it, in the same read
  // of the X queue or an earlier one, and the window is to come back to the
  // rectangle it had before either.
  bool reporting = false;
  bool ending = false;  // the reports' ending is asked for (EndReports)
  bool awaitingState = false;  // the reports are open for a maximised state to come
  ULONGLONG lastReport = 0;  // UiTickCount64 as the handling of the last report ended
  QRect beforeReports;
  // Ends the reports being taken (win_wm_state.cpp).
  void EndReports();
  bool AwaitsMaximisedState() const;
  void EndLapsedWait();

 protected:
  void paintEvent(QPaintEvent*) override;
  QPoint Place() const;
  POINT Screen(const QPointF& local) const;
  void Modifiers(Qt::KeyboardModifiers m);
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool event(QEvent* e) override;
  void AnswerInputMethod(QInputMethodQueryEvent* q);
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void exposeEvent(QExposeEvent* e) override;
  // The screen's reports (win_wm_state.cpp).
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void NoteReport();
  void ReportTaken();
  void closeEvent(QCloseEvent* e) override;
};

// The window manager's state changes and the program's minimise
// (win_wm_state.cpp).
void ScreenStateChanged(HostWindow* w);
void FollowMinimized(HostWindow* w, bool minimized);

}  // namespace winhost
