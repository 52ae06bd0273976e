// SysTabControl32: one row of tabs along the top of the control and the
// display area below them, framed by a raised edge the selected tab opens
// into. Tabs are as wide as their text plus a margin and start at the left.
// The user's choice (a press on a tab, Left/Right with the focus) asks the
// parent first (TCN_SELCHANGING; non-zero refuses) and reports the change
// (TCN_SELCHANGE); TCM_SETCURSEL selects without asking or reporting.
#include "platform/controls/win_ctl_internal.h"

#include <algorithm>
#include <vector>

namespace {

struct Tab {
  WString text;
  LPARAM param = 0;
  int image = -1;
};

struct TabCtl {
  std::vector<Tab> tabs;
  int current = -1;
  bool focused = false;
};

ctl::StateMap<TabCtl>& Tabs() {
  static ctl::StateMap<TabCtl> map;
  return map;
}

constexpr int kRowTop = 2;     // unselected tabs start this far down
constexpr int kTabMargin = 6;  // on each side of the text
constexpr int kFrame = 4;      // display area inside the frame's sides and bottom

// Height of the tab row (without the 2 pixels above it).
int RowHeight(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ctl::FontOf(h));
  int text = ctl::TextHeight(dc);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return std::max(16, text + 4);
}
int RowBottom(HWND h) { return kRowTop + RowHeight(h); }

// Rectangles of the tabs in the unselected position.
std::vector<RECT> Layout(HWND h, const TabCtl& t) {
  std::vector<RECT> out;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ctl::FontOf(h));
  int x = 2, bottom = RowBottom(h);
  for (const Tab& tab : t.tabs) {
    int w = std::max(40, ctl::TextWidth(dc, tab.text.c_str(), static_cast<int>(tab.text.size())) + 2 * kTabMargin);
    out.push_back(RECT{x, kRowTop, x + w, bottom});
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return out;
}

// The selected tab stands out: 2 pixels to each side and above, and one
// below over the frame's top line.
RECT Raised(RECT r) { return RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1}; }

int HitTab(HWND h, const TabCtl& t, POINT p) {
  std::vector<RECT> rects = Layout(h, t);
  if (t.current >= 0 && t.current < static_cast<int>(rects.size())) {
    RECT r = Raised(rects[static_cast<size_t>(t.current)]);
    if (PtInRect(&r, p)) return t.current;
  }
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], p)) return static_cast<int>(i);
  return -1;
}

void DrawTab(HDC dc, RECT r, const WString& text, bool selected, bool focused) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
  int bottom = r.bottom;
  // Left side and top with cut corners, the light edge.
  HGDIOBJ old = SelectObject(dc, light);
  MoveToEx(dc, r.left, bottom - 1, nullptr);
  LineTo(dc, r.left, r.top + 2);
  LineTo(dc, r.left + 2, r.top);
  LineTo(dc, r.right - 2, r.top);
  // Right side, the shadow inside the dark edge.
  SelectObject(dc, dark);
  MoveToEx(dc, r.right - 2, r.top + 1, nullptr);
  LineTo(dc, r.right - 1, r.top + 2);
  LineTo(dc, r.right - 1, bottom);
  SelectObject(dc, shadow);
  MoveToEx(dc, r.right - 2, r.top + 2, nullptr);
  LineTo(dc, r.right - 2, bottom);
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(shadow);
  DeleteObject(dark);

  RECT tr{r.left + 2, r.top + 1, r.right - 2, r.bottom - (selected ? 1 : 0)};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (focused) {
    RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 2};
    DrawFocusRect(dc, &f);
  }
}

void PaintTabs(HWND h, TabCtl* t, HDC dc) {
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, ctl::FontOf(h));
  int bottom = RowBottom(h);
  RECT pane{rc.left, bottom, rc.right, rc.bottom};
  FillRect(dc, &pane, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &pane, EDGE_RAISED, BF_RECT);
  std::vector<RECT> rects = Layout(h, *t);
  for (size_t i = 0; i < rects.size(); ++i)
    if (static_cast<int>(i) != t->current) DrawTab(dc, rects[i], t->tabs[i].text, false, false);
  if (t->current >= 0 && t->current < static_cast<int>(rects.size())) {
    size_t c = static_cast<size_t>(t->current);
    DrawTab(dc, Raised(rects[c]), t->tabs[c].text, true, t->focused);
  }
  SelectObject(dc, oldFont);
}

// The user's choice of tab i: asked, made, reported.
void Choose(HWND h, TabCtl* t, int i) {
  if (i < 0 || i >= static_cast<int>(t->tabs.size()) || i == t->current) return;
  HWND parent = GetParent(h);
  NMHDR nm{};
  nm.hwndFrom = h;
  nm.idFrom = static_cast<UINT_PTR>(ctl::Id(h));
  nm.code = TCN_SELCHANGING;
  if (parent && SendMessageW(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm))) return;
  if (!IsWindow(h) || Tabs().Get(h) != t) return;
  t->current = i;
  InvalidateRect(h, nullptr, TRUE);
  nm.code = TCN_SELCHANGE;
  if (parent) SendMessageW(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CopyItem(const Tab& tab, TCITEMW* item) {
  if (item->mask & TCIF_TEXT && item->pszText && item->cchTextMax > 0) {
    size_t n = std::min(tab.text.size(), static_cast<size_t>(item->cchTextMax - 1));
    std::copy_n(tab.text.begin(), n, item->pszText);
    item->pszText[n] = 0;
  }
  if (item->mask & TCIF_PARAM) item->lParam = tab.param;
  if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
}

void SetItem(Tab* tab, const TCITEMW* item) {
  if (item->mask & TCIF_TEXT) tab->text = item->pszText ? WString(item->pszText) : WString();
  if (item->mask & TCIF_PARAM) tab->param = item->lParam;
  if (item->mask & TCIF_IMAGE) tab->image = item->iImage;
}

LRESULT TabProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  TabCtl* t = Tabs().Get(h);
  if (msg == WM_NCCREATE) {
    Tabs().Make(h);
    return DefWindowProcW(h, msg, w, l);
  }
  if (msg == WM_NCDESTROY) {
    Tabs().Drop(h);
    return DefWindowProcW(h, msg, w, l);
  }
  if (!t) return DefWindowProcW(h, msg, w, l);
  int count = static_cast<int>(t->tabs.size());
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return ctl::PaintControl(h, w, [&](HDC dc) { PaintTabs(h, t, dc); });
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      t->focused = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      int i = HitTab(h, *t, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      if (i < 0) return 0;
      if (GetFocus() != h) SetFocus(h);
      Choose(h, t, i);
      return 0;
    }
    case WM_KEYDOWN:
      if (w == VK_LEFT && t->current > 0) Choose(h, t, t->current - 1);
      else if (w == VK_RIGHT && t->current + 1 < count) Choose(h, t, t->current + 1);
      return 0;
    case TCM_GETITEMCOUNT:
      return count;
    case TCM_INSERTITEMW: {
      auto* item = reinterpret_cast<const TCITEMW*>(l);
      if (!item) return -1;
      int at = std::clamp(static_cast<int>(w), 0, count);
      Tab tab;
      SetItem(&tab, item);
      t->tabs.insert(t->tabs.begin() + at, tab);
      if (t->current < 0) t->current = 0;
      else if (at <= t->current) ++t->current;
      InvalidateRect(h, nullptr, TRUE);
      return at;
    }
    case TCM_DELETEITEM: {
      int i = static_cast<int>(w);
      if (i < 0 || i >= count) return FALSE;
      t->tabs.erase(t->tabs.begin() + i);
      if (i < t->current) --t->current;
      else if (i == t->current) t->current = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      t->tabs.clear();
      t->current = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
      int i = static_cast<int>(w);
      auto* item = reinterpret_cast<TCITEMW*>(l);
      if (i < 0 || i >= count || !item) return FALSE;
      if (msg == TCM_GETITEMW) CopyItem(t->tabs[static_cast<size_t>(i)], item);
      else {
        SetItem(&t->tabs[static_cast<size_t>(i)], item);
        InvalidateRect(h, nullptr, TRUE);
      }
      return TRUE;
    }
    case TCM_GETCURSEL:
      return t->current;
    case TCM_SETCURSEL: {
      int i = static_cast<int>(w), old = t->current;
      if (i < 0 || i >= count) return -1;
      if (i != old) {
        t->current = i;
        InvalidateRect(h, nullptr, TRUE);
      }
      return old;
    }
    case TCM_GETITEMRECT: {
      int i = static_cast<int>(w);
      auto* out = reinterpret_cast<RECT*>(l);
      if (i < 0 || i >= count || !out) return FALSE;
      *out = Layout(h, *t)[static_cast<size_t>(i)];
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(l);
      if (!info) return -1;
      int i = HitTab(h, *t, info->pt);
      info->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
      return i;
    }
    case TCM_ADJUSTRECT: {
      // FALSE: a window rectangle to its display area; TRUE: back.
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r) return 0;
      int top = RowBottom(h) + 2;
      if (w) {
        r->left -= kFrame;
        r->top -= top;
        r->right += kFrame;
        r->bottom += kFrame;
      } else {
        r->left += kFrame;
        r->top += top;
        r->right -= kFrame;
        r->bottom -= kFrame;
      }
      return 0;
    }
    case WM_SETFONT: {
      LRESULT r = DefWindowProcW(h, msg, w, l);
      if (LOWORD(static_cast<std::uintptr_t>(l))) InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    default:
      return DefWindowProcW(h, msg, w, l);
  }
}

}  // namespace

namespace ctl {
void RegisterTabControl() { RegisterControlClass(WC_TABCONTROL, TabProc, CS_DBLCLKS | CS_PARENTDC); }
}  // namespace ctl
