// Internal: what the screen host tells the window manager and asks the X
// server (win_x11.cpp). Off X11 (no connection) each request does nothing
// and each question answers none or false. Not for use outside
// platform/window/.
#pragma once

#include <xcb/xcb.h>

class QWindow;

namespace x11 {

// The X connection; null on another platform.
xcb_connection_t* Connection();

// States set on a window before it maps, and its empty title.
void SetStateBeforeMap(QWindow* w, const char* state, bool on);
void EmptyTitle(QWindow* w);

// Requests to the window manager, and what is done without one.
void RequestActive(xcb_window_t window);
void RequestActive(QWindow* w);
void Unmap(QWindow* w);
void Iconify(QWindow* w);
void Map(QWindow* w);
bool WindowManagerRunning();

// The input focus and the window tree.
xcb_window_t FocusWindow();
bool Viewable(xcb_window_t window);
void Focus(xcb_window_t window);
bool FocusInside(xcb_window_t window);
bool FocusHeldByAnotherProgram();
xcb_window_t TopLevelOf(xcb_window_t window);
xcb_window_t ClientTopLevelOf(xcb_window_t window);
bool OwnWindow(xcb_window_t window);

}  // namespace x11
