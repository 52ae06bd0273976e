// The helpers the window system's sources share (declared in win_system.h):
// the records and their lookup, waking the UI thread, frames and client
// rectangles, visibility and invalidation, calling a window procedure, the
// non-client painting, the cross-thread calls and posting under the lock.
#include "platform/window/win_system.h"
#include "platform/window/win_remote.h"

#include <unistd.h>

#include <algorithm>

using namespace winsys;

namespace winsys {

Wm& W() {
  static Wm* wm = new Wm;
  return *wm;
}


Win* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& m = W().windows;
  auto it = m.find(hwnd);
  if (it == m.end()) return nullptr;
  return it->second.get();
}

WString Lower(const WString& s) {
  WString out = s;
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

WString FromZ(LPCWSTR s) {
  if (!s) return WString();
  if (reinterpret_cast<std::uintptr_t>(s) < 0x10000) return WString();
  return WString(s);
}

void Trace(const char* text) {
  std::string line(text);
  line += '\n';
  OutputDebugStringA(line.c_str());
}

// Wakes the UI thread, whether it waits on the layer's condition or in
// Qt's event loop. Qt's loop is woken through an event descriptor that it
// watches (a write is all another thread does: no Qt object is touched off
// the UI thread); one pending wake-up at a time is enough.
void WakeUi() {
  Wm& w = W();
  w.wake.notify_all();
  int fd = w.wakeFd.load();
  if (fd >= 0 && !w.wakePosted.exchange(true)) {
    uint64_t one = 1;
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;
  }
}

// Non-client insets (frame) of a window.
int InsetLocked(const Win* w) {
  if (!w->Child() && (w->style & WS_CAPTION) == WS_CAPTION) return 0;  // the native frame stands in
  int n = 0;
  if (w->style & WS_THICKFRAME)
    n = 4;
  else if (w->style & WS_DLGFRAME)
    n = 3;
  else if (w->style & WS_BORDER)
    n = 1;
  if (w->exStyle & WS_EX_CLIENTEDGE) n += 2;
  if (w->exStyle & WS_EX_STATICEDGE) n += 1;
  if ((w->exStyle & WS_EX_DLGMODALFRAME) && !(w->style & (WS_THICKFRAME | WS_DLGFRAME))) n += 3;
  return n;
}

QRect ClientRectOfLocked(const Win* w) {
  int n = InsetLocked(w);
  return QRect(0, 0, std::max(0, w->rect.width() - 2 * n), std::max(0, w->rect.height() - 2 * n));
}

Win* TopOfLocked(Win* w) {
  while (w && w->Child()) w = Find(w->parent);
  return w;
}

// Position of the window's top-left corner in its top-level picture.
QPoint OriginInTopLocked(Win* w) {
  QPoint p(0, 0);
  while (w && w->Child()) {
    p += w->rect.topLeft();
    Win* parent = Find(w->parent);
    if (!parent) break;
    int n = InsetLocked(parent);
    p += QPoint(n, n);
    w = parent;
  }
  return p;
}

// Position of the window's client origin in screen coordinates.
QPoint ClientOriginOnScreenLocked(Win* w) {
  Win* top = TopOfLocked(w);
  QPoint p = OriginInTopLocked(w) + QPoint(InsetLocked(w), InsetLocked(w));
  if (top) p += top->rect.topLeft();
  return p;
}

bool VisibleChainLocked(Win* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->Child()) return true;
    w = Find(w->parent);
  }
  return false;
}

bool RedrawChainLocked(Win* w) {
  while (w) {
    if (!w->redraw) return false;
    if (!w->Child()) return true;
    w = Find(w->parent);
  }
  return true;
}

// The region of the top-level picture that the window may draw on.
QRegion VisibleRegionLocked(Win* w, bool client) {
  QPoint org = OriginInTopLocked(w);
  int n = InsetLocked(w);
  QRect area = client ? QRect(org + QPoint(n, n), ClientRectOfLocked(w).size()) : QRect(org, w->rect.size());
  QRegion r(area);
  Win* c = w;
  while (c && c->Child()) {
    Win* p = Find(c->parent);
    if (!p) break;
    QPoint porg = OriginInTopLocked(p);
    int pn = InsetLocked(p);
    r &= QRegion(QRect(porg + QPoint(pn, pn), ClientRectOfLocked(p).size()));
    if (c->style & WS_CLIPSIBLINGS) {
      for (HWND sib : p->children) {
        if (sib == c->hwnd) break;
        Win* s = Find(sib);
        if (s && (s->style & WS_VISIBLE)) r -= QRegion(QRect(OriginInTopLocked(s), s->rect.size()));
      }
    }
    c = p;
  }
  if (client && (w->style & WS_CLIPCHILDREN)) {
    for (HWND ch : w->children) {
      Win* s = Find(ch);
      if (s && (s->style & WS_VISIBLE)) r -= QRegion(QRect(OriginInTopLocked(s), s->rect.size()));
    }
  }
  return r;
}

// children: the children the region covers are invalidated as well unless
// the window has WS_CLIPCHILDREN; allChildren (RDW_ALLCHILDREN): whatever
// the styles, all the way down.
void InvalidateLocked(Win* w, const QRegion& clientRgn, bool erase, bool children, bool allChildren) {
  if (!w || w->destroying) return;
  QRegion r = clientRgn & QRegion(ClientRectOfLocked(w));
  if (r.isEmpty()) return;
  w->update |= r;
  if (erase) w->erase = true;
  if (!allChildren && (!children || (w->style & WS_CLIPCHILDREN))) return;
  for (HWND ch : w->children) {
    Win* c = Find(ch);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    int n = InsetLocked(c);
    QRegion part = r & QRegion(c->rect);
    if (part.isEmpty()) continue;
    c->ncDirty = true;
    InvalidateLocked(c, part.translated(-c->rect.topLeft() - QPoint(n, n)), erase, true, allChildren);
  }
}

// Invalidates the part of the parent (or nothing for top-level windows)
// that a window covered at rect, with every window below it there: what
// the window covered shows again, the parent's other children included,
// whatever the parent's styles.
void ExposeParentLocked(Win* w, const QRect& rect) {
  if (!w->Child()) return;
  Win* p = Find(w->parent);
  if (!p) return;
  InvalidateLocked(p, QRegion(rect), true, true, true);
}

// A window shown, placed or restacked: it and everything inside it paint
// anew (a child of a WS_CLIPCHILDREN window too, which the window's own
// painting leaves alone).
void FullInvalidateLocked(Win* w) {
  w->ncDirty = true;
  InvalidateLocked(w, QRegion(ClientRectOfLocked(w)), true, true, true);
}

namespace {
thread_local int t_procsRunning = 0;
}  // namespace

ProcRunning::ProcRunning() { ++t_procsRunning; }
ProcRunning::~ProcRunning() { --t_procsRunning; }
bool ProcRunning::Here() { return t_procsRunning > 0; }

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ProcRunning running;
  WNDPROC proc;
  std::vector<HOOKPROC> hooks;
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w) return 0;
    proc = w->proc;
    for (auto& [h, rec] : W().hooks)
      if (rec.kind == WH_CALLWNDPROC) hooks.push_back(rec.proc);
  }
  if (!hooks.empty()) {
    CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
    for (HOOKPROC hp : hooks) hp(0, 0, reinterpret_cast<LPARAM>(&cwp));
  }
  if (!proc) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// Tells the host that native children in the tree of hwnd may have moved.
void NotifyNativeChildren(HWND hwnd) {
  ScreenHost* host;
  std::vector<HWND> natives, all;
  {
    Guard g(W().lock);
    host = W().host;
    auto collect = [](HWND from, std::vector<HWND>* out) {
      std::vector<HWND> stack{from};
      while (!stack.empty()) {
        Win* w = Find(stack.back());
        stack.pop_back();
        if (!w) continue;
        if (w->nativeChild) out->push_back(w->hwnd);
        stack.insert(stack.end(), w->children.begin(), w->children.end());
      }
    };
    collect(hwnd, &natives);
    // On screen a window moving, showing or hiding also changes what the
    // native windows beneath it in the same top-level window may show.
    Win* w = Find(hwnd);
    Win* t = w ? TopOfLocked(w) : nullptr;
    if (host && t) collect(t->hwnd, &all);
  }
  for (HWND h : all) host->NativeChildChanged(h);
  for (HWND h : natives) EmbeddingSlotChanged(h);  // a client in another process follows
}

void NotifyHost(HWND top) {
  ScreenHost* host;
  {
    Guard g(W().lock);
    host = W().host;
    Win* w = Find(top);
    if (!w || w->Child()) return;
  }
  if (host) host->TopLevelChanged(top);
}

void PaintNonClient(HWND hwnd) {
  {
    Guard g(W().lock);
    Win* w = Find(hwnd);
    if (!w || !w->ncDirty) return;
    w->ncDirty = false;
    if (InsetLocked(w) == 0) return;
  }
  SendMessageW(hwnd, WM_NCPAINT, 1, 0);
}

void DrawNonClientLocked(Win* w, HWND hwnd) {
  w->ncDirty = false;
  if (InsetLocked(w) == 0) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT r{0, 0, w->rect.width(), w->rect.height()};
  if (w->style & WS_THICKFRAME) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    for (int i = 0; i < 2; ++i) {
      FrameRect(dc, &r, face);
      r.left++, r.top++, r.right--, r.bottom--;
    }
  } else if (w->style & WS_DLGFRAME || ((w->exStyle & WS_EX_DLGMODALFRAME))) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    r.left++, r.top++, r.right--, r.bottom--;
  } else if (w->style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r.left++, r.top++, r.right--, r.bottom--;
  }
  if (w->exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (w->exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  ReleaseDC(hwnd, dc);
}

HWND FirstInvalidLocked(HWND hwnd) {
  Win* w = Find(hwnd);
  if (!w || !(w->style & WS_VISIBLE) || !w->redraw) return nullptr;
  if (!w->update.isEmpty() || (w->ncDirty && InsetLocked(w) > 0)) return hwnd;
  for (HWND ch : w->children) {
    if (HWND found = FirstInvalidLocked(ch)) return found;
  }
  return nullptr;
}

HWND NextPaintWindowLocked() {
  for (HWND top : W().topLevels) {
    if (HWND h = FirstInvalidLocked(top)) return h;
  }
  return nullptr;
}

bool UiThreadHere() {
  Wm& w = W();
  return !w.hasUiThread || w.uiThread == std::this_thread::get_id();
}


void RunCalls() {
  Wm& w = W();
  for (;;) {
    std::shared_ptr<CrossCall> call;
    {
      Guard g(w.lock);
      if (w.calls.empty()) return;
      call = w.calls.front();
      w.calls.pop_front();
    }
    const std::uint64_t outer = g_callPostsBefore;
    g_callPostsBefore = call->postsBefore;
    {
      // Another thread's call is no typed input, whatever the handler
      // running now (a loop of a key's handler, say) comes of.
      HandlingInput none(InputHandled{});
      call->fn();
    }
    g_callPostsBefore = outer;
    {
      Guard g(w.lock);
      call->done = true;
    }
    w.wake.notify_all();
  }
}

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

void FlushScreens() {
  ScreenHost* host;
  std::vector<HWND> dirty;
  {
    Guard g(W().lock);
    host = W().host;
    if (!host) return;
    for (HWND top : W().topLevels) {
      Win* w = Find(top);
      if (w && w->screenDirty.exchange(false)) dirty.push_back(top);
    }
  }
  for (HWND h : dirty) host->Flush(h);
}

UINT KeyFlagsLocked() {
  Wm& w = W();
  UINT f = 0;
  if (w.keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (w.keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (w.keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (w.keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (w.keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

void PostLocked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = static_cast<DWORD>(UiTickCount64());
  m.pt = W().mouse;
  m.lOrder = ++W().lastPostOrder;
  // A handler's post comes of the input the handler comes of (window lock
  // held, so the UI thread's record reads as this thread's own).
  if (IsUiThread() && g_inputHandled.input != 0 && g_inputHandled.hops < kInputHops) {
    m.lInput = g_inputHandled.input;
    m.lInputHops = g_inputHandled.hops + 1;
  }
  W().posted.push_back(m);
}

}  // namespace winsys

namespace winsys {
std::atomic<BOOL (*)(MSG*)> g_messageFilter{nullptr};
}  // namespace winsys

void SetMessageFilter(BOOL (*filter)(MSG*)) { g_messageFilter = filter; }
