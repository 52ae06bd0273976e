#include "stockpage/detail_views.h"

#include "foundation/draw_helpers.h"
#include "foundation/fit_count_text.h"
#include "foundation/number_formats.h"
#include "foundation/smaller_font.h"
#include "stockpage/panel_formats.h"

#include <algorithm>
#include <cstdio>

using namespace panel;

struct TickRowsLayout {
  struct Row {
    WCHAR time[kNumberTextSize];
    WCHAR price[kNumberTextSize];
    WCHAR volume[kNumberTextSize];
  };
  struct Columns {
    int time = 0, price = 0, volume = 0;
  };
  std::vector<Row> texts;  // from the first tick shown
  Columns columns;
  HFONT font = nullptr;  // the smaller font the rows take, null: the list's own
};

namespace {

constexpr uint32_t kRedLine = 0xFF0000;

template <typename Area>
void CopyRows(const Area* area, TickRows* out) {
  out->rows.clear();
  out->set = area != nullptr;
  if (!area) return;
  out->decimals = area->key.decimals;
  out->kind = area->key.kind;
  out->referencePrice = area->referencePrice;
  out->total = area->replyPosition;
  const int count = std::clamp<int>(area->ticksHeld, 0, kTickRoom);
  out->rows.assign(area->ticks, area->ticks + count);
}

void Number(int64_t value, WCHAR* out) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  int n = 0;
  for (; text[n] != 0; ++n) out[n] = static_cast<unsigned char>(text[n]);
  out[n] = 0;
}

// "B" or "S" of a stock tick, null for any other direction byte.
const WCHAR* DirectionLetter(uint8_t direction, uint32_t* color) {
  if (direction == 'B') {
    *color = kRed;
    return u"B";
  }
  if (direction == 'S') {
    *color = kGreen;
    return u"S";
  }
  return nullptr;
}

// The least space between two texts of a row.
constexpr int kTextGap = 4;
// The smallest font height the small list's rows may shrink to.
constexpr int kSmallestRowHeight = 8;

using SmallRowTexts = TickRowsLayout::Row;
using SmallColumns = TickRowsLayout::Columns;

// The widths of the small list's columns in the DC's font: the widest time
// and price, and the widest volume once each is shortened (fewer decimals,
// then 亿) to the room the time and price leave in width. False when the
// three do not stand apart there.
bool LayOutSmallRows(HDC dc, const TickRows& ticks, int first, int width, std::vector<SmallRowTexts>* out,
                     SmallColumns* columns) {
  const int count = static_cast<int>(ticks.rows.size());
  out->assign(static_cast<size_t>(std::max(0, count - first)), SmallRowTexts{});
  *columns = SmallColumns{};
  for (int i = first; i < count; ++i) {
    SmallRowTexts& row = (*out)[static_cast<size_t>(i - first)];
    const TickRecord& t = ticks.rows[static_cast<size_t>(i)];
    FormatTickTime(t.time, row.time, kNumberTextSize);
    columns->time = std::max(columns->time, MeasureTextWidth(dc, row.time, 1));
    FormatPrice(t.price, ticks.decimals, row.price, kNumberTextSize);
    columns->price = std::max(columns->price, MeasureTextWidth(dc, row.price, 1));
  }
  const int room = width - columns->time - columns->price - 2 * kTextGap;
  for (int i = first; i < count; ++i) {
    SmallRowTexts& row = (*out)[static_cast<size_t>(i - first)];
    const int w = FitCountText(dc, ticks.rows[static_cast<size_t>(i)].volume, room, row.volume, kNumberTextSize);
    columns->volume = std::max(columns->volume, w);
  }
  return columns->volume <= room;
}

// LayOutSmallRows in the DC's font, or where the rows do not stand apart in
// it, in the largest smaller font of the same face that parts them (down to
// kSmallestRowHeight). Returns that smaller font, left selected (the caller
// selects its own font back and deletes it), or null.
HFONT LayOutRowsFitting(HDC dc, const TickRows& ticks, int first, int width, std::vector<SmallRowTexts>* out,
                        SmallColumns* columns) {
  HFONT smaller = nullptr;
  if (LayOutSmallRows(dc, ticks, first, width, out, columns)) return smaller;
  for (int height = SelectedFontHeight(dc) - 1; height >= kSmallestRowHeight; --height) {
    HFONT font = CreateSmallerUiFont(height);
    SelectGdiObject(dc, font);
    if (smaller) DeleteGdiObject(smaller);
    smaller = font;
    if (LayOutSmallRows(dc, ticks, first, width, out, columns)) break;
  }
  return smaller;
}

}  // namespace

void CopyTickRows(const TickArea* area, TickRows* out) { CopyRows(area, out); }
void CopyTickRows(const FuturesTickArea* area, TickRows* out) { CopyRows(area, out); }

// ---------------------------------------------------------------------------
// CDetailView

CDetailView::CDetailView() { font_ = CreateUiFont(GetUiFontFace(), 14); }

CDetailView::~CDetailView() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    picture_.Free();
  }
  DeleteGdiObject(font_);
}

void CDetailView::SetTicks(const TickArea* area) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    CopyTickRows(area, &ticks_);
    columnWidth_ = 200;
    columns_ = std::max(1, width_ / columnWidth_);
  }
  Invalidated();
}

void CDetailView::SetFuturesTicks(const FuturesTickArea* area) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    CopyTickRows(area, &futures_);
    columnWidth_ = 300;
    columns_ = std::max(1, width_ / columnWidth_);
  }
  Invalidated();
}

void CDetailView::Clear() {
  SetTicks(nullptr);
  {
    std::lock_guard<std::mutex> hold(lock_);
    CopyTickRows(static_cast<const TickArea*>(nullptr), &ticks_);
    CopyTickRows(static_cast<const FuturesTickArea*>(nullptr), &futures_);
    selection_ = -1;
  }
  Invalidated();
}

int CDetailView::GetCapacity() const {
  std::lock_guard<std::mutex> hold(lock_);
  return capacity_;
}

int CDetailView::Selection() const {
  std::lock_guard<std::mutex> hold(lock_);
  return selection_;
}

int CDetailView::FirstTickShown() const {
  std::lock_guard<std::mutex> hold(lock_);
  return firstShown_;
}

int CDetailView::ColumnCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return columns_;
}

int CDetailView::ColumnWidth() const {
  std::lock_guard<std::mutex> hold(lock_);
  return columnWidth_;
}

void CDetailView::SizeChanged(int width, int height) {
  width_ = width;
  height_ = height;
  columnWidth_ = 200;
  columns_ = std::max(1, width / 200);
  capacity_ = std::max(0, (height - kHeaderHeight) / kRowHeight) * columns_;
}

void CDetailView::SelectPrevRow() { MoveSelection(-1); }
void CDetailView::SelectNextRow() { MoveSelection(1); }

void CDetailView::MoveSelection(int step) {
  int notice = -1;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!ticks_.set) return;
    const int n = std::max(0, static_cast<int>(ticks_.rows.size()) - firstShown_);
    int selection;
    if (step < 0) {
      selection = (selection_ < 0 ? n : selection_) - 1;
      if (selection < 0) {
        selection = n - 1;
        notice = 1;
      }
    } else {
      selection = (selection_ < 0 ? n - 1 : selection_) + 1;
      if (selection >= n) {
        selection = n - 1;
        notice = 0;
      }
    }
    selection_ = selection;
  }
  if (notice >= 0) {
    if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, WM_TICK_PAGE, 0, notice);
  }
  Invalidated();
}

void CDetailView::Render(HDC dc) {
  const int w = picture_.Width();
  const int h = picture_.Height();
  const int rowsPerColumn = std::max(0, (h - kHeaderHeight) / kRowHeight);
  const int columns = std::max(1, columns_);
  const int c = w / columns;
  const bool stock = ticks_.set;
  const TickRows& data = stock ? ticks_ : futures_;
  const int count = static_cast<int>(data.rows.size());
  const int first = std::max(0, count - rowsPerColumn * columns);
  firstShown_ = first;

  const RECT client{0, 0, w, h};
  FillRectColor(dc, &client, kBlack);
  DrawLine(dc, 0, 0, w, 0, kRedLine, 0);
  DrawLine(dc, 0, kHeaderHeight, w, kHeaderHeight, kRedLine, 0);
  HGDIOBJ previousFont = nullptr;
  SelectGdiObjectSave(dc, font_, &previousFont);
  SetBkMode(dc, TRANSPARENT);
  // The time, the price and the volume of a stock row stand apart in the
  // row's cell (a four-digit price ran into the time): the columns are
  // measured over every row shown, a long volume is shortened, and where
  // that does not part them the rows take a smaller font of the same face.
  HFONT smaller = nullptr;
  TickRowsLayout layout;
  if (stock) {
    smaller = LayOutRowsFitting(dc, ticks_, first, c - 60 - 2, &layout.texts, &layout.columns);
    layout.font = smaller;
    SelectGdiObject(dc, font_);
  }
  for (int i = 0; i < columns; ++i) {
    const int x = i * c;
    if (i != columns - 1) DrawLine(dc, x + c - 5, kHeaderHeight, x + c - 5, h, kRedLine, 0);
    const RECT column{x, 0, x + c, h};
    if (stock)
      DrawStockColumn(dc, column, first + i * rowsPerColumn, layout);
    else
      DrawFuturesColumn(dc, column, first + i * rowsPerColumn);
  }
  SelectGdiObject(dc, previousFont);
  if (smaller) DeleteGdiObject(smaller);
}

void CDetailView::DrawStockColumn(HDC dc, const RECT& column, int start, const TickRowsLayout& layout) {
  const int left = column.left, right = column.right, top = column.top, bottom = column.bottom;
  DrawCellText(dc, RECT{left, top, right - 60, top + kHeaderHeight}, u"时间", kWhite, 0);
  DrawCellText(dc, RECT{left, top, right - 60, top + kHeaderHeight}, u"价格", kWhite, 1);
  DrawCellText(dc, RECT{left, top, right - 60, top + kHeaderHeight}, u"成交量", kWhite, 2);
  DrawCellText(dc, RECT{right - 60, top, right - 10, top + kHeaderHeight}, u"笔", kWhite, 2);
  if (layout.font) SelectGdiObject(dc, layout.font);
  const int rowsTop = top + kHeaderHeight + ((bottom - top - kHeaderHeight) % kRowHeight) / 2;
  const int perColumn = std::max(0, (bottom - top - kHeaderHeight) / kRowHeight);
  const int count = static_cast<int>(ticks_.rows.size());
  WCHAR text[kNumberTextSize];
  for (int j = 0; j < perColumn; ++j) {
    const int index = start + j;
    const int y = rowsTop + j * kRowHeight;
    if (index >= count || y + kRowHeight > bottom) break;
    const TickRecord& t = ticks_.rows[static_cast<size_t>(index)];
    if (index - firstShown_ == selection_) {
      const RECT band{left + 2, y, right - 10, y + kRowHeight};
      FillRectColor(dc, &band, kSelectBlue);
    }
    const RECT cell{left + 2, y, right - 60, y + kRowHeight};
    const SmallRowTexts& row = layout.texts[static_cast<size_t>(index - firstShown_)];
    DrawCellText(dc, cell, row.time, kLabelGrey, 0);
    DrawCellText(dc, cell, row.volume, TickVolumeColor(ticks_.kind, t.volume), 2);
    const RECT priceCell{cell.left + layout.columns.time + kTextGap, y, cell.right - layout.columns.volume - kTextGap,
                         y + kRowHeight};
    DrawCellText(dc, priceCell, row.price, ColorAgainst(t.price, ticks_.referencePrice), 1);
    const RECT tail{right - 55, y, right - 10, y + kRowHeight};
    uint32_t color = kWhite;
    if (const WCHAR* letter = DirectionLetter(t.direction, &color)) DrawCellText(dc, tail, letter, color, 0);
    Number(t.field4, text);
    DrawCellText(dc, tail, text, kYellow, 2);
  }
}

void CDetailView::DrawFuturesColumn(HDC dc, const RECT& column, int start) {
  const int left = column.left, top = column.top, bottom = column.bottom;
  const int g = (column.right - column.left - 10) / 8;
  auto cell = [&](int from, int to, int y, int height) { return RECT{left + from * g, y, left + to * g, y + height}; };
  DrawCellText(dc, cell(0, 2, top, kHeaderHeight), u"时间", kWhite, 0);
  DrawCellText(dc, cell(2, 4, top, kHeaderHeight), u"价格", kWhite, 0);
  DrawCellText(dc, cell(4, 5, top, kHeaderHeight), u"量", kWhite, 1);
  DrawCellText(dc, cell(5, 6, top, kHeaderHeight), u"开", kWhite, 1);
  DrawCellText(dc, cell(6, 7, top, kHeaderHeight), u"平", kWhite, 1);
  DrawCellText(dc, cell(7, 8, top, kHeaderHeight), u"性质", kWhite, 2);
  if (!futures_.set) return;
  const int rowsTop = top + kHeaderHeight + ((bottom - top - kHeaderHeight) % kRowHeight) / 2;
  const int perColumn = std::max(0, (bottom - top - kHeaderHeight) / kRowHeight);
  const int count = static_cast<int>(futures_.rows.size());
  uint32_t rowColor = kLabelGrey;  // before the first row of the column
  WCHAR text[kNumberTextSize];
  for (int j = 0; j < perColumn; ++j) {
    const int index = start + j;
    const int y = rowsTop + j * kRowHeight;
    if (index >= count || y + kRowHeight > bottom) break;
    const TickRecord& t = futures_.rows[static_cast<size_t>(index)];
    if (index - firstShown_ == selection_) {
      const RECT band{left, y, left + 8 * g, y + kRowHeight};
      FillRectColor(dc, &band, kSelectBlue);
    }
    FormatTickTime(t.time, text, kNumberTextSize);
    DrawCellText(dc, cell(0, 2, y, kRowHeight), text, kWhite, 0);
    FormatPrice(t.price, futures_.decimals, text, kNumberTextSize);
    DrawCellText(dc, cell(2, 4, y, kRowHeight), text, ColorAgainst(t.price, futures_.referencePrice), 0);
    rowColor = DirectionColor(t.direction, rowColor);
    FormatVolume(t.volume, text, kNumberTextSize);
    DrawCellText(dc, cell(4, 5, y, kRowHeight), text, rowColor, 1);
    Number(t.field6, text);
    DrawCellText(dc, cell(5, 6, y, kRowHeight), text, rowColor, 1);
    Number(t.field7, text);
    DrawCellText(dc, cell(6, 7, y, kRowHeight), text, rowColor, 1);
    DrawCellText(dc, cell(7, 8, y, kRowHeight), FuturesNatureText(t.openCloseKind), rowColor, 2);
  }
}

// ---------------------------------------------------------------------------
// CDetailSmallView

CDetailSmallView::CDetailSmallView() {
  rowFont_ = CreateUiFont(GetUiFontFace(), 16);
  titleFont_ = CreateUiFont(GetUiFontFace(), 16);
  futuresFont_ = CreateUiFont(GetUiFontFace(), 14);
}

CDetailSmallView::~CDetailSmallView() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    picture_.Free();
  }
  DeleteGdiObject(rowFont_);
  DeleteGdiObject(titleFont_);
  DeleteGdiObject(futuresFont_);
}

void CDetailSmallView::SetTicks(const TickArea* area) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    CopyTickRows(area, &ticks_);
  }
  Invalidated();
}

void CDetailSmallView::SetFuturesTicks(const FuturesTickArea* area) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    CopyTickRows(area, &futures_);
  }
  Invalidated();
}

void CDetailSmallView::Clear() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    CopyTickRows(static_cast<const TickArea*>(nullptr), &ticks_);
    CopyTickRows(static_cast<const FuturesTickArea*>(nullptr), &futures_);
  }
  Invalidated();
}

void CDetailSmallView::Render(HDC dc) {
  const int w = picture_.Width();
  const int h = picture_.Height();
  const RECT client{0, 0, w, h};
  FillRectColor(dc, &client, kBlack);
  DrawLine(dc, 0, 0, 0, h, kLineColor, 0);
  DrawLine(dc, w, 0, w, h, kLineColor, 0);
  HGDIOBJ previousFont = nullptr;
  SelectGdiObjectSave(dc, titleFont_, &previousFont);
  SetBkMode(dc, TRANSPARENT);
  const RECT title{1, 0, w - 1, kTitleHeight};
  FillRectColor(dc, &title, kTitleFill);
  DrawCellText(dc, title, u"成交明细", kWhite, 1);
  SelectGdiObject(dc, rowFont_);
  if (ticks_.set)
    DrawStockRows(dc, w, h);
  else if (futures_.set)
    DrawFuturesRows(dc, w, h);
  SelectGdiObject(dc, previousFont);
}

void CDetailSmallView::DrawStockRows(HDC dc, int w, int h) {
  const int count = static_cast<int>(ticks_.rows.size());
  const int first = std::max(0, count - std::max(0, (h - kTitleHeight) / kRowHeight));
  if (first >= count) return;
  // The time, the price and the volume stand apart in the room left of the
  // direction letter: a long volume (an index's 3.92万 beside 2977.49) is
  // shortened, and where even that does not part them the rows take a
  // smaller font of the same face.
  const int width = w - 20 - 2;
  std::vector<SmallRowTexts> texts;
  SmallColumns columns;
  HFONT smaller = LayOutRowsFitting(dc, ticks_, first, width, &texts, &columns);
  for (int i = first; i < count; ++i) {
    const TickRecord& t = ticks_.rows[static_cast<size_t>(i)];
    const SmallRowTexts& row = texts[static_cast<size_t>(i - first)];
    const int y = kTitleHeight + (i - first) * kRowHeight;
    const RECT cell{2, y, w - 20, y + kRowHeight};
    DrawCellText(dc, cell, row.time, kLabelGrey, 0);
    DrawCellText(dc, cell, row.volume, TickVolumeColor(ticks_.kind, t.volume), 2);
    uint32_t color = kWhite;
    if (const WCHAR* letter = DirectionLetter(t.direction, &color))
      DrawCellText(dc, RECT{w - 20, y, w, y + kRowHeight}, letter, color, 1);
    DrawCellText(dc, RECT{2 + columns.time + kTextGap, y, w - 20 - columns.volume - kTextGap, y + kRowHeight},
                 row.price, ColorAgainst(t.price, ticks_.referencePrice), 1);
  }
  SelectGdiObject(dc, rowFont_);
  if (smaller) DeleteGdiObject(smaller);
}

void CDetailSmallView::DrawFuturesRows(HDC dc, int w, int h) {
  SelectGdiObject(dc, futuresFont_);
  const int split = 3 * w / 4;
  const int count = static_cast<int>(futures_.rows.size());
  const int first = std::max(0, count - std::max(0, (h - kTitleHeight) / kRowHeight) + 1);
  // The time, the price and the volume stand apart in the left cell as in
  // the stock rows (an index's 16808.969 beside 9.38万 ran into it): a long
  // volume is shortened, then the rows take a smaller font of the face.
  const int leftRight = split - 25;
  std::vector<SmallRowTexts> texts;
  SmallColumns columns;
  HFONT smaller = first < count ? LayOutRowsFitting(dc, futures_, first, leftRight - 2, &texts, &columns) : nullptr;
  SelectGdiObject(dc, futuresFont_);
  // 价格 stands over the prices, which are centred between the time and
  // the widest volume shown.
  const int priceLeft = 2 + columns.time + kTextGap, priceRight = leftRight - columns.volume - kTextGap;
  DrawCellText(dc, RECT{2, 26, leftRight, 46}, u"时间", kLabelGrey, 0);
  DrawCellText(dc, RECT{priceLeft, 26, priceRight, 46}, u"价格", kLabelGrey, 1);
  DrawCellText(dc, RECT{2, 26, leftRight, 46}, u"现手", kLabelGrey, 2);
  DrawCellText(dc, RECT{split, 26, w, 46}, u"增仓", kLabelGrey, 0);
  DrawCellText(dc, RECT{split, 26, w, 46}, u"性质", kLabelGrey, 2);
  if (smaller) SelectGdiObject(dc, smaller);
  WCHAR text[kNumberTextSize];
  uint32_t rowColor = kLabelGrey;
  for (int i = first; i < count; ++i) {
    const TickRecord& t = futures_.rows[static_cast<size_t>(i)];
    const SmallRowTexts& row = texts[static_cast<size_t>(i - first)];
    const int y = 46 + (i - first) * kRowHeight;
    const RECT leftCell{2, y, leftRight, y + kRowHeight};
    const RECT rightCell{split, y, w, y + kRowHeight};
    rowColor = DirectionColor(t.direction, rowColor);
    DrawCellText(dc, leftCell, row.time, kLabelGrey, 0);
    DrawCellText(dc, RECT{priceLeft, y, priceRight, y + kRowHeight}, row.price,
                 ColorAgainst(t.price, futures_.referencePrice), 1);
    DrawCellText(dc, leftCell, row.volume, rowColor, 2);
    Number(static_cast<int64_t>(t.field6) - t.field7, text);
    DrawCellText(dc, rightCell, text, rowColor, 0);
    DrawCellText(dc, rightCell, FuturesNatureText(t.openCloseKind), rowColor, 2);
  }
  SelectGdiObject(dc, futuresFont_);
  if (smaller) DeleteGdiObject(smaller);
}
