// The window system: handles, the window tree and its lifetime (classes,
// creation, destruction, the tree's queries, window longs), showing,
// enabling and the window text. The other jobs live beside it
// (win_system.cpp the shared helpers, win_geometry.cpp, win_host_access.cpp,
// win_message_box.cpp, win_queue.cpp, win_defproc.cpp, win_paint.cpp,
// win_input.cpp, win_caret.cpp, win_timer.cpp, win_hooks.cpp); win_system.h
// holds what they share.
//
// Design: one record per window in a map from handle to record, guarded by
// the layer's recursive lock. The lock is held only while records are read
// or changed, never while a window procedure runs, so a procedure may call
// any layer function and other threads are never blocked by a handler.
// Windows are created, changed and destroyed on the UI thread; other threads
// hand such calls to it (RunOnUiThread) and wait. Posting, invalidation and
// timers change records under the lock from any thread and wake the UI
// thread.
//
// Queue order, as the platform takes messages: cross-thread calls first,
// then posted and input messages in order, then WM_PAINT for the first
// invalid window in tree order (parents before children), then due timers.
#include "platform/window/win_system.h"
#include "platform/window/win_remote.h"

#include <algorithm>

using namespace winsys;

// ---------------------------------------------------------------------------
// Classes.

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  Guard g(W().lock);
  WString key = Lower(FromZ(wc->lpszClassName));
  auto it = W().classes.find(key);
  if (it != W().classes.end()) return it->second->atom;
  auto rec = std::make_unique<ClassRec>();
  rec->name = FromZ(wc->lpszClassName);
  rec->style = wc->style;
  rec->proc = wc->lpfnWndProc;
  rec->background = wc->hbrBackground;
  rec->cursor = wc->hCursor;
  rec->atom = W().nextAtom++;
  ATOM atom = rec->atom;
  W().classes[key] = std::move(rec);
  return atom;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* out) {
  Guard g(W().lock);
  auto it = W().classes.find(Lower(FromZ(className)));
  if (it == W().classes.end()) return FALSE;
  if (out) {
    out->style = it->second->style;
    out->lpfnWndProc = it->second->proc;
    out->hbrBackground = it->second->background;
    out->hCursor = it->second->cursor;
    out->lpszClassName = it->second->name.c_str();
  }
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR out, int capacity) {
  if (!out || capacity <= 0) return 0;
  return WithWin(hwnd, 0, [&](Win& w) {
    int n = std::min<int>(static_cast<int>(w.cls->name.size()), capacity - 1);
    std::copy(w.cls->name.begin(), w.cls->name.begin() + n, out);
    out[n] = 0;
    return n;
  });
}

// ---------------------------------------------------------------------------
// Creation and destruction.

namespace {
// Where a top-level window being shown goes so that it lies wholly inside
// the work area, its native frame (captioned windows) included: moved, never
// sized; a window larger than the area keeps its top-left corner (and so its
// caption) inside. Maximised and minimised windows are the host's to place.
void KeepInsideWorkArea(HWND hwnd) {
  QRect rect;
  bool captioned = false;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    // Menus, tips and drop-down lists (topmost) keep within the screen by
    // themselves and may cover the task bar.
    if (!w || w->Child() || (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) || (w->exStyle & WS_EX_TOPMOST)) return;
    rect = w->rect;
    captioned = (w->style & WS_CAPTION) == WS_CAPTION;
  }
  RECT area{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return;
  RECT frame = captioned ? NativeFrameMargins() : RECT{};
  const int left = rect.x() - frame.left, top = rect.y() - frame.top;
  const int right = rect.x() + rect.width() + frame.right, bottom = rect.y() + rect.height() + frame.bottom;
  int dx = 0, dy = 0;
  if (right > area.right) dx = area.right - right;
  if (left + dx < area.left) dx = area.left - left;
  if (bottom > area.bottom) dy = area.bottom - bottom;
  if (top + dy < area.top) dy = area.top - top;
  if (dx == 0 && dy == 0) return;
  SetWindowPos(hwnd, nullptr, rect.x() + dx, rect.y() + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx,
                     int cy, HWND parent, HMENU hMenu, HINSTANCE hInstance, void* param) {
  if (!UiThreadHere()) {
    return OnUi([&] {
      return CreateWindowExW(exStyle, className, windowName, style, x, y, cx, cy, parent, hMenu, hInstance, param);
    });
  }
  InitUiThread();
  RegisterStandardControls();  // the controls' classes exist before any window
  HWND hwnd;
  {
    Guard g(W().lock);
    auto it = W().classes.find(Lower(FromZ(className)));
    if (it == W().classes.end()) {
      Trace("CreateWindowExW: class not registered");
      return nullptr;
    }
    if ((style & WS_CHILD) && !Find(parent)) {
      Trace("CreateWindowExW: child window without a valid parent");
      return nullptr;
    }
    auto win = std::make_unique<Win>();
    hwnd = reinterpret_cast<HWND>(HandleInstanceBits() | W().nextHandle);
    W().nextHandle += 4;
    win->hwnd = hwnd;
    win->cls = it->second.get();
    win->proc = win->cls->proc;
    win->style = style;
    win->exStyle = exStyle;
    win->text = FromZ(windowName);
    win->rect = QRect(x, y, std::max(cx, 0), std::max(cy, 0));
    if (style & WS_CHILD) {
      win->parent = parent;
      win->id = reinterpret_cast<UINT_PTR>(hMenu);
      Find(parent)->children.push_back(hwnd);  // new children go to the bottom
    } else {
      win->owner = parent;
      win->backing = std::make_unique<QImage>(std::max(cx, 1), std::max(cy, 1), QImage::Format_RGB32);
      win->backing->fill(0xFFFFFFFFu);
      W().topLevels.insert(W().topLevels.begin(), hwnd);
    }
    W().windows[hwnd] = std::move(win);
  }
  CREATESTRUCTW cs;
  cs.lpCreateParams = param;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = parent;
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // Creation hooks see the window before its first message.
  std::vector<HOOKPROC> cbt;
  {
    Guard g(W().lock);
    for (auto& [h, rec] : W().hooks)
      if (rec.kind == WH_CBT) cbt.push_back(rec.proc);
  }
  CBT_CREATEWNDW info{&cs, nullptr};
  for (HOOKPROC hp : cbt) {
    if (hp(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&info)) != 0) {
      DestroyWindow(hwnd);
      return nullptr;
    }
  }
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  QSize client;
  QPoint pos;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return nullptr;
    w->created = true;
    client = ClientRectOfLocked(w).size();
    pos = w->rect.topLeft();
  }
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(pos.x(), pos.y()));
  if ((style & WS_VISIBLE) && !(style & WS_CHILD)) KeepInsideWorkArea(hwnd);
  bool topVisible = false, activate = false;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_VISIBLE) {
      FullInvalidateLocked(w);
      topVisible = !w->Child();
    }
    activate = topVisible && !(w->exStyle & WS_EX_NOACTIVATE);
  }
  if (topVisible) NotifyHost(hwnd);
  if (activate) SetActiveWindow(hwnd);
  return hwnd;
}

namespace winsys {

void CollectTreeLocked(HWND hwnd, std::vector<HWND>* out) {
  Win* w = Find(hwnd);
  if (!w) return;
  out->push_back(hwnd);
  for (HWND ch : w->children) CollectTreeLocked(ch, out);
}

}  // namespace winsys

BOOL DestroyWindow(HWND hwnd) {
  if (!UiThreadHere()) return OnUi([&] { return DestroyWindow(hwnd); });
  // Windows it owns (pop-ups, dialogs) go first.
  std::vector<HWND> owned;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w || w->destroying) return FALSE;
    for (HWND top : W().topLevels) {
      Win* t = Find(top);
      if (t && t->owner == hwnd && !t->destroying) owned.push_back(top);
    }
  }
  for (HWND h : owned) DestroyWindow(h);
  std::vector<HWND> tree;
  bool wasVisible = false;
  HWND parent = nullptr;
  HWND owner = nullptr;
  bool wasActive = false;
  QRect rect;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w || w->destroying) return FALSE;
    owner = w->Child() ? nullptr : w->owner;
    wasActive = W().active == hwnd;
    CollectTreeLocked(hwnd, &tree);
    for (HWND h : tree) Find(h)->destroying = true;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    parent = w->Child() ? w->parent : nullptr;
    rect = w->rect;
    if (wasVisible && w->Child()) ExposeParentLocked(w, rect);
  }
  // Hooks see the destruction first.
  std::vector<HOOKPROC> cbt;
  {
    Guard g(W().lock);
    for (auto& [h, rec] : W().hooks)
      if (rec.kind == WH_CBT) cbt.push_back(rec.proc);
  }
  for (HOOKPROC hp : cbt) hp(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0);
  // Focus and capture leave the tree first.
  {
    HWND focus, capture;
    {
      Guard g(W().lock);
      focus = W().focus;
      capture = W().capture;
    }
    if (capture && std::find(tree.begin(), tree.end(), capture) != tree.end()) ReleaseCapture();
    if (focus && std::find(tree.begin(), tree.end(), focus) != tree.end()) {
      Guard g(W().lock);
      W().focus = nullptr;
    }
  }
  for (HWND h : tree) CallProc(h, WM_DESTROY, 0, 0);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) CallProc(*it, WM_NCDESTROY, 0, 0);
  ScreenHost* host = nullptr;
  bool top = false;
  std::vector<HWND> natives;
  {
    Guard g(W().lock);
    Wm& wm = W();
    Win* w = Find(hwnd);
    top = w && !w->Child();
    host = wm.host;
    if (parent) {
      if (Win* p = Find(parent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
    } else {
      wm.topLevels.erase(std::remove(wm.topLevels.begin(), wm.topLevels.end(), hwnd), wm.topLevels.end());
    }
    for (HWND h : tree) {
      if (Win* d = Find(h); d && d->nativeChild) natives.push_back(h);
      wm.timers.erase(std::remove_if(wm.timers.begin(), wm.timers.end(), [&](const TimerRec& t) { return t.hwnd == h; }),
                      wm.timers.end());
      if (wm.trackHwnd == h) wm.trackHwnd = nullptr;
      if (wm.active == h) wm.active = nullptr;
      if (wm.caretHwnd == h) {
        wm.caretHwnd = nullptr;
        wm.caretOn = false;
        UINT_PTR blink = wm.caretTimer;
        wm.caretTimer = 0;
        wm.timers.erase(std::remove_if(wm.timers.begin(), wm.timers.end(),
                                       [&](const TimerRec& t) { return !t.hwnd && t.id == blink; }),
                        wm.timers.end());
      }
      if (wm.lastDownHwnd == h) wm.lastDownHwnd = nullptr;
      if (wm.focus == h) wm.focus = nullptr;
      wm.windows.erase(h);
    }
  }
  for (HWND h : natives) {
    if (host) host->NativeChildDestroyed(h);
    EmbeddingSlotDestroyed(h);
  }
  if (top && host) host->TopLevelDestroyed(hwnd);
  if (wasActive) ActivateOwnerOf(hwnd, owner);
  // The native windows it covered show again.
  if (!top && host && parent && IsWindow(parent)) NotifyNativeChildren(parent);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (IsForeignHandle(hwnd)) return RemoteIsWindow(hwnd);
  return WithWin(hwnd, FALSE, [](Win&) { return TRUE; });
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Guard g(W().lock);
  Win* w = Find(hwnd);
  while (w && w->Child()) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  return WithWin(hwnd, HWND{}, [](Win& w) { return w.Child() ? w.parent : w.owner; });
}

HWND SetParent(HWND hwnd, HWND newParent) {
  if (!UiThreadHere()) return OnUi([&] { return SetParent(hwnd, newParent); });
  Guard g(W().lock);
  Win* w = Find(hwnd);
  Win* p = Find(newParent);
  if (!w || !p || !w->Child()) return nullptr;
  HWND old = w->parent;
  if (Win* op = Find(old)) op->children.erase(std::remove(op->children.begin(), op->children.end(), hwnd), op->children.end());
  w->parent = newParent;
  p->children.insert(p->children.begin(), hwnd);
  FullInvalidateLocked(w);
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Guard g(W().lock);
  Win* w = Find(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->Child() ? w->parent : nullptr;
  Win* top = TopOfLocked(w);
  return top ? top->hwnd : nullptr;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Guard g(W().lock);
  Win* w = Find(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->Child() ? nullptr : w->owner;
  const std::vector<HWND>* list = &W().topLevels;
  if (w->Child()) {
    Win* p = Find(w->parent);
    if (!p) return nullptr;
    list = &p->children;
  }
  auto it = std::find(list->begin(), list->end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (it != list->end() && it + 1 != list->end()) ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return (it != list->begin() && it != list->end()) ? *(it - 1) : nullptr;
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) {
    Guard g(W().lock);
    return W().topLevels.empty() ? nullptr : W().topLevels.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetDlgItem(HWND parent, int id) {
  Guard g(W().lock);
  Win* p = Find(parent);
  if (!p) return nullptr;
  for (HWND ch : p->children) {
    Win* c = Find(ch);
    if (c && c->id == static_cast<UINT_PTR>(id)) return ch;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  return WithWin(hwnd, 0, [](Win& w) { return w.Child() ? static_cast<int>(w.id) : 0; });
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  return WithWin(hwnd, LONG_PTR{0}, [&](Win& w) -> LONG_PTR {
    switch (index) {
      case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w.style));
      case GWL_EXSTYLE: return static_cast<LONG_PTR>(w.exStyle);
      case GWLP_ID: return static_cast<LONG_PTR>(w.id);
      case GWLP_USERDATA: return w.userData;
      case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w.proc);
      case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w.Child() ? w.parent : w.owner);
      default: return 0;
    }
  });
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  bool styleChange = index == GWL_STYLE || index == GWL_EXSTYLE;
  if (styleChange && !UiThreadHere()) return OnUi([&] { return SetWindowLongPtrW(hwnd, index, value); });
  LONG_PTR old = 0;
  bool topStyle = false;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return 0;
    switch (index) {
      case GWL_STYLE:
        old = static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        w->style = static_cast<DWORD>(value);
        topStyle = !w->Child();
        break;
      case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        break;
      case GWLP_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
        break;
      case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
      case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
      default:
        return 0;
    }
  }
  // The native frame shows the caption buttons the new style asks for.
  if (topStyle) NotifyHost(hwnd);
  return old;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

BOOL EnumChildWindows(HWND parent, const std::function<BOOL(HWND)>& callback) {
  std::vector<HWND> tree;
  {
    Guard g(W().lock);
    CollectTreeLocked(parent, &tree);
  }
  for (size_t i = 1; i < tree.size(); ++i) {
    if (!IsWindow(tree[i])) continue;
    if (!callback(tree[i])) return FALSE;
  }
  return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
  if (HWND local = FindLocalWindow(className, title)) return local;
  return RemoteFindWindow(className, title);
}

HWND FindLocalWindow(LPCWSTR className, LPCWSTR title) {
  Guard g(W().lock);
  for (HWND top : W().topLevels) {
    Win* w = Find(top);
    if (!w) continue;
    if (className && Lower(FromZ(className)) != Lower(w->cls->name)) continue;
    if (title && FromZ(title) != w->text) continue;
    return top;
  }
  return nullptr;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  if (IsForeignHandle(hwnd)) return RemoteShowWindow(hwnd, cmd);
  if (!UiThreadHere()) return OnUi([&] { return ShowWindow(hwnd, cmd); });
  bool was, show = cmd != SW_HIDE, top;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return FALSE;
    was = (w->style & WS_VISIBLE) != 0;
    top = !w->Child();
  }
  const bool placed = cmd == SW_MAXIMIZE || cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
  if (top && show && !was && !placed) KeepInsideWorkArea(hwnd);
  if (was != show) SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  HWND focusToMove = nullptr;
  HWND activeOwner = nullptr;
  bool wasZoomed = false, wasIconic = false;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return FALSE;
    wasZoomed = (w->style & WS_MAXIMIZE) != 0;
    wasIconic = (w->style & WS_MINIMIZE) != 0;
    if (cmd == SW_MAXIMIZE) w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    // A minimised window is restored to what it was before: maximised stays so.
    // SW_SHOWNORMAL (a second start bringing the window back) leaves a
    // maximised window maximised; only SW_RESTORE sizes it back to its
    // rectangle from before (clearing the state without that left it
    // covering the work area as a restored window, and the next maximise took
    // that for the rectangle to come back to).
    if (cmd == SW_RESTORE) w->style &= wasIconic ? ~WS_MINIMIZE : ~(WS_MAXIMIZE | WS_MINIMIZE);
    if (cmd == SW_SHOWNORMAL) w->style &= ~WS_MINIMIZE;
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) w->style |= WS_MINIMIZE;
    if (was != show) {
      if (show) {
        w->style |= WS_VISIBLE;
        FullInvalidateLocked(w);
      } else {
        w->style &= ~WS_VISIBLE;
        ExposeParentLocked(w, w->rect);
        HWND f = W().focus;
        if (f && (f == hwnd || IsChild(hwnd, f))) focusToMove = w->Child() ? w->parent : nullptr;
        if (f && (f == hwnd || IsChild(hwnd, f)) && !w->Child()) W().focus = nullptr;
        if (!w->Child() && W().active == hwnd) activeOwner = w->owner;
      }
    }
  }
  if (focusToMove) SetFocus(focusToMove);
  if (activeOwner) ActivateOwnerOf(hwnd, activeOwner);
  if (top && (cmd == SW_MAXIMIZE || (cmd == SW_RESTORE && !wasIconic))) ApplyWindowState(hwnd, cmd, wasZoomed);
  NotifyNativeChildren(hwnd);
  if (top) {
    NotifyHost(hwnd);
    if (show && !was && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) SetActiveWindow(hwnd);
  }
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Guard g(W().lock);
  return VisibleChainLocked(Find(hwnd)) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  return WithWin(hwnd, FALSE, [](Win& w) { return (w.style & WS_MINIMIZE) ? TRUE : FALSE; });
}

BOOL IsZoomed(HWND hwnd) {
  return WithWin(hwnd, FALSE, [](Win& w) { return (w.style & WS_MAXIMIZE) ? TRUE : FALSE; });
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  if (!UiThreadHere()) return OnUi([&] { return EnableWindow(hwnd, enable); });
  bool wasDisabled;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  if (!enable) {
    HWND f = GetFocus();
    if (f == hwnd || IsChild(hwnd, f)) SetFocus(nullptr);
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  return WithWin(hwnd, FALSE, [](Win& w) { return (w.style & WS_DISABLED) ? FALSE : TRUE; });
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!UiThreadHere()) return OnUi([&] { return SetWindowTextW(hwnd, text); });
  if (!IsWindow(hwnd)) return FALSE;
  return static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

WString GetWindowTextString(HWND hwnd) {
  return WithWin(hwnd, WString(), [](Win& w) { return w.text; });
}

int GetWindowTextW(HWND hwnd, LPWSTR out, int capacity) {
  if (!out || capacity <= 0) return 0;
  WString t = IsForeignHandle(hwnd) ? RemoteGetWindowText(hwnd) : GetWindowTextString(hwnd);
  int n = std::min<int>(static_cast<int>(t.size()), capacity - 1);
  std::copy(t.begin(), t.begin() + n, out);
  out[n] = 0;
  return n;
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(GetWindowTextString(hwnd).size()); }

