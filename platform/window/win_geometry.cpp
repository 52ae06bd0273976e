// Window geometry: window and client rectangles, coordinate mapping,
// moving, sizing and stacking (SetWindowPos), and hit testing.
#include "platform/window/win_system.h"
#include "platform/window/win_remote.h"

#include <algorithm>
#include <cstring>

using namespace winsys;

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  if (IsForeignHandle(hwnd)) return RemoteGetWindowRect(hwnd, rect);
  return WithWin(hwnd, FALSE, [&](Win& w) {
    Win* top = TopOfLocked(&w);
    QPoint p = OriginInTopLocked(&w) + (top ? top->rect.topLeft() : QPoint());
    *rect = RECT{p.x(), p.y(), p.x() + w.rect.width(), p.y() + w.rect.height()};
    return TRUE;
  });
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  return WithWin(hwnd, FALSE, [&](Win& w) {
    QRect c = ClientRectOfLocked(&w);
    *rect = RECT{0, 0, c.width(), c.height()};
    return TRUE;
  });
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  Guard g(W().lock);
  Win* w = Find(hwnd);
  if (!w || !pt) return FALSE;
  QPoint o = ClientOriginOnScreenLocked(w);
  pt->x += o.x();
  pt->y += o.y();
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  Guard g(W().lock);
  Win* w = Find(hwnd);
  if (!w || !pt) return FALSE;
  QPoint o = ClientOriginOnScreenLocked(w);
  pt->x -= o.x();
  pt->y -= o.y();
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
  Guard g(W().lock);
  QPoint a = from ? (Find(from) ? ClientOriginOnScreenLocked(Find(from)) : QPoint()) : QPoint();
  QPoint b = to ? (Find(to) ? ClientOriginOnScreenLocked(Find(to)) : QPoint()) : QPoint();
  QPoint d = a - b;
  for (UINT i = 0; i < count; ++i) {
    pts[i].x += d.x();
    pts[i].y += d.y();
  }
  return MAKELONG(d.x(), d.y());
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace winsys {
void ReorderLocked(Win* w, HWND after) {
  std::vector<HWND>* list = &W().topLevels;
  if (w->Child()) {
    Win* p = Find(w->parent);
    if (!p) return;
    list = &p->children;
  }
  list->erase(std::remove(list->begin(), list->end(), w->hwnd), list->end());
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    list->insert(list->begin(), w->hwnd);
  } else if (after == HWND_BOTTOM) {
    list->push_back(w->hwnd);
  } else {
    auto it = std::find(list->begin(), list->end(), after);
    list->insert(it == list->end() ? list->begin() : it + 1, w->hwnd);
  }
}
}  // namespace winsys

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!UiThreadHere()) return OnUi([&] { return SetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags); });
  WINDOWPOS pos;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return FALSE;
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = insertAfter;
    pos.x = (flags & SWP_NOMOVE) ? w->rect.x() : x;
    pos.y = (flags & SWP_NOMOVE) ? w->rect.y() : y;
    pos.cx = (flags & SWP_NOSIZE) ? w->rect.width() : std::max(cx, 0);
    pos.cy = (flags & SWP_NOSIZE) ? w->rect.height() : std::max(cy, 0);
    pos.flags = flags;
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  bool moved = false, sized = false, top = false;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return FALSE;
    QRect old = w->rect;
    QRect now(pos.x, pos.y, std::max(pos.cx, 0), std::max(pos.cy, 0));
    moved = old.topLeft() != now.topLeft();
    sized = old.size() != now.size();
    top = !w->Child();
    bool visible = (w->style & WS_VISIBLE) != 0;
    if (moved || sized) {
      if (visible && !(pos.flags & SWP_NOREDRAW)) ExposeParentLocked(w, old);
      w->rect = now;
      if (top && sized) {
        QImage grown(std::max(now.width(), 1), std::max(now.height(), 1), QImage::Format_RGB32);
        grown.fill(0xFFFFFFFFu);
        for (int yy = 0; yy < std::min(grown.height(), w->backing->height()); ++yy)
          std::memcpy(grown.scanLine(yy), w->backing->constScanLine(yy),
                      4 * static_cast<size_t>(std::min(grown.width(), w->backing->width())));
        *w->backing = grown;
      }
      if (visible && !(pos.flags & SWP_NOREDRAW)) {
        FullInvalidateLocked(w);
      } else if (visible && sized) {
        // Without redraw only the newly uncovered part is painted.
        QRegion fresh = QRegion(ClientRectOfLocked(w)) - QRegion(QRect(QPoint(0, 0), old.size()));
        InvalidateLocked(w, fresh, true, true);
      }
    }
    if (!(pos.flags & SWP_NOZORDER)) {
      ReorderLocked(w, pos.hwndInsertAfter);
      if (visible) FullInvalidateLocked(w);
    }
    if (pos.flags & SWP_FRAMECHANGED) FullInvalidateLocked(w);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (moved || sized || (flags & SWP_FRAMECHANGED)) {
    pos.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  }
  if (top) NotifyHost(hwnd);
  NotifyNativeChildren(hwnd);
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

namespace winsys {
// The deepest visible window at a point of the parent's client area, skipping
// the excluded windows (those that answered HTTRANSPARENT).
HWND HitChildLocked(Win* parent, QPoint clientPt, const std::vector<HWND>& excluded) {
  for (HWND ch : parent->children) {
    Win* c = Find(ch);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    if (!c->rect.contains(clientPt)) continue;
    if (std::find(excluded.begin(), excluded.end(), ch) != excluded.end()) continue;
    int n = InsetLocked(c);
    QPoint inner = clientPt - c->rect.topLeft() - QPoint(n, n);
    if (!(c->style & WS_DISABLED)) {
      if (HWND deeper = HitChildLocked(c, inner, excluded)) return deeper;
    }
    return ch;
  }
  return nullptr;
}

HWND HitTop(POINT pt) {
  Guard g(W().lock);
  for (HWND top : W().topLevels) {
    Win* t = Find(top);
    if (!t || !(t->style & WS_VISIBLE)) continue;
    if (t->rect.contains(QPoint(pt.x, pt.y))) return top;
  }
  return nullptr;
}

// Hit testing with WM_NCHITTEST: windows answering HTTRANSPARENT let the
// windows beneath them take the mouse.
HWND HitTest(POINT pt, LRESULT* code) {
  if (code) *code = HTCLIENT;
  HWND top = HitTop(pt);
  if (!top) return nullptr;
  std::vector<HWND> excluded;
  for (int guard = 0; guard < 64; ++guard) {
    HWND hit;
    {
      Guard g(W().lock);
      Win* t = Find(top);
      if (!t) return nullptr;
      // A disabled window (the owner of a running modal dialog or message
      // box) takes the mouse for none of its children.
      if (t->style & WS_DISABLED) return top;
      int n = InsetLocked(t);
      QPoint clientPt = QPoint(pt.x, pt.y) - t->rect.topLeft() - QPoint(n, n);
      hit = HitChildLocked(t, clientPt, excluded);
      if (!hit) return top;
    }
    LRESULT answer = SendMessageW(hit, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (answer != HTTRANSPARENT) {
      if (code) *code = answer;
      return hit;
    }
    excluded.push_back(hit);
  }
  return top;
}
}  // namespace winsys

HWND WindowFromPoint(POINT pt) { return HitTest(pt); }

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Guard g(W().lock);
  Win* p = Find(parent);
  if (!p) return nullptr;
  for (HWND ch : p->children) {
    Win* c = Find(ch);
    if (c && c->rect.contains(QPoint(pt.x, pt.y))) return ch;
  }
  return QRect(QPoint(0, 0), ClientRectOfLocked(p).size()).contains(QPoint(pt.x, pt.y)) ? parent : nullptr;
}

