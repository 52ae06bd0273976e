// What the K-line painters share: the chart's colours, text and line
// helpers, the value formats of the titles and scales, and the row of title
// items. Internal to the painters (kline_painter.cpp, kline_indicator_pane.cpp,
// kline_data_tip.cpp); nothing here is called from outside them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "charts/kline_chart.h"
#include "foundation/draw_helpers.h"
#include "foundation/number_formats.h"
#include "marketdata/day_bar.h"
#include "marketdata/indicator_workspace.h"
#include "platform/gdi/win_gdi.h"

namespace kline_paint {
inline constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kMagenta = 0xFF00FF, kRed = 0xFF0000, kGreen = 0x00FF00,
                   kCyan = 0x00FFFF, kLabelBlue = 0x00AAFF, kGrey = 0x676767, kJColor = 0xEA00FF;

inline int W(const KLineChart* c) { return c->rect.right - c->rect.left; }
inline int H(const KLineChart* c) { return c->rect.bottom - c->rect.top; }

inline bool HasBarsToPaint(const KLineChart* c) { return c->bars && KLineBarCount(c) > 0; }

inline void Text(HDC dc, int l, int t, int r, int b, const char* text, uint32_t color, int align) {
  const RECT rc{l, t, r, b};
  DrawTextUtf8InRect(dc, &rc, text, color, align);
}

inline void Line(HDC dc, const ChartPoint* points, int n, uint32_t color) {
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
inline void SolidLines(HDC dc, int count, uint32_t color, Segment segment) {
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

inline const RECT* Rects(const ChartRect* r) { return reinterpret_cast<const RECT*>(r); }

inline void Price(const KLineChart* c, double v, char* out, int size) {
  if (v == 0) {
    std::snprintf(out, static_cast<size_t>(size), "-");
  } else {
    std::snprintf(out, static_cast<size_t>(size), c->bars && c->bars->key.decimals == 2 ? "%.2f" : "%.3f", v);
  }
}

inline void Fixed(double v, const char* format, char* out, int size) {
  if (v == 0) {
    std::snprintf(out, static_cast<size_t>(size), "-");
  } else {
    std::snprintf(out, static_cast<size_t>(size), format, v);
    DropSignOfZero(out);
  }
}

// A scale label right-aligned in x 0..72 around y (tall: 20 pixels high).
inline void ScaleLabel(HDC dc, int y, const char* text, bool tall = false) {
  Text(dc, 0, y - 9, 72, y + (tall ? 11 : 9), text, kLabelBlue, 2);
}

inline void ScaleLabels(const KLineChart* c, HDC dc, const float scale[3], const char* format, int tallMask = 0) {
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

inline uint32_t SignColour(double v) { return v > 0 ? kRed : v < 0 ? kGreen : kWhite; }

inline bool BarOk(const KLineChart* c, int bar) { return bar >= 0 && bar < kIndicatorBarRoom && c->workspace; }

}  // namespace kline_paint
