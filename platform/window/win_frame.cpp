// Caption-less frames: system commands, maximising to the work area, the
// non-client presses and their default handling, WM_NCPAINT's default.
#include "platform/window/win_system.h"

using namespace winsys;

UINT ImmGetVirtualKey(HWND) { return 0; }

namespace winsys {

// The maximised rectangle the window asks for: the work area unless its
// WM_GETMINMAXINFO says otherwise, never below its minimum tracking size.
static QRect MaximizedRect(HWND hwnd) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  MINMAXINFO info{};
  info.ptMaxPosition = POINT{work.left, work.top};
  info.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  const int w = std::max(info.ptMaxSize.x, info.ptMinTrackSize.x);
  const int h = std::max(info.ptMaxSize.y, info.ptMinTrackSize.y);
  return QRect(info.ptMaxPosition.x, info.ptMaxPosition.y, w, h);
}

void ApplyWindowState(HWND hwnd, int cmd, bool wasZoomed) {
  const bool maximize = cmd == SW_MAXIMIZE;
  if (!maximize && (cmd != SW_RESTORE || !wasZoomed)) return;
  QRect target;
  QRect now;
  if (maximize) target = MaximizedRect(hwnd);
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return;
    now = w->rect;
    if (maximize && !wasZoomed) w->restoreRect = w->rect;
    if (!maximize) target = w->restoreRect;
  }
  if (!target.isEmpty())
    SetWindowPos(hwnd, nullptr, target.x(), target.y(), target.width(), target.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  // The state changed with the size kept (restored to a rectangle as large
  // as the maximised one): the window is told its new state all the same,
  // its layout and its caption's buttons follow it.
  if (maximize == wasZoomed || (!target.isEmpty() && target.size() != now.size())) return;
  QSize client;
  if (!WithWin(hwnd, false, [&](Win& w) {
        client = ClientRectOfLocked(&w).size();
        return true;
      }))
    return;
  SendMessageW(hwnd, WM_SIZE, maximize ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
}

// Moves a top-level window with the mouse from the press at screen point
// start until the left button is released. Esc puts the window back where
// it was; so does the capture taken away, at once as it goes (see
// BeginSizeMove: a modal box that starts takes it).
static void MoveLoop(HWND hwnd, POINT start) {
  if ((GetKeyState(VK_LBUTTON) & 0x8000) == 0) return;  // released already
  RECT origin{};
  GetWindowRect(hwnd, &origin);
  SetCapture(hwnd);
  BeginSizeMove(hwnd);
  bool restore = false;
  MSG m{};
  while (GetCapture() == hwnd && GetMessageW(&m, nullptr, 0, 0)) {
    if (m.hwnd == hwnd && m.message == WM_MOUSEMOVE) {
      const POINT p = m.pt;  // where the pointer was at this move, whatever came behind it
      SetWindowPos(hwnd, nullptr, origin.left + p.x - start.x, origin.top + p.y - start.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      continue;
    }
    if (m.message == WM_LBUTTONUP) break;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      restore = true;
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  EndSizeMove(hwnd);
  if (restore && IsWindow(hwnd))
    SetWindowPos(hwnd, nullptr, origin.left, origin.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (m.message == WM_QUIT) PostQuitMessage(static_cast<int>(m.wParam));
  if (GetCapture() == hwnd) ReleaseCapture();
}

LRESULT DefFrameMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool top = false;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return 0;
    top = !w->Child();
    if (msg == WM_NCPAINT) {
      DrawNonClientLocked(w, hwnd);
      return 0;
    }
  }
  if (!top) return 0;
  switch (msg) {
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTCAPTION && !IsZoomed(hwnd))
        MoveLoop(hwnd, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION) SendMessageW(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    default: return 0;
  }
}

}  // namespace winsys
