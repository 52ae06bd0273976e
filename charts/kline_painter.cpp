#include "charts/kline_painter.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charts/kline_chart.h"
#include "foundation/draw_helpers.h"
#include "foundation/fit_count_text.h"
#include "foundation/number_formats.h"
#include "foundation/smaller_font.h"
#include "platform/kernel/kernel_utf.h"
#include "marketdata/day_bar.h"
#include "marketdata/indicator_periods.h"
#include "marketdata/indicator_workspace.h"
#include "marketdata/quote_record.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kMagenta = 0xFF00FF, kRed = 0xFF0000, kGreen = 0x00FF00,
                   kCyan = 0x00FFFF, kLabelBlue = 0x00AAFF, kGrey = 0x676767, kJColor = 0xEA00FF;

int W(const KLineChart* c) { return c->rect.right - c->rect.left; }
int H(const KLineChart* c) { return c->rect.bottom - c->rect.top; }

// The least space between the two dates under the chart.
constexpr int kDateGap = 8;

bool HasBarsToPaint(const KLineChart* c) { return c->bars && KLineBarCount(c) > 0; }

int PointCount(const KLineChart* c) {
  if (!HasBarsToPaint(c)) return 0;
  int n = std::min(GetKLineVisibleCount(c), KLineBarCount(c));
  n = std::min(n, KLineFirstValid(c) + KLineBarCount(c) - c->firstVisible);
  return std::clamp(n, 0, c->capacity);
}

void Text(HDC dc, int l, int t, int r, int b, const char* text, uint32_t color, int align) {
  const RECT rc{l, t, r, b};
  DrawTextUtf8InRect(dc, &rc, text, color, align);
}

void Line(HDC dc, const ChartPoint* points, int n, uint32_t color) {
  if (!points || n <= 0) return;
  DrawPolylineSkipLeading(dc, reinterpret_cast<const POINT*>(points), n, color);
}

// count one-pixel solid lines of one colour under one pen, each without its
// end point: segment(i) gives line i's ends as {x1, y1, x2, y2}. All of them
// being one colour copied over the picture, the order does not show: a
// line of no length sets no pixel and is left out, and vertical lines on
// one column that overlap or touch are drawn as one (thousands of bars a
// few to a pixel column).
template <typename Segment>
void SolidLines(HDC dc, int count, uint32_t color, Segment segment) {
  if (count <= 0) return;
  HPEN pen = CreatePen(PS_SOLID, 1, ColorFromRgb(color));
  HGDIOBJ old = SelectObject(dc, pen);
  const bool merge = GetROP2(dc) == R2_COPYPEN;
  bool pending = false;
  int runX = 0, runTop = 0, runBottom = 0;  // the pixels runTop..runBottom
  auto flush = [&] {
    if (!pending) return;
    MoveToEx(dc, runX, runTop, nullptr);
    LineTo(dc, runX, runBottom + 1);
    pending = false;
  };
  for (int i = 0; i < count; ++i) {
    const RECT e = segment(i);
    if (merge && e.left == e.right) {
      if (e.top == e.bottom) continue;
      const int top = e.top < e.bottom ? e.top : e.bottom + 1;
      const int bottom = e.top < e.bottom ? e.bottom - 1 : e.top;
      if (pending && runX == e.left && top <= runBottom + 1 && bottom >= runTop - 1) {
        runTop = std::min(runTop, top);
        runBottom = std::max(runBottom, bottom);
        continue;
      }
      flush();
      pending = true;
      runX = e.left;
      runTop = top;
      runBottom = bottom;
      continue;
    }
    MoveToEx(dc, e.left, e.top, nullptr);
    LineTo(dc, e.right, e.bottom);
  }
  flush();
  SelectObject(dc, old);
  DeleteObject(pen);
}

const RECT* Rects(const ChartRect* r) { return reinterpret_cast<const RECT*>(r); }

void Price(const KLineChart* c, double v, char* out, int size) {
  if (v == 0) {
    std::snprintf(out, static_cast<size_t>(size), "-");
  } else {
    std::snprintf(out, static_cast<size_t>(size), c->bars && c->bars->key.decimals == 2 ? "%.2f" : "%.3f", v);
  }
}

void Fixed(double v, const char* format, char* out, int size) {
  if (v == 0) {
    std::snprintf(out, static_cast<size_t>(size), "-");
  } else {
    std::snprintf(out, static_cast<size_t>(size), format, v);
    DropSignOfZero(out);
  }
}

// A scale label right-aligned in x 0..72 around y (tall: 20 pixels high).
void ScaleLabel(HDC dc, int y, const char* text, bool tall = false) {
  Text(dc, 0, y - 9, 72, y + (tall ? 11 : 9), text, kLabelBlue, 2);
}

void ScaleLabels(const KLineChart* c, HDC dc, const float scale[3], const char* format, int tallMask = 0) {
  const int ys[3] = {c->indicatorTop, c->indicatorTop + c->indicatorHeight / 2, c->indicatorTop + c->indicatorHeight};
  for (int k = 0; k < 3; ++k) {
    char text[64];
    Fixed(scale[k], format, text, sizeof text);
    ScaleLabel(dc, ys[k], text, (tallMask >> k) & 1);
  }
}

// One row of title items, each label then value, left to right.
struct TitleRow {
  const KLineChart* c;
  HDC dc;
  int x = 0;
  int gap;
  bool full = false;  // an item did not fit: it and the ones after it are left out
  TitleRow(const KLineChart* chart, HDC d, int g) : c(chart), dc(d), gap(g) {}
  // The items stand whole in the indicator strip: one that would run past
  // its end (DEA in a board's narrow chart) is left out with all after it.
  void Item(const char* label, const char* value, uint32_t color) {
    if (full) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s%s", label, value);
    const int right = c->indicatorTitleRect.right - c->indicatorTitleRect.left;
    const int width = MeasureTextWidth(dc, text, 0);
    if (x > 0 && right > 0 && x + width > right) {
      full = true;
      return;
    }
    Text(dc, x, 1, right > 0 ? right : W(c), 17, text, color, 0);
    x += width + gap;
  }
  void Value(const char* label, double v, uint32_t color, const char* format = "%.3f") {
    char text[64];
    Fixed(v, format, text, sizeof text);
    Item(label, text, color);
  }
};

uint32_t SignColour(double v) { return v > 0 ? kRed : v < 0 ? kGreen : kWhite; }

bool BarOk(const KLineChart* c, int bar) { return bar >= 0 && bar < kIndicatorBarRoom && c->workspace; }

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

namespace {

// Filled polygons whose pen and brush are both one colour, made again only
// when the colour changes (the band switches sign far less often than it
// has quads).
class SolidPolygons {
 public:
  explicit SolidPolygons(HDC dc) : dc_(dc) {}
  ~SolidPolygons() { Release(); }
  void Fill(const POINT* points, int count, uint32_t colour) {
    if (points[0].y < 0) return;
    if (!pen_ || colour != colour_) {
      Release();
      colour_ = colour;
      pen_ = CreatePen(PS_SOLID, 1, ColorFromRgb(colour));
      brush_ = CreateSolidBrush(ColorFromRgb(colour));
      oldPen_ = SelectObject(dc_, pen_);
      oldBrush_ = SelectObject(dc_, brush_);
    }
    Polygon(dc_, points, count);
  }

 private:
  void Release() {
    if (!pen_) return;
    SelectObject(dc_, oldBrush_);
    SelectObject(dc_, oldPen_);
    DeleteObject(brush_);
    DeleteObject(pen_);
    pen_ = nullptr;
  }
  HDC dc_;
  HPEN pen_ = nullptr;
  HBRUSH brush_ = nullptr;
  HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr;
  uint32_t colour_ = 0;
};

void DdzBand(KLineChart* c, HDC dc, int n) {
  const ChartPoint* p0 = c->Level2Lines[0];
  const ChartPoint* p1 = c->Level2Lines[1];
  const double* ddz1 = c->workspace->ddz1;
  SolidPolygons fill(dc);
  for (int i = 1; i < n; ++i) {
    const int barA = c->firstVisible + i - 1, barB = c->firstVisible + i;
    if (barA < 0 || barB >= kIndicatorBarRoom) break;
    const double a = ddz1[barA], b = ddz1[barB];
    const POINT P0{p0[i].x, p0[i].y}, P1{p1[i].x, p1[i].y}, Q0{p0[i - 1].x, p0[i - 1].y}, Q1{p1[i - 1].x, p1[i - 1].y};
    if (a * b > 0) {
      const POINT quad[4] = {P0, P1, Q1, Q0};
      fill.Fill(quad, 4, SignColour(b));
    } else {
      const POINT M{Q0.x + (P0.x - Q0.x) / 2, Q0.y + (P0.y - Q0.y) / 2};
      const POINT t1[3] = {P0, P1, M};
      fill.Fill(t1, 3, SignColour(b));
      const POINT t2[3] = {Q0, Q1, M};
      fill.Fill(t2, 3, SignColour(a));
    }
  }
}

void BollCandles(HDC dc, const KLineCandle* candles, int count, uint32_t colour) {
  SolidLines(dc, count * 3, colour, [candles](int i) {
    const KLineCandle& k = candles[i / 3];
    switch (i % 3) {
      case 0: return RECT{k.x, k.yHigh, k.x, k.yLow};
      case 1: return RECT{k.left, k.yOpen, k.x, k.yOpen};
      default: return RECT{k.right, k.yClose, k.x, k.yClose};
    }
  });
}

}  // namespace

void DrawKLineLowerPane(KLineChart* c, HDC dc, int n) {
  const int w = W(c);
  switch (c->lowerIndicator) {
    case 0:
      DrawKLineVolumePane(c, dc, n);
      return;
    case 1:
      DrawLine(dc, 72, c->MacdZeroY, w, c->MacdZeroY, kGrey, 1);
      {
        const ChartPoint* up = c->MacdUpBars;
        const ChartPoint* down = c->MacdDownBars;
        const int zero = c->MacdZeroY;
        SolidLines(dc, c->MacdUpCount, kRed, [up, zero](int i) { return RECT{up[i].x, up[i].y, up[i].x, zero}; });
        SolidLines(dc, c->MacdDownCount, kGreen,
                   [down, zero](int i) { return RECT{down[i].x, down[i].y, down[i].x, zero}; });
      }
      Line(dc, c->DifLine, n, kWhite);
      Line(dc, c->DeaLine, n, kYellow);
      ScaleLabels(c, dc, c->MacdScale, "%.2f");
      return;
    case 2:
      DrawKLineKdjPane(c, dc, n);
      return;
    case 3: {
      const bool skip = c->workspace->rsi1[0] == 0;
      const int m = skip ? n - 1 : n;
      Line(dc, c->RsiLines[0] + (skip ? 1 : 0), m, kWhite);
      Line(dc, c->RsiLines[1] + (skip ? 1 : 0), m, kYellow);
      Line(dc, c->RsiLines[2] + (skip ? 1 : 0), m, kMagenta);
      ScaleLabels(c, dc, c->RsiScale, "%.3f");
      return;
    }
    case 4:
      Line(dc, c->WrLines[0], n, kWhite);
      Line(dc, c->WrLines[1], n, kYellow);
      ScaleLabels(c, dc, c->WrScale, "%.3f");
      return;
    case 5:
      BollCandles(dc, c->BollUpCandles, c->upCount, kRed);
      BollCandles(dc, c->BollDownCandles, c->downCount, kCyan);
      Line(dc, c->BollLines[0], n, kWhite);
      Line(dc, c->BollLines[1], n, kYellow);
      Line(dc, c->BollLines[2], n, kMagenta);
      ScaleLabels(c, dc, c->BollScale, "%.2f");
      return;
    case 6:
      Line(dc, c->BiasLines[0], n, kWhite);
      Line(dc, c->BiasLines[1], n, kYellow);
      Line(dc, c->BiasLines[2], n, kMagenta);
      ScaleLabels(c, dc, c->BiasScale, "%.2f");
      return;
    case 7:
      Line(dc, c->DmaLines[0], n, kWhite);
      Line(dc, c->DmaLines[1], n, kYellow);
      ScaleLabels(c, dc, c->DmaScale, "%.2f", 4);
      return;
    case 8:
      Line(dc, c->CciLine, n, kWhite);
      ScaleLabels(c, dc, c->CciScale, "%.2f");
      return;
    case 9:
      Line(dc, c->BrarLines[0], n, kWhite);
      Line(dc, c->BrarLines[1], n, kYellow);
      ScaleLabels(c, dc, c->BrarScale, "%.2f", 6);
      return;
    case 10:
      Line(dc, c->PsyLine, n, kWhite);
      ScaleLabels(c, dc, c->PsyScale, "%.2f", 1);
      return;
    case 11:
    case 12:
      DrawLine(dc, 72, c->Level2ZeroY, w, c->Level2ZeroY, kGrey, 1);
      FillRects(dc, Rects(c->Level2UpBars), c->Level2UpCount, kRed);
      FillRects(dc, Rects(c->Level2DownBars), c->Level2DownCount, kCyan);
      Line(dc, c->Level2Lines[0], n, kYellow);
      Line(dc, c->Level2Lines[1], n, kMagenta);
      Line(dc, c->Level2Lines[2], n, kGreen);
      ScaleLabels(c, dc, c->Level2Scale, "%.2f");
      return;
    case 13:
      Line(dc, c->Level2Lines[0], n, kWhite);
      DdzBand(c, dc, n);
      ScaleLabels(c, dc, c->Level2Scale, "%.2f");
      return;
    case 14:
    case 15:
      if (n > 0) DrawPolylineWidth(dc, reinterpret_cast<const POINT*>(c->Level2Lines[0]), n, kWhite, 3);
      FillRects(dc, Rects(c->Level2UpBars), c->Level2UpCount, kRed);
      FillRects(dc, Rects(c->Level2DownBars), c->Level2DownCount, kGreen);
      ScaleLabels(c, dc, c->Level2Scale, "%.2f");
      return;
    case 16: {
      DrawLine(dc, 72, c->Level2ZeroY, w, c->Level2ZeroY, kGrey, 1);
      FillRects(dc, Rects(c->Level2UpBars), c->Level2UpCount, kRed);
      FillRects(dc, Rects(c->Level2DownBars), c->Level2DownCount, kGreen);
      Line(dc, c->Level2Lines[0], n, kYellow);
      Line(dc, c->Level2Lines[1], n, kWhite);
      Line(dc, c->Level2Lines[2], n, kGreen);
      const int ys[3] = {c->indicatorTop, c->indicatorTop + c->indicatorHeight / 2, c->indicatorTop + c->indicatorHeight};
      for (int k = 0; k < 3; ++k) {
        char text[64];
        FormatKLineLargeNumber(std::trunc(static_cast<double>(c->Level2Scale[k])), true, text, sizeof text);
        ScaleLabel(dc, ys[k], text);
      }
      return;
    }
    case 17: {
      FillRects(dc, Rects(c->Level2UpBars), c->Level2UpCount, kRed);
      char text[64];
      Fixed(c->Level2Scale[0], "%.2f", text, sizeof text);
      ScaleLabel(dc, c->indicatorTop, text);
      Fixed(c->Level2Scale[1], "%.2f", text, sizeof text);
      ScaleLabel(dc, c->indicatorTop + c->indicatorHeight / 2, text);
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(c->Level2Scale[2]));
      DropSignOfZero(text);
      ScaleLabel(dc, c->indicatorTop + c->indicatorHeight, text);
      return;
    }
    default:
      return;
  }
}

void DrawKLineLowerTitle(KLineChart* c, HDC dc, int bar) {
  if (!HasBarsToPaint(c) || !BarOk(c, bar)) return;
  const IndicatorWorkspace* ws = c->workspace;
  const RECT row{0, 1, W(c), 17};
  switch (c->lowerIndicator) {
    case 0:
      DrawKLineVolumeTitle(c, dc, bar);
      return;
    case 1: {
      TitleRow t(c, dc, 5);
      t.Value("DIF:", ws->macdDif[bar], kWhite);
      t.Value("DEA:", ws->macdDea[bar], kYellow);
      t.Value("MACD:", ws->macdMacd[bar], kYellow);
      return;
    }
    case 2: {
      FillRectColor(dc, &row, 0x000000);
      TitleRow t(c, dc, 10);
      t.Value("K:", ws->kdjK[bar], kWhite);
      t.Value("D:", ws->kdjD[bar], kYellow);
      t.Value("J:", ws->kdjJ[bar], kJColor);
      return;
    }
    case 3: {
      FillRectColor(dc, &row, 0x000000);
      TitleRow t(c, dc, 10);
      // Each line's label names the period it is calculated with, which
      // the parameter dialog may have changed from 6, 12 and 24.
      const int32_t periods[3] = {LoadPeriod(ws->rsiN1), LoadPeriod(ws->rsiN2), LoadPeriod(ws->rsiN3)};
      const double* lines[3] = {ws->rsi1, ws->rsi2, ws->rsi3};
      const uint32_t colours[3] = {kWhite, kYellow, kMagenta};
      for (int k = 0; k < 3; ++k) {
        char label[24];
        std::snprintf(label, sizeof label, "RSI%d:", static_cast<int>(periods[k]));
        t.Value(label, lines[k][bar], colours[k]);
      }
      return;
    }
    case 4: {
      TitleRow t(c, dc, 10);
      t.Value("WR1:", ws->wr1[bar], kWhite);
      t.Value("WR2:", ws->wr2[bar], kYellow);
      return;
    }
    case 5: {
      TitleRow t(c, dc, 10);
      char head[32];
      std::snprintf(head, sizeof head, "BOLL:(%d,%d)", ws->bollN, ws->bollWidth);
      t.Item(head, "", kWhite);
      t.Value("M:", ws->bollMiddle[bar], kWhite);
      t.Value("U:", ws->bollUpper[bar], kYellow);
      t.Value("L:", ws->bollLower[bar], kMagenta);
      return;
    }
    case 6: {
      TitleRow t(c, dc, 10);
      t.Value("BIAS1:", ws->bias[0][bar], kWhite);
      t.Value("BIAS2:", ws->bias[1][bar], kYellow);
      t.Value("BIAS3:", ws->bias[2][bar], kMagenta);
      return;
    }
    case 7: {
      TitleRow t(c, dc, 10);
      t.Value("DDD:", ws->dmaDdd[bar], kWhite);
      t.Value("AMA:", ws->dmaAma[bar], kYellow);
      return;
    }
    case 8: {
      TitleRow t(c, dc, 10);
      t.Value("CCI:", ws->cci[bar], kWhite);
      return;
    }
    case 9: {
      // Each legend item in its line's colour: BR yellow, AR white.
      TitleRow t(c, dc, 10);
      t.Value("BR:", ws->brarBr[bar], kYellow);
      t.Value("AR:", ws->brarAr[bar], kWhite);
      return;
    }
    case 10: {
      TitleRow t(c, dc, 10);
      t.Value("PSY:", ws->psy[bar], kWhite);
      return;
    }
    case 11:
    case 12: {
      const bool x = c->lowerIndicator == 11;
      TitleRow t(c, dc, 5);
      t.Value(x ? "DDX:" : "DDY:", x ? ws->ddx[bar] : ws->ddy[bar], kWhite);
      t.Value(x ? "DDX1:" : "DDY1:", x ? ws->ddx1[bar] : ws->ddy1[bar], kYellow);
      t.Value(x ? "DDX2:" : "DDY2:", x ? ws->ddx2[bar] : ws->ddy2[bar], kMagenta);
      t.Value(x ? "DDX3:" : "DDY3:", x ? ws->ddx3[bar] : ws->ddy3[bar], kGreen);
      return;
    }
    case 13: {
      TitleRow t(c, dc, 5);
      t.Value("DDZ:", ws->ddz[bar], kWhite);
      t.Value("DDZ1:", ws->ddz1[bar], kYellow);
      return;
    }
    case 14:
    case 15: {
      const bool retail = c->lowerIndicator == 14;
      TitleRow t(c, dc, 5);
      t.Value(retail ? "散户持仓:" : "主力持仓:", retail ? ws->retailHoldings[bar] : ws->mainHoldings[bar], kWhite);
      t.Value("当日增减度:", retail ? ws->retailChange[bar] : ws->mainChange[bar], kYellow);
      return;
    }
    case 16: {
      TitleRow t(c, dc, 5);
      char value[64], text[80];
      FormatKLineLargeNumber(static_cast<double>(ws->bbd[bar]), true, value, sizeof value);
      std::snprintf(text, sizeof text, "%s元", value);
      t.Item("BBD:", text, kMagenta);
      return;
    }
    case 17: {
      TitleRow t(c, dc, 5);
      char value[64];
      FormatKLineLargeNumber(ws->amountPerTrade[bar], false, value, sizeof value);
      t.Item("每笔均额:", value, kRed);
      FormatKLineLargeNumber(ws->volumePerTrade[bar], false, value, sizeof value);
      t.Item("每笔均量:", value, kYellow);
      return;
    }
    default:
      return;
  }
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
