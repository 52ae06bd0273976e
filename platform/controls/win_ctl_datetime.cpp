// SysDateTimePick32, short-date form, and its drop-down month grid
// (win_datetime.h).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/controls/win_ctl_internal.h"
#include "platform/controls/win_datetime.h"

namespace {

struct Picker {
  int year = 2000, month = 1, day = 1;
  int part = 2;      // 0 year, 1 month, 2 day
  int typed = 0;     // digits typed into the part so far
  HFONT font = nullptr;
  HWND grid = nullptr;  // the dropped month grid while open
};

// The month grid dropped by a picker.
struct MonthGrid {
  HWND picker = nullptr;
  int year = 2000, month = 1;  // the month shown
};

ctl::StateMap<MonthGrid>& Grids() {
  static ctl::StateMap<MonthGrid> map;
  return map;
}

ctl::StateMap<Picker>& Pickers() {
  static ctl::StateMap<Picker> map;
  return map;
}

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[(m - 1 + 12) % 12];
}
bool Valid(int y, int m, int d) { return y >= 1601 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(y, m); }

void Clamp(Picker* p) {
  p->year = std::clamp(p->year, 1601, 9999);
  p->month = std::clamp(p->month, 1, 12);
  p->day = std::clamp(p->day, 1, DaysIn(p->year, p->month));
}

// Day number since 1601-01-01 and back.
long Serial(int y, int m, int d) {
  long n = 0;
  for (int year = 1601; year < y; ++year) n += Leap(year) ? 366 : 365;
  for (int month = 1; month < m; ++month) n += DaysIn(y, month);
  return n + d - 1;
}
void FromSerial(long n, int* y, int* m, int* d) {
  n = std::max(0L, n);
  int year = 1601;
  while (year < 9999 && n >= (Leap(year) ? 366 : 365)) n -= Leap(year++) ? 366 : 365;
  int month = 1;
  while (month < 12 && n >= DaysIn(year, month)) n -= DaysIn(year, month++);
  *y = year;
  *m = month;
  *d = std::min(static_cast<int>(n) + 1, DaysIn(year, month));
}

SYSTEMTIME Time(const Picker& p) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(p.year);
  st.wMonth = static_cast<WORD>(p.month);
  st.wDay = static_cast<WORD>(p.day);
  st.wDayOfWeek = static_cast<WORD>((Serial(p.year, p.month, p.day) + 1) % 7);  // 1601-01-01 was a Monday
  return st;
}

WString Text(const Picker& p, int part) {
  char text[8];
  if (part == 0) snprintf(text, sizeof(text), "%04d", p.year);
  else snprintf(text, sizeof(text), "%02d", part == 1 ? p.month : p.day);
  WString out;
  for (const char* c = text; *c; ++c) out += static_cast<WCHAR>(*c);
  return out;
}

void Notify(HWND h, const Picker& p) {
  HWND parent = GetParent(h);
  if (!parent) return;
  NMDATETIMECHANGE nm{};
  nm.nmhdr.hwndFrom = h;
  nm.nmhdr.idFrom = static_cast<UINT_PTR>(ctl::Id(h));
  nm.nmhdr.code = DTN_DATETIMECHANGE;
  nm.st = Time(p);
  SendMessageW(parent, WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void Changed(HWND h, Picker* p) {
  InvalidateRect(h, nullptr, FALSE);
  Notify(h, *p);
}

RECT DropButton(HWND h);
void OpenGrid(HWND h, Picker* p);
void CloseGrid(HWND picker, Picker* p);

// The left edge of each part and the right end, for painting and clicks.
void PartEdges(HDC dc, const Picker& p, int left, int edges[4]) {
  const WString texts[3] = {Text(p, 0), Text(p, 1), Text(p, 2)};
  SIZE slash{}, size{};
  GetTextExtentPoint32W(dc, u"/", 1, &slash);
  int x = left;
  for (int i = 0; i < 3; ++i) {
    edges[i] = x;
    GetTextExtentPoint32W(dc, texts[i].c_str(), static_cast<int>(texts[i].size()), &size);
    x += size.cx + (i < 2 ? slash.cx : 0);
  }
  edges[3] = x;
}

void Paint(HWND h, Picker* p, HDC dc) {
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, GetSysColorBrush(IsWindowEnabled(h) ? COLOR_WINDOW : COLOR_BTNFACE));
  RECT frame = rc;
  DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
  HGDIOBJ old = SelectObject(dc, p->font ? static_cast<HGDIOBJ>(p->font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  int edges[4];
  PartEdges(dc, *p, 5, edges);
  const bool focused = GetFocus() == h;
  for (int i = 0; i < 3; ++i) {
    RECT part = {edges[i], rc.top + 3, edges[i + 1], rc.bottom - 3};
    WString text = Text(*p, i);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    part.right = part.left + size.cx;
    if (focused && i == p->part) {
      FillRect(dc, &part, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    DrawTextW(dc, text.c_str(), -1, &part, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    if (i < 2) {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      RECT slash = {part.right, part.top, edges[i + 1], part.bottom};
      DrawTextW(dc, u"/", 1, &slash, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    }
  }
  ctl::DrawArrowButton(dc, DropButton(h), 1, p->grid != nullptr, !IsWindowEnabled(h));
  SelectObject(dc, old);
}

void Step(HWND h, Picker* p, int delta) {
  if (p->part == 2) {
    FromSerial(Serial(p->year, p->month, p->day) + delta, &p->year, &p->month, &p->day);
  } else if (p->part == 1) {
    int months = p->year * 12 + (p->month - 1) + delta;
    p->year = months / 12;
    p->month = months % 12 + 1;
  } else {
    p->year += delta;
  }
  p->typed = 0;
  Clamp(p);
  Changed(h, p);
}

void TypeDigit(HWND h, Picker* p, int digit) {
  const int width = p->part == 0 ? 4 : 2;
  int& value = p->part == 0 ? p->year : p->part == 1 ? p->month : p->day;
  value = p->typed == 0 ? digit : value * 10 + digit;
  // A part is kept as typed until its last digit (a year's first digits are
  // no year yet), then brought into range and the next part chosen.
  if (++p->typed >= width) {
    p->typed = 0;
    Clamp(p);
    if (p->part < 2) ++p->part;
  }
  if (Valid(p->year, p->month, p->day)) Changed(h, p);
  else InvalidateRect(h, nullptr, FALSE);
}

void EndTyping(Picker* p) {
  p->typed = 0;
  Clamp(p);
}

// ---------------------------------------------------------------------------
// The drop-down month grid.

// The arrow button at the picker's right, inside its sunken frame.
RECT DropButton(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  return RECT{rc.right - 2 - GetSystemMetrics(SM_CXVSCROLL), rc.top + 2, rc.right - 2, rc.bottom - 2};
}

HGDIOBJ SelectPickerFont(HDC dc, const Picker& p) {
  return SelectObject(dc, p.font ? static_cast<HGDIOBJ>(p.font) : GetStockObject(DEFAULT_GUI_FONT));
}

// Where the parts of a grid lie, from the picker's font: the title band with
// its two arrows, the weekday row, and six rows of seven day cells.
struct GridLayout {
  int cellWidth = 0, cellHeight = 0;
  RECT title{}, previous{}, next{};
  int weekdayTop = 0;  // the weekday row
  int daysTop = 0;     // the first week
  int width = 0, height = 0;  // the whole client area
};

constexpr int kGridMargin = 4;
const WCHAR* const kWeekdays[7] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};

GridLayout LayoutFor(HDC dc) {
  GridLayout g;
  const int text = ctl::TextHeight(dc);
  g.cellWidth = std::max(ctl::TextWidth(dc, u"30", 2), ctl::TextWidth(dc, kWeekdays[6], 1)) + 12;
  g.cellHeight = text + 4;
  g.width = 7 * g.cellWidth + 2 * kGridMargin;
  g.title = RECT{0, 0, g.width, text + 10};
  const int arrow = g.title.bottom - 6;
  g.previous = RECT{kGridMargin, 3, kGridMargin + arrow + 4, 3 + arrow};
  g.next = RECT{g.width - kGridMargin - arrow - 4, 3, g.width - kGridMargin, 3 + arrow};
  g.weekdayTop = g.title.bottom + 2;
  g.daysTop = g.weekdayTop + g.cellHeight + 2;  // a line under the weekday names
  g.height = g.daysTop + 6 * g.cellHeight + kGridMargin;
  return g;
}

GridLayout GridLayoutOf(HWND grid) {
  MonthGrid* g = Grids().Get(grid);
  Picker* p = g ? Pickers().Get(g->picker) : nullptr;
  HDC dc = GetDC(grid);
  HGDIOBJ old = p ? SelectPickerFont(dc, *p) : SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GridLayout layout = LayoutFor(dc);
  SelectObject(dc, old);
  ReleaseDC(grid, dc);
  return layout;
}

RECT CellRect(const GridLayout& g, int row, int column) {
  const int left = kGridMargin + column * g.cellWidth, top = g.daysTop + row * g.cellHeight;
  return RECT{left, top, left + g.cellWidth, top + g.cellHeight};
}

// The date of a cell: the grid starts on the Sunday on or before the first
// of the month shown.
Picker CellDate(const MonthGrid& grid, int row, int column) {
  Picker first;
  first.year = grid.year;
  first.month = grid.month;
  first.day = 1;
  const long start = Serial(first.year, first.month, 1) - Time(first).wDayOfWeek;
  Picker cell;
  FromSerial(start + row * 7 + column, &cell.year, &cell.month, &cell.day);
  return cell;
}

WString Digits(int value) {
  char text[16];
  snprintf(text, sizeof(text), "%d", value);
  WString out;
  for (const char* c = text; *c; ++c) out += static_cast<WCHAR>(*c);
  return out;
}

WString MonthTitle(const MonthGrid& grid) { return Digits(grid.year) + u"年" + Digits(grid.month) + u"月"; }

void PaintGrid(HWND h, MonthGrid* grid, HDC dc) {
  Picker* p = Pickers().Get(grid->picker);
  if (!p) return;
  HGDIOBJ old = SelectPickerFont(dc, *p);
  const GridLayout g = LayoutFor(dc);
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  FillRect(dc, &g.title, GetSysColorBrush(COLOR_HIGHLIGHT));
  ctl::DrawArrowButton(dc, g.previous, 2, false, false);
  ctl::DrawArrowButton(dc, g.next, 3, false, false);
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  const WString title = MonthTitle(*grid);
  RECT titleText = g.title;
  DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &titleText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  for (int column = 0; column < 7; ++column) {
    RECT cell = CellRect(g, 0, column);
    cell.top = g.weekdayTop;
    cell.bottom = g.weekdayTop + g.cellHeight;
    DrawTextW(dc, kWeekdays[column], 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  RECT line = {kGridMargin, g.daysTop - 2, g.width - kGridMargin, g.daysTop - 1};
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
  SYSTEMTIME today;
  GetLocalDate(&today);
  HBRUSH todayFrame = CreateSolidBrush(RGB(255, 0, 0));
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 7; ++column) {
      const Picker day = CellDate(*grid, row, column);
      RECT cell = CellRect(g, row, column);
      const bool chosen = day.year == p->year && day.month == p->month && day.day == p->day;
      if (chosen) FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
      if (day.year == today.wYear && day.month == today.wMonth && day.day == today.wDay) FrameRect(dc, &cell, todayFrame);
      SetTextColor(dc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : day.month == grid->month ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      const WString text = Digits(day.day);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  DeleteObject(todayFrame);
  SelectObject(dc, old);
}

void CloseGrid(HWND picker, Picker* p) {
  HWND grid = p->grid;
  if (!grid) return;
  p->grid = nullptr;  // first: the capture loss below closes nothing twice
  if (GetCapture() == grid) ReleaseCapture();
  if (IsWindow(grid)) DestroyWindow(grid);
  InvalidateRect(picker, nullptr, FALSE);
}

void OpenGrid(HWND h, Picker* p) {
  if (p->grid) return;
  EndTyping(p);
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectPickerFont(dc, *p);
  const GridLayout g = LayoutFor(dc);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  RECT wr;
  GetWindowRect(h, &wr);
  // The grid's window rectangle holds its client area and a one-pixel border.
  p->grid = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, MONTHCAL_CLASS, u"",
                            WS_POPUP | WS_BORDER, wr.left, wr.bottom, g.width + 2, g.height + 2, h, nullptr, nullptr,
                            h);
  if (!p->grid) return;
  ShowWindow(p->grid, SW_SHOWNA);
  SetCapture(p->grid);
  InvalidateRect(h, nullptr, FALSE);
}

void ShowMonth(HWND grid, MonthGrid* g, int delta) {
  const int months = g->year * 12 + (g->month - 1) + delta;
  if (months / 12 < 1601 || months / 12 > 9999) return;
  g->year = months / 12;
  g->month = months % 12 + 1;
  InvalidateRect(grid, nullptr, FALSE);
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A press in the grid: an arrow changes the month, a day is chosen, and
// anywhere else (outside the grid too) closes it.
void GridPress(HWND grid, MonthGrid* g, int x, int y) {
  const HWND picker = g->picker;
  Picker* p = Pickers().Get(picker);
  if (!p) return;
  const GridLayout layout = GridLayoutOf(grid);
  if (Inside(layout.previous, x, y)) return ShowMonth(grid, g, -1);
  if (Inside(layout.next, x, y)) return ShowMonth(grid, g, 1);
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 7; ++column) {
      if (!Inside(CellRect(layout, row, column), x, y)) continue;
      const Picker day = CellDate(*g, row, column);
      CloseGrid(picker, p);
      if (day.year == p->year && day.month == p->month && day.day == p->day) return;
      p->year = day.year;
      p->month = day.month;
      p->day = day.day;
      Changed(picker, p);
      return;
    }
  }
  RECT rc;
  GetClientRect(grid, &rc);
  if (!Inside(rc, x, y)) CloseGrid(picker, p);
}

void CopyName(const WString& name, MCGRIDINFO* info) {
  if (!(info->dwFlags & MCGIF_NAME) || !info->pszName || info->cchName == 0) return;
  const size_t n = std::min(name.size(), info->cchName - 1);
  std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), info->pszName);
  info->pszName[n] = 0;
}

LRESULT GridInfo(HWND grid, MonthGrid* g, MCGRIDINFO* info) {
  Picker* p = Pickers().Get(g->picker);
  if (!info || !p) return FALSE;
  const GridLayout layout = GridLayoutOf(grid);
  switch (info->dwPart) {
    case MCGIP_PREV: info->rc = layout.previous; return TRUE;
    case MCGIP_NEXT: info->rc = layout.next; return TRUE;
    case MCGIP_CALENDARHEADER:
      info->rc = layout.title;
      CopyName(MonthTitle(*g), info);
      return TRUE;
    case MCGIP_CALENDARCELL: {
      if (info->iRow < 0 || info->iRow > 5 || info->iCol < 0 || info->iCol > 6) return FALSE;
      const Picker day = CellDate(*g, info->iRow, info->iCol);
      info->rc = CellRect(layout, info->iRow, info->iCol);
      info->stStart = info->stEnd = Time(day);
      info->bSelected = day.year == p->year && day.month == p->month && day.day == p->day;
      CopyName(Digits(day.day), info);
      return TRUE;
    }
    default: return FALSE;
  }
}

LRESULT GridProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    MonthGrid* g = Grids().Make(h);
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
    g->picker = cs ? static_cast<HWND>(cs->lpCreateParams) : nullptr;
    if (Picker* p = Pickers().Get(g->picker)) {
      g->year = p->year;
      g->month = p->month;
    }
    return DefWindowProcW(h, msg, w, l);
  }
  if (msg == WM_NCDESTROY) {
    Grids().Drop(h);
    return DefWindowProcW(h, msg, w, l);
  }
  MonthGrid* g = Grids().Get(h);
  if (!g) return DefWindowProcW(h, msg, w, l);
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return ctl::PaintControl(h, msg == WM_PRINTCLIENT ? w : 0, [&](HDC dc) { PaintGrid(h, g, dc); });
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: GridPress(h, g, GET_X_LPARAM(l), GET_Y_LPARAM(l)); return 0;
    case WM_CAPTURECHANGED:
      if (Picker* p = Pickers().Get(g->picker); p && p->grid == h) CloseGrid(g->picker, p);
      return 0;
    case MCM_GETCALENDARGRIDINFO: return GridInfo(h, g, reinterpret_cast<MCGRIDINFO*>(l));
    default: return DefWindowProcW(h, msg, w, l);
  }
}

LRESULT PickerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    Picker* p = Pickers().Make(h);
    SYSTEMTIME today;
    GetLocalDate(&today);
    p->year = today.wYear;
    p->month = today.wMonth;
    p->day = today.wDay;
    return DefWindowProcW(h, msg, w, l);
  }
  if (msg == WM_NCDESTROY) {
    if (Picker* p = Pickers().Get(h)) CloseGrid(h, p);
    Pickers().Drop(h);
    return DefWindowProcW(h, msg, w, l);
  }
  Picker* p = Pickers().Get(h);
  if (!p) return DefWindowProcW(h, msg, w, l);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return ctl::PaintControl(h, msg == WM_PRINTCLIENT ? w : 0, [&](HDC dc) { Paint(h, p, dc); });
    case WM_SETFONT:
      p->font = reinterpret_cast<HFONT>(w);
      if (l) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(p->font);
    case WM_GETDLGCODE:
      // While the grid is dropped Esc closes it rather than the dialog.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (p->grid ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      EndTyping(p);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      if (Inside(DropButton(h), GET_X_LPARAM(l), GET_Y_LPARAM(l))) {
        OpenGrid(h, p);
        return 0;
      }
      HDC dc = GetDC(h);
      HGDIOBJ old = SelectObject(dc, p->font ? static_cast<HGDIOBJ>(p->font) : GetStockObject(DEFAULT_GUI_FONT));
      int edges[4];
      PartEdges(dc, *p, 5, edges);
      SelectObject(dc, old);
      ReleaseDC(h, dc);
      const int x = GET_X_LPARAM(l);
      p->part = x < edges[1] ? 0 : x < edges[2] ? 1 : 2;
      EndTyping(p);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN:
      switch (w) {
        case VK_LEFT: EndTyping(p); p->part = std::max(0, p->part - 1); InvalidateRect(h, nullptr, FALSE); return 0;
        case VK_RIGHT: EndTyping(p); p->part = std::min(2, p->part + 1); InvalidateRect(h, nullptr, FALSE); return 0;
        case VK_UP: Step(h, p, 1); return 0;
        case VK_DOWN: Step(h, p, -1); return 0;
        case VK_ESCAPE:
          if (!p->grid) return DefWindowProcW(h, msg, w, l);
          CloseGrid(h, p);
          return 0;
        default: return DefWindowProcW(h, msg, w, l);
      }
    case WM_CHAR:
      if (w >= '0' && w <= '9') TypeDigit(h, p, static_cast<int>(w - '0'));
      return 0;
    case DTM_GETSYSTEMTIME: {
      Picker shown = *p;  // a part being typed counts as brought into range
      Clamp(&shown);
      if (l) *reinterpret_cast<SYSTEMTIME*>(l) = Time(shown);
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      const SYSTEMTIME* st = reinterpret_cast<const SYSTEMTIME*>(l);
      if (!st || !Valid(st->wYear, st->wMonth, st->wDay)) return FALSE;
      p->year = st->wYear;
      p->month = st->wMonth;
      p->day = st->wDay;
      p->typed = 0;
      InvalidateRect(h, nullptr, FALSE);
      if (p->grid) InvalidateRect(p->grid, nullptr, FALSE);
      return TRUE;
    }
    case DTM_GETMONTHCAL:
      return reinterpret_cast<LRESULT>(p->grid);
    default:
      return DefWindowProcW(h, msg, w, l);
  }
}

}  // namespace

void RegisterDateTimePicker() {
  static std::once_flag once;
  std::call_once(once, [] {
    ctl::RegisterControlClass(DATETIMEPICK_CLASS, PickerProc, CS_DBLCLKS);
    ctl::RegisterControlClass(MONTHCAL_CLASS, GridProc, CS_SAVEBITS);
  });
}

void GetLocalDate(SYSTEMTIME* out) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Picker p;
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  *out = Time(p);
}

SYSTEMTIME AddDays(const SYSTEMTIME& in, int days) {
  Picker p;
  p.year = in.wYear;
  p.month = in.wMonth;
  p.day = in.wDay;
  Clamp(&p);
  FromSerial(Serial(p.year, p.month, p.day) + days, &p.year, &p.month, &p.day);
  return Time(p);
}
