#include "charts/kline_painter.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charts/kline_chart.h"
#include "charts/kline_paint_common.h"
#include "foundation/draw_helpers.h"
#include "foundation/fit_count_text.h"
#include "foundation/number_formats.h"
#include "foundation/smaller_font.h"
#include "platform/kernel/kernel_utf.h"
#include "marketdata/day_bar.h"
#include "marketdata/indicator_periods.h"
#include "marketdata/indicator_workspace.h"
#include "marketdata/quote_record.h"

using namespace kline_paint;

namespace {

// The least space between the two dates under the chart.
constexpr int kDateGap = 8;

int PointCount(const KLineChart* c) {
  if (!HasBarsToPaint(c)) return 0;
  int n = std::min(GetKLineVisibleCount(c), KLineBarCount(c));
  n = std::min(n, KLineFirstValid(c) + KLineBarCount(c) - c->firstVisible);
  return std::clamp(n, 0, c->capacity);
}

}  // namespace

void FormatKLineLargeNumber(double v, bool wholeThird, char* out, int size) {
  const size_t n = static_cast<size_t>(size);
  const double a = std::fabs(v);
  if (v == 0) {
    std::snprintf(out, n, "-");
  } else if (a >= 100000000.0) {
    std::snprintf(out, n, "%.2f亿", v / 100000000.0);
  } else if (a >= 10000.0) {
    std::snprintf(out, n, "%.2f万", v / 10000.0);
  } else if (wholeThird) {
    // The count format of the market windows, on the whole number.
    char16_t text[kNumberTextSize];
    const int units = FormatCount(static_cast<int64_t>(v), text, kNumberTextSize);
    std::snprintf(out, n, "%s", WideToUtf8(std::u16string_view(text, static_cast<size_t>(units))).c_str());
  } else {
    std::snprintf(out, n, "%.2f", v);
  }
}

void FormatKLineQuarterLabel(const char* endDate, char* out, int size) {
  const long date = std::atol(endDate);
  const int y = static_cast<int>(date / 10000 % 1000 % 100);
  int m = 0;
  if (std::strlen(endDate) >= 6) m = (endDate[4] - '0') * 10 + (endDate[5] - '0');
  std::snprintf(out, static_cast<size_t>(size), "%d%d年第%d季", y / 10, y % 10, m / 4 + 1);
}

void DrawKLineChart(KLineChart* c, HDC dc) {
  if (!c || !dc) return;
  LayoutKLineChart(c);
  const int w = W(c), h = H(c);
  SetBkMode(dc, TRANSPARENT);
  const RECT all{0, 0, w, h};
  FillRectColor(dc, &all, static_cast<uint32_t>(c->backColor));
  // Step 2: pane frames.
  const int layout = c->paneLayout;
  auto frame = [&](int top, int height) {
    if (height <= 0) return;
    const RECT r{72, top, w, top + height};
    DrawRectangle(dc, &r, static_cast<uint32_t>(c->frameColor), 0);
  };
  frame(c->mainTop, c->mainHeight);
  if (layout != 1) frame(c->volumeTop, c->volumeHeight);
  if (layout != 0) frame(c->indicatorTop, c->indicatorHeight);
  // Step 3: grid.
  const uint32_t grid = static_cast<uint32_t>(c->gridColor);
  if (layout == 2 || layout == 3) {
    for (int k = 0; k <= 4; ++k) {
      const int y = 33 + k * ((c->mainHeight - 30) / 4);
      DrawLine(dc, 72, y, w, y, grid, 1);
    }
  } else {
    for (int k = 1; k <= 3; ++k) {
      const int y = 18 + k * (c->mainHeight / 4);
      DrawLine(dc, 72, y, w, y, grid, 1);
    }
  }
  if (layout != 1) DrawLine(dc, 72, c->volumeTop + c->volumeHeight / 2, w, c->volumeTop + c->volumeHeight / 2, grid, 1);
  // Step 4.
  if (!HasBarsToPaint(c) || c->capacity <= 0 || !c->workspace) return;
  const int n = PointCount(c);
  // Step 5: candles.
  if (c->mainOverlay == 4) {
    static const uint32_t kTrend[4] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x0000FF};
    for (int k = 0; k < 4; ++k) {
      const int rising = c->trendCounts[k * 2], falling = c->trendCounts[k * 2 + 1];
      const KLineWick* wicks = c->trendWicks[k];
      SolidLines(dc, rising + falling, kTrend[k],
                 [wicks](int i) { return RECT{wicks[i].x, wicks[i].yHigh, wicks[i].x, wicks[i].yLow}; });
      DrawBars(dc, Rects(c->trendBodies[k * 2]), rising, kTrend[k], 0x000000, 0);
      FillRects(dc, Rects(c->trendBodies[k * 2 + 1]), falling, kTrend[k]);
    }
  } else {
    const KLineWick* up = c->upWicks;
    const KLineWick* down = c->downWicks;
    SolidLines(dc, c->upCount, static_cast<uint32_t>(c->upColor),
               [up](int i) { return RECT{up[i].x, up[i].yHigh, up[i].x, up[i].yLow}; });
    SolidLines(dc, c->downCount, static_cast<uint32_t>(c->downColor),
               [down](int i) { return RECT{down[i].x, down[i].yHigh, down[i].x, down[i].yLow}; });
    DrawBars(dc, Rects(c->upBodies), c->upCount, static_cast<uint32_t>(c->upColor), static_cast<uint32_t>(c->backColor), 0);
    FillRects(dc, Rects(c->downBodies), c->downCount, static_cast<uint32_t>(c->downColor));
    Line(dc, c->maPoints3, n, static_cast<uint32_t>(c->ma3Color));
    Line(dc, c->maPoints2, n, static_cast<uint32_t>(c->ma2Color));
    Line(dc, c->maPoints1, n, static_cast<uint32_t>(c->ma1Color));
  }
  // Step 6.
  if (c->bars->period == 33 && (layout == 2 || layout == 3)) DrawKLineNewsMarks(c, dc);
  // Step 7: the period name.
  if (layout == 0 || layout == 1) {
    static const char* const kNames[] = {"日线", "1分钟", "5分钟", "15分钟", "30分钟", "60分钟", "周线", "月线", "年线"};
    const int p = c->bars->period;
    if (p >= 33 && p <= 41) Text(dc, w - 54, 0, w, 16, kNames[p - 33], static_cast<uint32_t>(c->periodColor), 2);
  }
  // Step 8: the first and last visible dates.
  {
    const int firstValid = KLineFirstValid(c), last = firstValid + KLineBarCount(c) - 1;
    char date[16] = {};
    const int left = std::clamp(c->firstVisible, firstValid, last);
    char later[16] = {};
    FormatKLineBarDate(c, c->bars->bars[left].time, date);
    const int right = std::clamp(c->firstVisible + GetKLineVisibleCount(c) - 1, firstValid, last);
    FormatKLineBarDate(c, c->bars->bars[right].time, later);
    // The two dates stand apart: in a narrow chart (a board's) they lose
    // their century, and where even that does not part them only the date
    // of the last bar shown is drawn.
    const auto apart = [&](const char* a, const char* b) {
      return MeasureTextWidth(dc, a, 0) + kDateGap + MeasureTextWidth(dc, b, 0) <= w - 72;
    };
    const char* first = date;
    const char* second = later;
    if (!apart(first, second) && std::strlen(first) == 8 && std::strlen(second) == 8) {
      first += 2;
      second += 2;
    }
    if (apart(first, second)) Text(dc, 72, h - 18, w, h, first, static_cast<uint32_t>(c->dateColor), 0);
    Text(dc, 72, h - 18, w, h, second, static_cast<uint32_t>(c->dateColor), 2);
  }
  // Step 9: the price axis.
  for (int k = 0; k <= 4; ++k) {
    int y;
    if (layout == 2 || layout == 3) {
      y = c->mainTop + 15 + k * ((c->mainHeight - 30) / 4);
    } else {
      y = k == 4 ? c->mainTop + c->mainHeight : c->mainTop + k * (c->mainHeight / 4);
    }
    char text[32];
    Price(c, c->priceLabels[k], text, sizeof text);
    Text(dc, 0, y - 9, 72, y + 9, text, static_cast<uint32_t>(c->axisColor), 2);
  }
  // Step 10: ex-rights letters.
  if (layout == 2 || layout == 3) {
    const int marks = std::min(c->exRightsMarkCount, std::min(c->capacity, kKLineExRightsMarkRoom));
    for (int i = 0; i < marks; ++i) {
      const ChartRect& r = c->exRightsMarkRects[i];
      Text(dc, r.left, r.top, r.right, r.bottom, "q", 0xFF0000, 0);
    }
  }
  // Steps 11 to 14.
  if (layout != 1) DrawKLineVolumePane(c, dc, n);
  if (layout == 3 && (c->fundKind == 1 || c->fundKind == 2)) {
    DrawKLineFundamentalsPane(c, dc);
    DrawKLineFundCloseBox(c, dc);
  }
  if (layout == 2 || layout == 3) {
    if (c->mainOverlay == 1) DrawKLineRatingMarks(c, dc);
    if (c->mainOverlay == 2) DrawKLineSellMarks(c, dc);
    if (c->mainOverlay == 3) DrawKLineBuyMarks(c, dc);
  }
  if (layout != 0) DrawKLineLowerPane(c, dc, n);
  // Step 15: the extreme labels.
  if ((layout == 2 || layout == 3) && c->lowLabelRect.left > 0) {
    const auto draw = [&](const ChartRect& r, const char16_t* label, int align) {
      const RECT rc{r.left, r.top, r.right, r.bottom};
      DrawTextInRect(dc, &rc, reinterpret_cast<const WCHAR*>(label), kWhite, align);
    };
    draw(c->lowLabelRect, c->lowLabel, c->lowLabelAlign);
    draw(c->highLabelRect, c->highLabel, c->highLabelAlign);
  }
}

void DrawKLineNewsMarks(KLineChart* c, HDC dc) {
  if (!c->newsMarks) return;
  for (int i = 0; i < c->newsMarkCount; ++i) {
    const NewsMark& m = c->newsMarks[i];
    if (m.visible != 1 || m.rect.left <= 72) continue;
    const RECT r{m.rect.left, m.rect.top, m.rect.right, m.rect.bottom};
    DrawRoundRect(dc, &r, 0x000000, 0xF0FF00, 0, 12, 12);
  }
}

void DrawKLineRatingMarks(KLineChart* c, HDC dc) {
  if (!(c->candleWidth > 3) || !c->ratingMarks) return;
  for (int i = 0; i < c->ratingCount; ++i) {
    const RatingMark& m = c->ratingMarks[i];
    if (m.visible != 1 || m.arrow[2].x <= 72) continue;
    const uint32_t colour = m.kind == 1 ? 0x00FF00 : 0xFF0000;
    FillPolygon(dc, reinterpret_cast<const POINT*>(m.arrow), 3, colour);
    const RECT stem{m.stemRect.left, m.stemRect.top, m.stemRect.right, m.stemRect.bottom};
    FillRectColor(dc, &stem, colour);
    Text(dc, m.labelRect.left, m.labelRect.top, m.labelRect.right, m.labelRect.bottom, m.countText, colour, 0);
  }
}

void DrawKLineSellMarks(KLineChart* c, HDC dc) {
  for (int i = 0; i < std::min(c->sellMarkCount, c->capacity); ++i) {
    const ChartPoint& p = c->sellMarkPoints[i];
    Text(dc, p.x, p.y - 18, p.x + 20, p.y, "*S", 0x00FFFF, 0);
  }
}

void DrawKLineBuyMarks(KLineChart* c, HDC dc) {
  for (int i = 0; i < std::min(c->buyMarkCount, c->capacity); ++i) {
    const ChartPoint& p = c->buyMarkPoints[i];
    Text(dc, p.x, p.y, p.x + 20, p.y + 18, "*B", 0xFF0000, 0);
  }
}

void DrawKLineFundCloseBox(KLineChart* c, HDC dc) {
  const int r = c->topStripRect.right, t = c->fundTop;
  const RECT box{r - 12, t, r, t + 12};
  const RECT inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  FillRectColor(dc, &inside, 0x1D202C);
  DrawRectangle(dc, &box, 0x475061, 0);
  DrawLine(dc, inside.left, inside.top, inside.right, inside.bottom, 0xFF0000, 0);
  DrawLine(dc, inside.right, inside.top, inside.left, inside.bottom, 0xFF0000, 0);
}

void DrawKLineKdjPane(KLineChart* c, HDC dc, int n) {
  Line(dc, c->KdjLines[0], n, kWhite);
  Line(dc, c->KdjLines[1], n, kYellow);
  Line(dc, c->KdjLines[2], n, kJColor);
  Text(dc, 0, c->indicatorTop - 9, 72, c->indicatorTop + 18, "100", kLabelBlue, 2);
  const int mid = c->indicatorTop + c->indicatorHeight / 2, bottom = c->indicatorTop + c->indicatorHeight;
  Text(dc, 0, mid - 9, 72, mid + 9, "50", kLabelBlue, 2);
  Text(dc, 0, bottom - 9, 72, bottom + 9, "0", kLabelBlue, 2);
}

void DrawKLineVolumePane(KLineChart* c, HDC dc, int) {
  FillRects(dc, Rects(c->upVolumeBars), c->upCount, static_cast<uint32_t>(c->backColor));
  DrawRectangles(dc, Rects(c->upVolumeBars), c->upCount, static_cast<uint32_t>(c->upColor), 0);
  FillRects(dc, Rects(c->downVolumeBars), c->downCount, static_cast<uint32_t>(c->downColor));
  const bool lower = c->paneLayout == 1;
  const int top = lower ? c->indicatorTop : c->volumeTop, height = lower ? c->indicatorHeight : c->volumeHeight;
  char text[64];
  FormatKLineLargeNumber(static_cast<double>(c->volumeScaleTop), true, text, sizeof text);
  Text(dc, 0, top - 9, 72, top + 9, text, static_cast<uint32_t>(c->labelColor), 2);
  FormatKLineLargeNumber(static_cast<double>(c->volumeScaleMid), true, text, sizeof text);
  Text(dc, 0, top + height / 2 - 9, 72, top + height / 2 + 9, text, static_cast<uint32_t>(c->labelColor), 2);
}

namespace {

// The least space between two title items that share a line.
constexpr int kTitleGap = 4;

// label followed by the count text of v, the count shortened by the shared
// rule (fewer decimals, then 亿) when the whole is wider than room. Returns
// the width of the text written to out.
int LabelledCount(HDC dc, const char* label, int64_t v, int room, char* out, int size) {
  char value[64];
  FormatKLineLargeNumber(static_cast<double>(v), true, value, sizeof value);
  std::snprintf(out, static_cast<size_t>(size), "%s%s", label, value);
  const int width = MeasureTextWidth(dc, out, 0);
  if (width <= room) return width;
  char16_t wide[kNumberTextSize];
  FitCountText(dc, v, room - MeasureTextWidth(dc, label, 0), wide, kNumberTextSize);
  std::snprintf(out, static_cast<size_t>(size), "%s%s", label, WideToUtf8(std::u16string_view(wide)).c_str());
  return MeasureTextWidth(dc, out, 0);
}

}  // namespace

void DrawKLineVolumeTitle(KLineChart* c, HDC dc, int bar) {
  if (!HasBarsToPaint(c) || bar < 0 || bar >= kKLineBarRoom) return;
  const DayBar& b = c->bars->bars[bar];
  // The volume stands left and the amount right, apart: where both do not
  // fit the strip (成交量:939.76万 ran into 成交金额:158.85亿 in the pop-up
  // quote's 300 pixels) the counts are shortened to half the strip each.
  const int room = W(c) - 73;
  char volume[96], amount[96];
  int volumeWidth = LabelledCount(dc, "成交量:", b.volume, room, volume, sizeof volume);
  const int amountWidth = LabelledCount(dc, "成交金额:", b.amount, room, amount, sizeof amount);
  bool both = true;
  if (volumeWidth + kTitleGap + amountWidth > room) {
    volumeWidth = LabelledCount(dc, "成交量:", b.volume, (room - kTitleGap) / 2, volume, sizeof volume);
    const int shortAmount = LabelledCount(dc, "成交金额:", b.amount, room - kTitleGap - volumeWidth, amount, sizeof amount);
    // Where even the shortened counts do not part them (a board's narrow
    // chart), the volume stands alone.
    if (volumeWidth + kTitleGap + shortAmount > room) {
      both = false;
      LabelledCount(dc, "成交量:", b.volume, room, volume, sizeof volume);
    }
  }
  Text(dc, 0, 1, room, 17, volume, kLabelBlue, 0);
  if (both) Text(dc, 0, 1, room, 17, amount, kLabelBlue, 2);
}

void DrawKLineMainTitle(KLineChart* c, HDC dc, int bar) {
  if (!HasBarsToPaint(c) || !BarOk(c, bar)) return;
  int x = 0;
  if (c->showNameInTitle == 1) {
    char text[64];
    std::snprintf(text, sizeof text, "%s(%s)", c->bars->key.name, c->bars->key.code);
    Text(dc, 0, 0, 100, 18, text, kYellow, 0);
    x = 110;
  }
  static const char* const kLabels[] = {"M5:", "M10:", "M20:"};
  const uint32_t colours[] = {static_cast<uint32_t>(c->ma1Color), static_cast<uint32_t>(c->ma2Color),
                              static_cast<uint32_t>(c->ma3Color)};
  char texts[3][48];
  for (int k = 0; k < 3; ++k) {
    char value[32];
    Price(c, c->workspace->ma[k][bar], value, sizeof value);
    std::snprintf(texts[k], sizeof texts[k], "%s%s", kLabels[k], value);
  }
  // The three averages end inside the strip: where they do not fit it (the
  // pop-up quote's M20 was cut at the edge) they take the largest smaller
  // font of the same face that holds them.
  const int strip = c->mainTitleRect.right - c->mainTitleRect.left;
  const int right = strip > 0 ? std::min(W(c), strip) : W(c);
  auto widths = [&] {
    int total = 2 * 10;
    for (const char* text : texts) total += MeasureTextWidth(dc, text, 0);
    return total;
  };
  // Not below a readable size: where even that does not hold them, the
  // averages that would not end inside the strip are left out (M20 first).
  HGDIOBJ previous = nullptr;
  const int smallest = std::max(SelectedFontHeight(dc) * 2 / 3, 11);
  HFONT smaller = SelectFittingSmallerFont(dc, smallest, [&] { return x + widths() <= right; }, &previous);
  for (int k = 0; k < 3; ++k) {
    const int width = MeasureTextWidth(dc, texts[k], 0);
    if (k > 0 && x + width > right) break;
    Text(dc, x, 0, right, 18, texts[k], colours[k], 0);
    x += width + 10;
  }
  if (smaller) {
    SelectObject(dc, previous);
    DeleteObject(smaller);
  }
}

void DrawKLineQuarterLabels(KLineChart* c, HDC dc, int rows) {
  for (int i = 0; i < rows; ++i) {
    const FundColumn& col = c->fundColumns[i];
    if (!(col.rect.left < col.rect.right) || col.wide != 1) continue;
    char label[48];
    FormatKLineQuarterLabel(col.endDate, label, sizeof label);
    Text(dc, col.rect.left, col.rect.top, col.rect.right, col.rect.bottom, label, kWhite, 1);
  }
}

void DrawKLineFundamentalsPane(KLineChart* c, HDC dc) {
  const int T = c->fundTop, Hh = c->fundHeight, R = c->volumeTitleRect.right;
  DrawLine(dc, 72, T + Hh, R, T + Hh, kRed, 0);
  DrawLine(dc, 72, T, 72, T + Hh, kRed, 0);
  if (c->fundKind == 1) DrawLine(dc, 72, T + 2 * (Hh / 3), R, T + 2 * (Hh / 3), kGrey, 0);
  struct Legend {
    const char* text;
    uint32_t colour;
  };
  static const Legend kFinance[] = {{"每股现金流", 0xFAAE27}, {"主营收入", 0x48C3FF}, {"每股收益", 0xCC59FB}};
  static const Legend kHolders[] = {{"人均持股数", 0x48C3FF}, {"股东人数", 0xCC59FB}};
  const Legend* legend = c->fundKind == 1 ? kFinance : kHolders;
  const int items = c->fundKind == 1 ? 3 : 2;
  // Each text box keeps its right edge and is 60 pixels wide, widened to
  // the left to the text's width plus 4 when that is more, so a long label
  // is drawn whole and keeps clear of the close box and the next swatch.
  int right = R - 12;
  for (int k = 0; k < items; ++k) {
    const int left = right - std::max(60, MeasureTextWidth(dc, legend[k].text, 0) + 4);
    Text(dc, left, T, right, T + 18, legend[k].text, 0xAFAFAF, 0);
    const RECT swatch{left - 8, T + 5, left, T + 13};
    FillRectColor(dc, &swatch, legend[k].colour);
    right = swatch.left - 10;
  }
  const int rows = std::clamp(c->fundKind == 1 ? c->financeRowCount : c->holderRowCount, 0, kKLineFundCellRoom);
  for (int i = 0; i < rows; ++i) {
    const FundColumn& col = c->fundColumns[i];
    if (col.wide == 1) {
      FundCell* cells[3] = {&c->fundCellsA[i], &c->fundCellsB[i], c->fundKind == 1 ? &c->fundCellsC[i] : nullptr};
      const uint32_t colours[3] = {0xCC59FB, 0x48C3FF, 0xFAAE27};
      for (int t = 0; t < 3; ++t) {
        if (!cells[t]) continue;
        const FundCell& cell = *cells[t];
        char bounded[64];
        std::snprintf(bounded, sizeof bounded, "%.*s", 63, cell.text);
        char text[64];
        FormatKLineLargeNumber(std::atof(bounded), false, text, sizeof text);
        const RECT bar{cell.barRect.left, cell.barRect.top, cell.barRect.right, cell.barRect.bottom};
        FillRectColor(dc, &bar, colours[t]);
        Text(dc, cell.textRect.left, cell.textRect.top, cell.textRect.right, cell.textRect.bottom, text, colours[t], 1);
      }
    }
    if (col.rect.right > 72) DrawLine(dc, col.rect.right, T, col.rect.right, T + Hh, kGrey, 1);
  }
  DrawKLineQuarterLabels(c, dc, rows);
}

void DrawKLineTitles(KLineChart* c, HDC indicatorDc, HDC mainDc, HDC volumeDc) {
  if (!c) return;
  struct Strip {
    HDC dc;
    ChartRect r;
  } strips[3] = {{indicatorDc, c->indicatorTitleRect}, {mainDc, c->mainTitleRect}, {volumeDc, c->volumeTitleRect}};
  for (const Strip& s : strips) {
    if (!s.dc) continue;
    const RECT r{0, 0, s.r.right - s.r.left, s.r.bottom - s.r.top};
    FillRectColor(s.dc, &r, static_cast<uint32_t>(c->backColor));
    SetBkMode(s.dc, TRANSPARENT);
  }
  if (!HasBarsToPaint(c)) return;
  int bar = c->cursor >= 0 ? c->firstVisible + c->cursor : -1;
  const int last = KLineFirstValid(c) + KLineBarCount(c) - 1;
  if (bar < 0 || bar > last) bar = last;
  auto with = [&](HDC dc, auto paint) {
    if (!dc) return;
    HGDIOBJ old = c->titleFont ? SelectObject(dc, c->titleFont) : nullptr;
    paint(dc);
    if (old) SelectObject(dc, old);
  };
  with(mainDc, [&](HDC dc) { DrawKLineMainTitle(c, dc, bar); });
  with(volumeDc, [&](HDC dc) { DrawKLineVolumeTitle(c, dc, bar); });
  with(indicatorDc, [&](HDC dc) { DrawKLineLowerTitle(c, dc, bar); });
}
