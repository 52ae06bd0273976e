// The K-line chart's data tip (the cursor bar's date, prices, change,
// range, volume and amount down the left edge) and its cross-hair.
#include "charts/kline_painter.h"

#include <algorithm>
#include <cstdio>

#include "charts/kline_chart.h"
#include "charts/kline_paint_common.h"
#include "foundation/draw_helpers.h"
#include "foundation/smaller_font.h"
#include "marketdata/day_bar.h"
#include "marketdata/quote_record.h"

using namespace kline_paint;

namespace {

// The tip's rows for the cursor bar: a label row then a value row per item.
struct TipRow {
  const char* label;
  char value[64];
  uint32_t colour;
};

struct TipRows {
  TipRow rows[10];
  int count = 0;
  bool futures = false;
};

// False when no tip is drawn (no bars, no cross-hair, no cursor bar).
bool BuildKLineTipRows(const KLineChart* c, TipRows* out) {
  if (!c || !HasBarsToPaint(c) || !c->crossHairShown) return false;
  const int count = KLineBarCount(c);
  if (c->cursor < 0 || c->cursor >= count) return false;
  const int firstValid = KLineFirstValid(c);
  int bar = c->firstVisible + c->cursor;
  if (bar < firstValid) bar = firstValid + count - 1;
  bar = std::min(bar, firstValid + count - 1);
  const DayBar* bars = c->bars->bars;
  const DayBar& b = bars[bar];
  out->futures = IsFuturesMarket(c->bars->key.market);
  out->count = 0;
  const bool firstBar = bar == firstValid;
  const double previous = firstBar ? b.open : bars[bar - 1].close;
  const double R = previous;
  auto against = [](double v, double base) -> uint32_t { return v > base ? 0xFF0000 : v < base ? 0x00C800 : 0xFFFFFF; };
  auto add = [&](const char* label, uint32_t colour) -> char* {
    TipRow& r = out->rows[out->count++];
    r.label = label;
    r.colour = colour;
    r.value[0] = 0;
    return r.value;
  };
  constexpr int kSize = sizeof(TipRow::value);
  FormatKLineBarDate(c, b.time, add(" 时间:", 0xFFFFFF));
  Price(c, b.close, add(" 最新:", against(b.close, R)), kSize);
  Price(c, b.open, add(" 开盘:", firstBar ? 0xFFFFFF : against(b.open, previous)), kSize);
  Price(c, b.high, add(" 最高:", against(b.high, R)), kSize);
  Price(c, b.low, add(" 最低:", against(b.low, R)), kSize);
  const bool hasPrevious = bar > 0 && bar > firstValid;
  const double changeBase = hasPrevious ? bars[bar - 1].close : b.open;
  char* v = add(" 幅度:", against(b.close, changeBase));
  if (b.close == 0 || changeBase == 0) {
    std::snprintf(v, kSize, "-");
  } else if (b.close == changeBase) {
    std::snprintf(v, kSize, "0.00%%");
  } else {
    std::snprintf(v, kSize, "%.2f%%", (b.close - changeBase) * 100 / changeBase);
    DropSignOfZero(v);
  }
  const double rangeBase = hasPrevious ? bars[bar - 1].close : b.close;
  v = add(" 振幅:", 0x00FFFF);
  if (rangeBase == 0) {
    std::snprintf(v, kSize, "-");
  } else {
    std::snprintf(v, kSize, "%.2f%%", (static_cast<double>(b.high) - b.low) * 100 / rangeBase);
    DropSignOfZero(v);
  }
  FormatKLineLargeNumber(static_cast<double>(b.volume), true, add(" 成交量:", 0xFFFF00), kSize);
  FormatKLineLargeNumber(static_cast<double>(b.amount), true, add(" 成交额:", 0xFFFF00), kSize);
  if (out->futures) FormatKLineLargeNumber(static_cast<double>(b.field11), true, add("持仓量:", 0xFFFF00), kSize);
  return true;
}

// Room inside the tip: the outline at x 1 and width - 2, the texts from x 1
// to width - 4 (the value's last pixel clear of the outline).
constexpr int kTipMinWidth = 72, kTipTextRight = 4;

int TipWidthFor(const TipRows& rows, HDC dc) {
  int widest = 0;
  for (int i = 0; i < rows.count; ++i) {
    widest = std::max(widest, MeasureTextWidth(dc, rows.rows[i].label, 0));
    widest = std::max(widest, MeasureTextWidth(dc, rows.rows[i].value, 0));
  }
  // One pixel at the left for the outline, one more clear of it.
  return std::max(kTipMinWidth, widest + 3 + kTipTextRight);
}

// The smallest font height the tip's texts shrink to before the tip widens.
constexpr int kTipSmallestFont = 12;

// Selects the tip's font into dc: the chart's tip font, or where its widest
// text needs a tip wider than 72 pixels (one that then covered the start of
// the volume and indicator titles beside it), the largest smaller font of
// the face that holds the texts in 72, down to kTipSmallestFont; below that
// the tip widens instead. Returns the smaller font made (the caller selects
// *previous back and deletes it) or null; *previous is the DC's own font.
HFONT SelectTipFont(const KLineChart* c, const TipRows& rows, HDC dc, HGDIOBJ* previous) {
  *previous = c->tipFont ? SelectObject(dc, c->tipFont) : nullptr;
  if (TipWidthFor(rows, dc) <= kTipMinWidth) return nullptr;
  HGDIOBJ tipFont = nullptr;
  HFONT smaller = SelectFittingSmallerFont(dc, kTipSmallestFont, [&] { return TipWidthFor(rows, dc) <= kTipMinWidth; },
                                           &tipFont);
  if (smaller && TipWidthFor(rows, dc) > kTipMinWidth) {
    SelectObject(dc, tipFont);
    DeleteObject(smaller);
    return nullptr;
  }
  return smaller;
}

}  // namespace

int MeasureKLineDataTipWidth(KLineChart* c, HDC dc) {
  TipRows rows;
  if (!dc || !BuildKLineTipRows(c, &rows)) return kTipMinWidth;
  HGDIOBJ oldFont = nullptr;
  HFONT smaller = SelectTipFont(c, rows, dc, &oldFont);
  const int width = TipWidthFor(rows, dc);
  if (oldFont) SelectObject(dc, oldFont);
  if (smaller) DeleteObject(smaller);
  return width;
}

void DrawKLineDataTip(KLineChart* c, HDC dc) {
  TipRows rows;
  if (!dc || !BuildKLineTipRows(c, &rows)) return;
  const int tipHeight = rows.futures ? 402 : 360;
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = nullptr;
  HFONT smaller = SelectTipFont(c, rows, dc, &oldFont);
  // As wide as its widest text (in the smaller font where that holds it in
  // 72 pixels), so an eight-digit date or a four-digit 万 amount is never
  // cut at the left.
  const int width = TipWidthFor(rows, dc);
  const RECT all{0, 0, width, tipHeight};
  FillRectColor(dc, &all, 0x000000);
  const RECT outline{1, 1, width - 2, tipHeight - 1};
  DrawRectangle(dc, &outline, 0xFF0000, 0);
  int y = 1;
  for (int i = 0; i < rows.count; ++i) {
    Text(dc, 1, y, width - kTipTextRight, y + 20, rows.rows[i].label, 0xDDDDDD, 0);
    y += 20;
    Text(dc, 1, y, width - kTipTextRight, y + 20, rows.rows[i].value, rows.rows[i].colour, 2);
    y += 20;
  }
  if (oldFont) SelectObject(dc, oldFont);
  if (smaller) DeleteObject(smaller);
}

void DrawKLineCrossHair(KLineChart* c, HDC dc) {
  if (!c || !dc || !c->crossHairShown || c->cursor < 0) return;
  const int x = GetKLineCursorX(c);
  DrawLineRop(dc, x, c->mainTop, x, c->mainTop + c->mainHeight, 0xFFFFFF, 0, 1, R2_NOT);
  if (c->volumeHeight > 0) DrawLineRop(dc, x, c->volumeTop, x, c->volumeTop + c->volumeHeight, 0xFFFFFF, 0, 1, R2_NOT);
  if (c->indicatorHeight > 0)
    DrawLineRop(dc, x, c->indicatorTop, x, c->indicatorTop + c->indicatorHeight, 0xFFFFFF, 0, 1, R2_NOT);
  DrawLineRop(dc, 72, c->cursorY, c->rect.right, c->cursorY, 0xFFFFFF, 0, 1, R2_NOT);
  SetROP2(dc, R2_COPYPEN);
}
