#include "monitor/sms_market_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/draw_helpers.h"
#include "foundation/text_codec.h"
#include "monitor/alert_kinds.h"

namespace {

constexpr uint32_t kLineColor = 0x303030;
constexpr uint32_t kTitleFill = 0x292929;
constexpr uint32_t kSelectedFill = 0x08306B;
constexpr COLORREF kGreyText = RGB(0xAA, 0xAA, 0xAA);
constexpr int kValueGap = 4;  // between a kind's text and a value run into its cell
constexpr COLORREF kNameText = 0xFFD155;
constexpr UINT kCell = DT_SINGLELINE | DT_VCENTER;

// The entries an area holds: its count clamped to its room.
template <typename Area, int Room>
std::vector<AlertRecord> CopyEntries(const Area* area) {
  std::vector<AlertRecord> out;
  if (!area) return out;
  const int n = std::clamp(static_cast<int>(area->recordsHeld), 0, Room);
  out.assign(area->records, area->records + n);
  return out;
}

void DrawUtf8(HDC dc, const char* text, size_t room, RECT rect, COLORREF color, UINT format) {
  const int bytes = static_cast<int>(strnlen(text, room));
  WCHAR wide[64];
  const int consumed = Utf8ToUtf16(text, std::min(bytes, 60), wide, static_cast<int>(sizeof wide));
  const int units = Utf16SizeOfUtf8(text, consumed) / static_cast<int>(sizeof(WCHAR));
  ::SetTextColor(dc, color);
  DrawTextW(dc, wide, units, &rect, format);
}

// A stock name in its column: a name wider than the column (沪深300ETF ran
// into the alert kind) takes the smaller font when that holds it, else it
// is shortened with an ellipsis; the row's font is selected again after.
void DrawName(HDC dc, const char* name, size_t room, RECT rect, HFONT smaller) {
  const int bytes = static_cast<int>(strnlen(name, room));
  WCHAR wide[64];
  const int consumed = Utf8ToUtf16(name, std::min(bytes, 60), wide, static_cast<int>(sizeof wide));
  const int units = Utf16SizeOfUtf8(name, consumed) / static_cast<int>(sizeof(WCHAR));
  wide[std::clamp(units, 0, 63)] = 0;
  const int width = rect.right - rect.left;
  ::SetTextColor(dc, kNameText);
  if (MeasureTextWidth(dc, wide, 1) <= width) {
    DrawTextW(dc, wide, units, &rect, kCell | DT_LEFT);
    return;
  }
  HGDIOBJ previous = smaller ? SelectObject(dc, smaller) : nullptr;
  UINT format = kCell | DT_LEFT;
  if (!smaller || MeasureTextWidth(dc, wide, 1) > width) {
    if (previous) SelectObject(dc, previous);
    previous = nullptr;
    format |= DT_END_ELLIPSIS;
  }
  DrawTextW(dc, wide, units, &rect, format);
  if (previous) SelectObject(dc, previous);
}

// A value right-aligned in its column. One wider than the column (a
// seven-digit volume) runs left into the room the kind's text leaves free,
// from freeLeft on, in the smaller font when the row's does not hold it
// there; one wider still keeps its leading characters in its own column and
// ends with an ellipsis: a number cut on its left would read as another.
void DrawValue(HDC dc, const char* text, size_t room, RECT rect, int freeLeft, HFONT smaller) {
  const int bytes = static_cast<int>(strnlen(text, room));
  WCHAR wide[64];
  const int consumed = Utf8ToUtf16(text, std::min(bytes, 60), wide, static_cast<int>(sizeof wide));
  const int units = Utf16SizeOfUtf8(text, consumed) / static_cast<int>(sizeof(WCHAR));
  wide[std::clamp(units, 0, 63)] = 0;
  ::SetTextColor(dc, kGreyText);
  UINT format = kCell | DT_RIGHT;
  HGDIOBJ previous = nullptr;
  const int column = rect.right - rect.left, free = rect.right - std::min(freeLeft, static_cast<int>(rect.left));
  if (MeasureTextWidth(dc, wide, 1) > column) {
    if (MeasureTextWidth(dc, wide, 1) <= free) {
      rect.left = rect.right - free;
    } else if (smaller && (previous = SelectObject(dc, smaller)) && MeasureTextWidth(dc, wide, 1) <= free) {
      rect.left = rect.right - free;
    } else {
      if (previous) SelectObject(dc, previous);
      previous = nullptr;
      format = kCell | DT_LEFT | DT_END_ELLIPSIS;
    }
  }
  DrawTextW(dc, wide, units, &rect, format);
  if (previous) SelectObject(dc, previous);
}

int WidestKindText(HDC dc) {
  int widest = 0;
  for (int k = kAlertKindFirst; k <= kAlertKindLast; ++k)
    widest = std::max(widest, MeasureTextWidth(dc, AlertKindText(k), 1));
  return widest;
}

}  // namespace

CSmsMarketView::Columns CSmsMarketView::LayOutColumns(HDC dc, int w, HFONT font14, HFONT font12) {
  Columns c;
  HGDIOBJ saved = SelectObject(dc, font14);
  const int q = (w - 8) / 4;
  // Stock names are up to four characters, as wide as the kind texts.
  auto measure = [&](int* time, int* name, int* kind) {
    *time = MeasureTextWidth(dc, u"00:00", 1);
    *kind = WidestKindText(dc);
    *name = std::max(*kind, MeasureTextWidth(dc, u"招商银行", 1));
  };
  int time = 0, name = 0, kind = 0;
  measure(&time, &name, &kind);
  if (time + kColumnGap <= q && name + kColumnGap <= q + 10 && kind + kColumnGap <= q) {
    SelectObject(dc, saved);
    c.time[0] = 1, c.time[1] = q + 1;
    c.name[0] = q + 2, c.name[1] = 2 * q + 12;
    c.kind[0] = 2 * q + 13, c.kind[1] = 3 * q + 13;
    c.value[0] = 3 * q + 14, c.value[1] = w - 1;
    return c;
  }
  const int value = MeasureTextWidth(dc, u"+10.00%", 1);
  if (1 + time + name + kind + value + 3 * kColumnGap > w - 1) {
    SelectObject(dc, font12);
    c.fontHeight = 12;
    measure(&time, &name, &kind);
  }
  SelectObject(dc, saved);
  c.time[0] = 1, c.time[1] = 1 + time;
  c.name[0] = c.time[1] + kColumnGap, c.name[1] = c.name[0] + name;
  c.kind[0] = c.name[1] + kColumnGap, c.kind[1] = c.kind[0] + kind;
  c.value[0] = std::min(c.kind[1] + kColumnGap, w - 1), c.value[1] = w - 1;
  return c;
}

CSmsMarketView::CSmsMarketView()
    : font12_(CreateUiFont(GetUiFontFace(), 12)),
      font14_(CreateUiFont(GetUiFontFace(), 14)),
      font16_(CreateUiFont(GetUiFontFace(), 16)) {}

CSmsMarketView::~CSmsMarketView() {
  if (m_hWnd) DestroyWindow();
  if (font12_) DeleteObject(font12_);
  if (font14_) DeleteObject(font14_);
  if (font16_) DeleteObject(font16_);
}

void CSmsMarketView::Repaint() {
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSmsMarketView::SetAlertData(const AlertRecordArea* area) {
  std::vector<AlertRecord> copy = CopyEntries<AlertRecordArea, kAlertRecordRoom>(area);
  {
    std::lock_guard hold(lock_);
    all_.swap(copy);
    hasAll_ = area != nullptr;
    mode_ = 0;
  }
  Repaint();
}

void CSmsMarketView::SetStockAlertData(const AlertQueryArea* area) {
  std::vector<AlertRecord> copy = CopyEntries<AlertQueryArea, kAlertQueryRoom>(area);
  {
    std::lock_guard hold(lock_);
    one_.swap(copy);
    if (area) oneHead_ = area->stock;
    hasOne_ = area != nullptr;
    mode_ = 1;
  }
  Repaint();
}

void CSmsMarketView::ClearAlerts() {
  {
    std::lock_guard hold(lock_);
    if (mode_ == 0) {
      all_.clear();
      hasAll_ = false;
    } else {
      one_.clear();
      hasOne_ = false;
    }
    selected_ = -1;
  }
  Repaint();
}

int CSmsMarketView::GetVisibleRows() const {
  if (!m_hWnd) return 0;
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  return (client.Height() - kTitleBand) / kRowHeight;
}

int CSmsMarketView::GetSelectedRow() const {
  std::lock_guard hold(lock_);
  return selected_;
}

int CSmsMarketView::GetMode() const {
  std::lock_guard hold(lock_);
  return mode_;
}

// ---------------------------------------------------------------------------
// Rows.

int CSmsMarketView::FirstShown() const {
  const std::vector<AlertRecord>& entries = mode_ == 0 ? all_ : one_;
  return std::max(0, static_cast<int>(entries.size()) - GetVisibleRows());
}

int CSmsMarketView::RowAt(int y) const {
  if (y < kTitleBand) return -1;
  const bool has = mode_ == 0 ? hasAll_ : hasOne_;
  if (!has) return -1;
  const int n = static_cast<int>((mode_ == 0 ? all_ : one_).size());
  const int row = (y - kTitleBand) / kRowHeight;
  if (row >= GetVisibleRows() || FirstShown() + row >= n) return -1;
  return row;
}

void CSmsMarketView::OnLButtonDown(UINT flags, CPoint point) {
  bool changed = false;
  {
    std::lock_guard hold(lock_);
    const int row = RowAt(point.y);
    if (row >= 0) {
      selected_ = row;
      changed = true;
    }
  }
  if (changed) Repaint();
  CWnd::OnLButtonDown(flags, point);
}

void CSmsMarketView::OnLButtonDblClk(UINT, CPoint point) {
  StockKey* picked = nullptr;
  {
    std::lock_guard hold(lock_);
    const int row = RowAt(point.y);
    if (row >= 0) {
      selected_ = row;
      picked = new StockKey(mode_ == 0 ? all_[static_cast<size_t>(FirstShown() + row)].stock : oneHead_);
    }
  }
  if (!picked) return;
  if (!::PostMessageW(::GetParent(m_hWnd), WM_ALERT_ROW_PICK, reinterpret_cast<WPARAM>(this),
                      reinterpret_cast<LPARAM>(picked)))
    delete picked;
  Repaint();
}

// ---------------------------------------------------------------------------
// Size and paint.

void CSmsMarketView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  {
    std::lock_guard hold(lock_);
    picture_.Rebuild(m_hWnd, cx, cy);
  }
  Invalidate(FALSE);
}

BOOL CSmsMarketView::OnEraseBkgnd(CDC*) { return TRUE; }

void CSmsMarketView::Draw(int w, int h) {
  HDC dc = picture_.Dc();
  SetBkMode(dc, TRANSPARENT);
  RECT all{0, 0, w, h};
  FillRectColor(dc, &all, 0x000000);
  DrawLine(dc, 0, 0, 0, h, kLineColor, PS_SOLID);
  RECT band{1, 0, w, kTitleBand};
  FillRectColor(dc, &band, kTitleFill);
  HGDIOBJ saved = SelectObject(dc, font16_);
  ::SetTextColor(dc, RGB(255, 255, 255));
  RECT titleRect{0, 0, w, kTitleBand};
  const WCHAR* title = u"短线精灵";
  DrawTextW(dc, title, -1, &titleRect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  DrawLine(dc, 0, h - 1, w, h - 1, kLineColor, PS_SOLID);
  const bool has = mode_ == 0 ? hasAll_ : hasOne_;
  if (has) {
    const Columns c = LayOutColumns(dc, w, font14_, font12_);
    SelectObject(dc, c.fontHeight == 12 ? font12_ : font14_);
    const std::vector<AlertRecord>& entries = mode_ == 0 ? all_ : one_;
    const int first = FirstShown();
    const int rows = std::min(GetVisibleRows(), static_cast<int>(entries.size()) - first);
    for (int i = 0; i < rows; ++i) {
      const AlertRecord& e = entries[static_cast<size_t>(first + i)];
      const int top = kTitleBand + kRowHeight * i, bottom = top + kRowHeight;
      if (i == selected_) {
        RECT fill{1, top, w - 1, bottom};
        FillRectColor(dc, &fill, kSelectedFill);
      }
      char time[32];
      std::snprintf(time, sizeof time, "%02d:%02d", e.time / 10000, e.time % 10000 / 100);
      DrawUtf8(dc, time, sizeof time, RECT{c.time[0], top, c.time[1], bottom}, kGreyText, kCell | DT_LEFT);
      const StockKey& named = mode_ == 0 ? e.stock : oneHead_;
      DrawName(dc, named.name, sizeof named.name, RECT{c.name[0], top, c.name[1], bottom}, c.fontHeight == 12 ? nullptr : font12_);
      const AlertKindInfo kind = AlertKind(static_cast<int8_t>(e.kind));
      ::SetTextColor(dc, kind.color);
      RECT kindRect{c.kind[0], top, c.kind[1], bottom};
      DrawTextW(dc, kind.text, -1, &kindRect, kCell | DT_LEFT);
      DrawValue(dc, reinterpret_cast<const char*>(e.values), sizeof e.values, RECT{c.value[0], top, c.value[1], bottom},
                // An alert of no kind known leaves its value in the value column.
                kind.text[0] ? c.kind[0] + MeasureTextWidth(dc, kind.text, 1) + kValueGap : c.value[0],
                c.fontHeight == 12 ? nullptr : font12_);
    }
  }
  SelectObject(dc, saved);
}

void CSmsMarketView::OnPaint() {
  CPaintDC dc(this);
  std::lock_guard hold(lock_);
  if (!picture_.Made()) return;
  CRect client;
  GetClientRect(&client);
  Draw(client.Width(), client.Height());
  picture_.CopyTo(dc.GetSafeHdc());
}
