// What the on-screen host and the test desktop read and change of the
// window system: top-level pictures, native children, the screen host.
#include "platform/window/win_system.h"
#include "platform/window/win_icons.h"
#include "platform/window/win_keyboard.h"
#include "platform/window/win_remote.h"

using namespace winsys;

QImage* TopLevelBacking(HWND top) {
  return WithWin(top, static_cast<QImage*>(nullptr), [](Win& w) { return w.Child() ? nullptr : w.backing.get(); });
}

bool WindowRectInBacking(HWND hwnd, QRect* rect) {
  if (!rect) return false;
  return WithWin(hwnd, false, [&](Win& w) {
    *rect = QRect(OriginInTopLocked(&w), w.rect.size());
    return true;
  });
}

std::uintptr_t GetNativeWindowId(HWND hwnd) {
  if (IsForeignHandle(hwnd)) return RemoteNativeWindowId(hwnd);
  if (!UiThreadHere()) return OnUi([&] { return GetNativeWindowId(hwnd); });
  ScreenHost* host;
  bool child;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    host = W().host;
    if (!w) return 0;
    child = w->Child();
    // A top-level window has a native window of its own on screen only.
    if (!child && !host) return 0;
    if (child) w->nativeChild = true;
    // Without a screen (the test desktop) the handle itself is the token.
    if (!host) return reinterpret_cast<std::uintptr_t>(hwnd);
  }
  return child ? host->NativeChild(hwnd) : host->TopLevelNativeId(hwnd);
}

bool GetNativeChildInfo(HWND child, HWND* top, QRect* rectInTop, bool* visible, QRegion* shown) {
  Guard g(W().lock);
  Win* w = Find(child);
  if (!w || !w->Child()) return false;
  Win* t = TopOfLocked(w);
  if (!t) return false;
  const QRect rect(OriginInTopLocked(w), w->rect.size());
  if (top) *top = t->hwnd;
  if (rectInTop) *rectInTop = rect;
  if (visible) *visible = VisibleChainLocked(w);
  if (shown) {
    // Inside every ancestor's client area, less the visible windows above it
    // or above one of its ancestors (a native window cannot be drawn over,
    // so it is clipped by them whatever their styles).
    QRegion r(rect);
    for (Win* c = w; c && c->Child();) {
      Win* p = Find(c->parent);
      if (!p) break;
      const int pn = InsetLocked(p);
      r &= QRegion(QRect(OriginInTopLocked(p) + QPoint(pn, pn), ClientRectOfLocked(p).size()));
      for (HWND sib : p->children) {
        if (sib == c->hwnd) break;
        Win* s = Find(sib);
        if (s && (s->style & WS_VISIBLE)) r -= QRegion(QRect(OriginInTopLocked(s), s->rect.size()));
      }
      c = p;
    }
    *shown = r.translated(-rect.topLeft());
  }
  return true;
}

bool EmbedTopLevelOnScreen(HWND top, std::uintptr_t nativeParent) {
  ScreenHost* host;
  {
    Guard g(W().lock);
    host = W().host;
  }
  return host && host->EmbedTopLevel(top, nativeParent);
}

BOOL GiveKeyboardToNativeWindow(std::uintptr_t nativeId) {
  ScreenHost* host;
  {
    Guard g(W().lock);
    host = W().host;
  }
  return host && nativeId && host->GiveKeyboard(nativeId) ? TRUE : FALSE;
}

bool KeyboardInsideOnScreen(HWND top) {
  ScreenHost* host;
  {
    Guard g(W().lock);
    host = W().host;
  }
  return host && top && host->KeyboardInside(top);
}

void SetScreenHost(ScreenHost* host) {
  Guard g(W().lock);
  W().host = host;
}

bool GetTopLevelInfo(HWND top, TopLevelInfo* info) {
  if (!info) return false;
  return WithWin(top, false, [&](Win& w) {
    if (w.Child()) return false;
    info->visible = (w.style & WS_VISIBLE) != 0;
    info->popup = (w.style & WS_CAPTION) != WS_CAPTION;
    info->owned = w.owner != nullptr;
    info->maximized = (w.style & WS_MAXIMIZE) != 0;
    info->minimized = (w.style & WS_MINIMIZE) != 0;
    info->rect = w.rect;
    info->title = w.text;
    info->style = w.style;
    info->exStyle = w.exStyle;
    info->appWindow = (w.exStyle & WS_EX_APPWINDOW) != 0;
    info->icon = w.icons[ICON_BIG] ? w.icons[ICON_BIG] : w.icons[ICON_SMALL];
    info->owner = w.owner;
    info->menu = w.cls && Lower(w.cls->name) == Lower(WC_POPUPMENU);
    info->modal = w.modal;
    info->foreignOwner = w.foreignOwner;
    return true;
  });
}

void SetWindowModal(HWND top, bool modal) {
  {
    Guard g(W().lock);
    Win* w = Find(top);
    if (!w || w->Child() || w->modal == modal) return;
    w->modal = modal;
  }
  NotifyHost(top);
}

void HostMinimizedTopLevel(HWND top, bool minimized) {
  Guard g(W().lock);
  Win* w = Find(top);
  if (!w || w->Child()) return;
  if (minimized)
    w->style |= WS_MINIMIZE;
  else
    w->style &= ~WS_MINIMIZE;
}

void HostMaximizedTopLevel(HWND top, bool maximized, const QRect& restore) {
  QSize client;
  {
    Guard g(W().lock);
    Win* w = Find(top);
    if (!w || w->Child() || ((w->style & WS_MAXIMIZE) != 0) == maximized) return;
    if (maximized) {
      w->style |= WS_MAXIMIZE;
      w->restoreRect = restore.isEmpty() ? w->rect : restore;
    } else {
      w->style &= ~WS_MAXIMIZE;
    }
    client = ClientRectOfLocked(w).size();
  }
  SendMessageW(top, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
}

void HostMovedTopLevel(HWND top, const QPoint& place) {
  {
    Guard g(W().lock);
    Win* w = Find(top);
    if (!w || w->rect.topLeft() == place) return;
  }
  SetWindowPos(top, nullptr, place.x(), place.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void HostResizedTopLevel(HWND top, const QSize& size) {
  {
    Guard g(W().lock);
    Win* w = Find(top);
    if (!w || w->rect.size() == size) return;
  }
  SetWindowPos(top, nullptr, 0, 0, size.width(), size.height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}


void SetForeignOwner(HWND top, HWND foreign) {
  {
    Guard g(W().lock);
    Win* w = Find(top);
    if (!w || w->Child()) return;
    w->foreignOwner = foreign;
  }
  NotifyHost(top);
}
