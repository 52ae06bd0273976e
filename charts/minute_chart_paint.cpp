#include "charts/minute_chart_paint.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/draw_helpers.h"
#include "foundation/fit_count_text.h"
#include "foundation/number_formats.h"
#include "foundation/smaller_font.h"
#include "marketdata/minute_decoders.h"
#include "marketdata/minute_indicators.h"
#include "marketdata/quote_engine.h"

namespace {

constexpr int kSolid = 0;
constexpr int kDotted = 1;
constexpr int kLeft = 0, kCentre = 1, kRight = 2;

int Width(const MinuteChart* c) { return c->Bounds.right - c->Bounds.left; }
int PriceBottom(const MinuteChart* c) { return c->PriceTop + 2 + c->PriceHeight; }
int VolumeBottom(const MinuteChart* c) { return c->VolumeTop + 2 + c->VolumeHeight; }
int SubBottom(const MinuteChart* c) { return c->SubTop + 2 + c->SubHeight; }
int LowestBottom(const MinuteChart* c) {
  switch (c->LayoutMode) {
    case kMinuteLayoutPriceDark:
    case kMinuteLayoutPriceLight: return PriceBottom(c);
    case kMinuteLayoutFull: return SubBottom(c);
    default: return VolumeBottom(c);
  }
}

void Text(HDC dc, int l, int t, int r, int b, const char* s, uint32_t color, int align) {
  RECT rc{l, t, r, b};
  DrawTextUtf8InRect(dc, &rc, s, color, align);
}

void Utf16ToUtf8(const char16_t* in, char* out, int outSize) {
  int o = 0;
  for (; *in && o + 4 < outSize; ++in) {
    unsigned u = *in;
    if (u < 0x80) {
      out[o++] = static_cast<char>(u);
    } else if (u < 0x800) {
      out[o++] = static_cast<char>(0xC0 | (u >> 6));
      out[o++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out[o++] = static_cast<char>(0xE0 | (u >> 12));
      out[o++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out[o++] = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  out[o] = 0;
}

void CountText(int64_t v, char* out, int outSize) {
  char16_t wide[64];
  FormatCount(v, wide, 64);
  Utf16ToUtf8(wide, out, outSize);
}

// The count text of v at most room pixels wide in the DC's font, shortened
// by the shared rule (fewer decimals, then 亿) when the usual text is wider.
void FittedCountText(HDC dc, int64_t v, int room, char* out, int outSize) {
  char16_t wide[64];
  FitCountText(dc, v, room, wide, 64);
  Utf16ToUtf8(wide, out, outSize);
}

// Colour of v against p, dark or light palette.
uint32_t MoveColor(double v, double p, bool light) {
  if (v > p) return 0xFF0000;
  if (v < p) return light ? 0x229100 : 0x00C800;
  return light ? 0x333333 : 0xFFFFFF;
}

// The vertical time grid of modes 0, 2 and 4; returns m0 and m1.
void DrawTimeGrid(MinuteChart* c, HDC dc, uint32_t g, int* m0, int* m1) {
  const int x0 = 70, W = Width(c), P = W - 128;
  const bool full = c->LayoutMode == kMinuteLayoutFull;
  const TradingHoursEntry* h = c->Hours;
  int c1 = 0, c2 = 0, c3 = 0, n = 0;
  if (h) {
    int close1 = h->firstClose < h->firstOpen ? h->firstClose + 2400 : h->firstClose;
    c1 = ChartMinutesBetween(h->firstOpen, close1) + 1;
    c2 = ChartMinutesBetween(h->secondOpen, h->secondClose) + 1;
    int len3 = ChartMinutesBetween(h->thirdOpen, h->thirdClose);
    c3 = len3 > 0 ? len3 + 1 : 0;
    n = c1 + c2 + c3;
  }
  if (!c->Data || !h || n <= 0 || c1 <= 0 || c2 <= 0) {
    if (full) DrawLine(dc, x0 - 1 + P / 2, c->SubTop, x0 - 1 + P / 2, SubBottom(c), g, kSolid);
    for (int k = 1; k <= 7; ++k) {
      int x = x0 + P * k / 8;
      int style = k == 4 ? kSolid : kDotted;
      DrawLine(dc, x, c->PriceTop, x, PriceBottom(c), g, style);
      DrawLine(dc, x, c->VolumeTop, x, VolumeBottom(c), g, style);
    }
    return;
  }
  const double unit = (W - 130) * 1.0 / n;
  const int w1 = TruncPixel(unit * c1), w2 = TruncPixel(unit * c2);
  const int w3 = c3 > 0 ? TruncPixel(unit * c3) : 0;
  const int filled = n < c->PointCount ? n : c->PointCount;
  std::vector<float> xs(filled > 0 ? filled : 0);
  for (int v = 0; v < filled; ++v) {
    if (v < c1)
      xs[v] = c1 > 1 ? static_cast<float>(w1) * v / (c1 - 1) + 71 : 71.0f;
    else if (v < c1 + c2)
      xs[v] = w1 + 71 + static_cast<float>(w2) * (v - c1 + 1) / c2;
    else
      xs[v] = w1 + 71 + w2 + static_cast<float>(w3) * (v - c1 - c2 + 1) / c3;
  }
  int openMin = h->firstOpen % 100;
  int s0 = openMin < 30 ? 30 - openMin : 60 - openMin;
  for (int v = s0; v < n - 3 && v < filled; v += 30) {
    int x = TruncPixel(xs[v]);
    bool session = v == c1 - 1 || (c3 > 0 && v == c1 + c2 - 2);
    if (session) {
      DrawLineStyled(dc, x, c->PriceTop, x, PriceBottom(c), g, kSolid, 2);
      DrawLineStyled(dc, x, c->VolumeTop, x, VolumeBottom(c), g, kSolid, 2);
      if (full) DrawLineStyled(dc, x, c->SubTop, x, SubBottom(c), g, kSolid, 2);
      if (v == c1 - 1) *m0 = x; else *m1 = x;
    } else {
      DrawLine(dc, x, c->PriceTop, x, PriceBottom(c), g, kDotted);
      DrawLine(dc, x, c->VolumeTop, x, VolumeBottom(c), g, kDotted);
    }
  }
}

void Polyline(HDC dc, const ChartPoint* pts, int count, uint32_t color) {
  if (!pts || count <= 0) return;
  static_assert(sizeof(ChartPoint) == sizeof(POINT));
  DrawPolylineSkipLeading(dc, reinterpret_cast<const POINT*>(pts), count, color);
}

// The height of a line of the DC's font (20 when it cannot be read).
int LineHeight(HDC dc) {
  TEXTMETRICW tm{};
  return GetTextMetricsW(dc, &tm) && tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : 20;
}

// Every how many grid lines a label stands when the lines are step pixels
// apart: 1 while a line of text fits between them; in a low chart (the
// board's small charts) the fewest that keep labels a line apart, taken
// among the divisors of gaps that keep the middle line (the previous
// close) when middle is set.
int LabelStride(int gaps, double step, int lineHeight, bool middle) {
  if (gaps <= 1 || step >= lineHeight) return 1;
  for (int d = 2; d < gaps; ++d) {
    if (gaps % d != 0 || d * step < lineHeight) continue;
    if (middle && (gaps % 2 != 0 || (gaps / 2) % d != 0)) continue;
    return d;
  }
  return gaps;
}

void PercentText(float q, bool dropSign, char* out, int outSize) {
  std::snprintf(out, outSize, "%.2f%%", q);
  DropSignOfZero(out);
  if (dropSign && out[0] == '-') std::memmove(out, out + 1, std::strlen(out));
}

}  // namespace

void DrawMinuteStockTitle(MinuteChart* c, HDC dc) {
  if (!c->Data) return;
  char text[64];
  std::snprintf(text, sizeof text, "%s(%s)", c->Data->key.name, c->Data->key.code);
  // 4 pixels clear of the left labels (right-aligned to x 70) and of the
  // right ones (from the right edge less 56); a narrow chart (the board's
  // 256-pixel index chart) takes a smaller font of the face.
  const int left = 74, room = c->Bounds.right - 56 - 4 - left;
  HGDIOBJ before = nullptr;
  HFONT smaller = SelectFittingSmallerFont(dc, 9, [&] { return MeasureTextWidth(dc, text, 0) <= room; }, &before);
  const int w = MeasureTextWidth(dc, text, 0);
  Text(dc, left, 0, left + w, 15, text, 0xFFFF00, kLeft);
  if (smaller) {
    SelectObject(dc, before);
    DeleteObject(smaller);
  }
}

void DrawMineMarks(MinuteChart* c, HDC dc) {
  if (!c->MineList) return;
  int n = c->MineMarkCount < kMineMarkRoom ? c->MineMarkCount : kMineMarkRoom;
  for (int i = 0; i < n; ++i) {
    const ChartPoint& p = c->MineMarks[i];
    Text(dc, p.x, p.y, p.x + 10, p.y + 10, "*", 0xF0FF00, kCentre);
  }
}

void DrawMinuteTimeAxis(MinuteChart* c, HDC dc, int m0, int m1, uint32_t color) {
  const TradingHoursEntry* h = c->Hours;
  if (!h) return;
  const int W = Width(c), P = W - 128;
  const int y = c->LayoutMode == kMinuteLayoutPriceLight ? PriceBottom(c) : LowestBottom(c);
  // The labels: the opening at the left, the session ends centred on their
  // grid lines, the close at the right.
  struct Label {
    char text[16];
    int at;     // left edge, centre or right edge by align
    int align;  // kLeft, kCentre, kRight
  };
  Label labels[4];
  int count = 0;
  auto add = [&](int v, int at, int align) {
    std::snprintf(labels[count].text, sizeof labels[count].text, "%02d:%02d", (v / 100) % 100, v % 100);
    labels[count].at = at;
    labels[count].align = align;
    ++count;
  };
  add(h->firstOpen, 70, kLeft);
  add(h->firstClose, m0, kCentre);
  if (h->thirdClose != 0) {
    add(h->secondClose, m1, kCentre);
    add(h->thirdClose, 70 + P, kRight);
  } else {
    add(h->secondClose, 70 + P, kRight);
  }
  // In a narrow chart (the tactical board's index chart) the labels would
  // run together: they take the largest smaller font of the face in which
  // each stands 4 pixels clear of the next; where none does, the session
  // ends are left out.
  auto left = [&](const Label& l, int width) {
    return l.align == kLeft ? l.at : l.align == kRight ? l.at - width : l.at - width / 2;
  };
  auto apart = [&](bool withMiddle) {
    int previousRight = INT_MIN / 2;
    for (int i = 0; i < count; ++i) {
      if (!withMiddle && i != 0 && i != count - 1) continue;
      const int width = MeasureTextWidth(dc, labels[i].text, 0);
      const int x = left(labels[i], width);
      if (x < previousRight + 4) return false;
      previousRight = x + width;
    }
    return true;
  };
  HGDIOBJ previous = nullptr;
  HFONT smaller = SelectFittingSmallerFont(dc, 8, [&] { return apart(true); }, &previous);
  const bool withMiddle = apart(true);
  for (int i = 0; i < count; ++i) {
    const Label& l = labels[i];
    if (!withMiddle && i != 0 && i != count - 1) continue;
    if (!withMiddle && i == count - 1 && !apart(false)) continue;
    if (l.align == kLeft)
      Text(dc, 70, y, 70 + P, y + 16, l.text, color, kLeft);
    else if (l.align == kRight)
      Text(dc, 70, y, 70 + P, y + 16, l.text, color, kRight);
    else
      Text(dc, l.at - 50, y, l.at + 50, y + 16, l.text, color, kCentre);
  }
  if (smaller) {
    SelectObject(dc, previous);
    DeleteObject(smaller);
  }
}

void DrawMinutePriceAxis(MinuteChart* c, HDC dc) {
  if (!c->Data) return;
  const double p = c->Data->previousClose;
  if (p == 0) return;
  const int mode = c->LayoutMode;
  const bool light = mode == kMinuteLayoutPriceLight || mode == kMinuteLayoutCompact;
  const char* pf = c->Data->key.decimals == 3 ? "%.3f" : "%.2f";
  const int rl = c->Bounds.right - 56, rr = c->Bounds.right;
  const int last = mode == kMinuteLayoutPriceLight ? 14 : c->PriceLineCount - 1;
  char t[32];
  // A price of five digits and three decimals (an index of market 3 at
  // 16846.154) is wider than the 70 pixels left of the price area: the left
  // labels then take the largest smaller font of the face in which the
  // widest of them fits there.
  auto leftFits = [&] {
    for (int i = 0; i <= last && i < kMinutePriceRows; ++i) {
      std::snprintf(t, sizeof t, pf, c->PriceScale[i]);
      if (MeasureTextWidth(dc, t, 0) > 70) return false;
    }
    return true;
  };
  HGDIOBJ own = nullptr;
  HFONT leftFont = SelectFittingSmallerFont(dc, 8, leftFits, &own);
  if (leftFont) SelectObject(dc, own);
  auto row = [&](int idx, int top, int bottom, bool right, bool dropSign, bool lightColors) {
    float v = c->PriceScale[idx];
    std::snprintf(t, sizeof t, pf, v);
    if (leftFont) SelectObject(dc, leftFont);
    Text(dc, 0, top, 70, bottom, t, MoveColor(v, p, lightColors), kRight);
    if (leftFont) SelectObject(dc, own);
    if (!right) return;
    float q = c->PercentScale[idx];
    PercentText(q, dropSign, t, sizeof t);
    Text(dc, rl, top, rr, bottom, t, MoveColor(q, 0, lightColors), kLeft);
  };
  // Top row: light colours only in mode 3.
  row(0, c->PriceTop - 10, c->PriceTop + 16, mode != kMinuteLayoutPriceDark, false,
      mode == kMinuteLayoutPriceLight);
  if (mode == kMinuteLayoutPriceDark) {
    int y = c->PriceTop + c->PriceHeight / 2;
    row(7, y - 10, y + 10, false, true, false);
  } else if (mode == kMinuteLayoutPriceLight) {
    for (int k = 1; k <= 3; ++k) {
      int y = c->PriceTop + c->PriceHeight * k / 4;
      row(3 * k + 1, y - 10, y + 10, true, true, true);
    }
  } else {
    int lines = c->PriceLineCount;
    const int stride =
        lines > 2 ? LabelStride(lines - 1, static_cast<double>(c->PriceHeight) / (lines - 1), LineHeight(dc), true) : 1;
    for (int k = stride; k <= lines - 2 && k < kMinutePriceRows; k += stride) {
      int y = c->PriceTop + c->PriceHeight * k / (lines - 1);
      row(k, y - 10, y + 10, true, true, light);
    }
  }
  if (last >= 0 && last < kMinutePriceRows) {
    // The lowest row's place is the 10 pixels above the price area's bottom,
    // less than a line of text: its label stands on that bottom instead, the
    // baseline a pixel above it, so the volume area's border never cuts it.
    const int bottom = c->PriceTop + c->PriceHeight;
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm) && tm.tmHeight > 10)
      row(last, bottom - 1 - tm.tmAscent, bottom - 1 + tm.tmDescent, true, true, light);
    else
      row(last, bottom - 10, bottom, true, true, light);
  }
  if (leftFont) DeleteObject(leftFont);
}

void DrawMinuteSubChart(MinuteChart* c, HDC dc, int kind) {
  if (!c->Data || kind < kMinuteSubVolume || kind > kMinuteSubPsy) return;
  if (kind == kMinuteSubDdx && !c->Workspace) return;
  const int n = MinuteChartPointCount(c), f = MinuteChartFlowCount(c);
  const int W = Width(c);
  const bool volume = kind == kMinuteSubVolume;
  const int T = volume ? c->VolumeTop : c->SubTop, H = volume ? c->VolumeHeight : c->SubHeight;
  const int rl = c->Bounds.right - 56, rr = c->Bounds.right;
  char t[48];
  auto label = [&](int top, int bottom, bool right) {
    Text(dc, 0, top, 70, bottom, t, 0x00AAFF, kRight);
    if (right) Text(dc, rl, top, rr, bottom, t, 0x00AAFF, kLeft);
  };
  // A count shown on both sides fits the narrower right cell (9468.28万 lost
  // its first digit on the left and its 万 on the right).
  const int countRoom = rr - rl;
  auto bars = [&](const ChartPoint* pts, int count, int toY, uint32_t color) {
    for (int i = 0; i < count && i < c->SlotCapacity && pts; ++i)
      DrawLine(dc, pts[i].x, pts[i].y, pts[i].x, toY, color, kSolid);
  };
  // Three rows (top, middle, bottom) of count labels, "-" for 0.
  auto countRows = [&](const int64_t* scale, int restUp, int high) {
    const int tops[3] = {T - 10, T + H / 2 - restUp, T + H - restUp};
    for (int i = 0; i < 3; ++i) {
      FittedCountText(dc, scale[i], countRoom, t, sizeof t);
      label(tops[i], tops[i] + high, true);
    }
  };
  // Three rows of float labels; "-" for exactly 0 unless zeroShown.
  auto floatRows = [&](const float* scale, const char* fmt, int firstHigh, bool right, bool zeroShown, int up) {
    const int tops[3] = {T - up, T + H / 2 - up, T + H - up};
    const int highs[3] = {firstHigh, 2 * up, 2 * up};
    for (int i = 0; i < 3; ++i) {
      if (scale[i] == 0 && !zeroShown) std::snprintf(t, sizeof t, "-");
      else std::snprintf(t, sizeof t, fmt, scale[i]);
      DropSignOfZero(t);
      label(tops[i], tops[i] + highs[i], right);
    }
  };
  switch (kind) {
    case kMinuteSubVolume: {
      bars(c->VolumeBars, n, VolumeBottom(c), c->VolumeColor);
      const int lines = c->VolumeLineCount;
      FittedCountText(dc, c->VolumeScale[0], countRoom, t, sizeof t);
      label(T - 8, T + 8, true);
      if (lines > 1) {
        const int step = (H + 2) / (lines - 1);
        const int stride = LabelStride(lines - 1, step, LineHeight(dc), false);
        for (int k = stride; k <= lines - 2 && k < kMinuteScaleRows; k += stride) {
          FittedCountText(dc, c->VolumeScale[k], countRoom, t, sizeof t);
          label(T - 8 + k * step, T + 8 + k * step, true);
        }
      }
      break;
    }
    case kMinuteSubOrderTotals:
      bars(c->OrderDiffUpBars, c->OrderDiffUpCount, c->OrderDiffZeroY, 0xFF0000);
      bars(c->OrderDiffDownBars, c->OrderDiffDownCount, c->OrderDiffZeroY, 0x22FF22);
      Polyline(dc, c->BidTotalLine, n, 0xFFFFFF);
      Polyline(dc, c->AskTotalLine, n, 0xFFFF00);
      countRows(c->OrderScale, 8, 16);
      break;
    case kMinuteSubDdx:
      if (c->DdxZeroY > 0) DrawLine(dc, 70, c->DdxZeroY, W - 58, c->DdxZeroY, 0x676767, kDotted);
      for (int i = 0; i < c->DdxUpCount && i < c->SlotCapacity && c->DdxUpBars; ++i) {
        RECT r{c->DdxUpBars[i].left, c->DdxUpBars[i].top, c->DdxUpBars[i].right, c->DdxUpBars[i].bottom};
        FillRectColor(dc, &r, 0xFF0000);
      }
      for (int i = 0; i < c->DdxDownCount && i < c->SlotCapacity && c->DdxDownBars; ++i) {
        RECT r{c->DdxDownBars[i].left, c->DdxDownBars[i].top, c->DdxDownBars[i].right, c->DdxDownBars[i].bottom};
        FillRectColor(dc, &r, 0x00FFFF);
      }
      Polyline(dc, c->DdxLine, f, 0xFFFF00);
      floatRows(c->DdxScale, "%.2f", 20, true, true, 10);
      break;
    case kMinuteSubFundFlow: {
      const uint32_t colors[4] = {0x00FF00, 0xFFFF00, 0xFF0000, 0xFFFFFF};
      for (int i = 0; i < 4; ++i) Polyline(dc, c->FlowLines[i], f, colors[i]);
      countRows(c->FlowScale, 10, 20);
      break;
    }
    case kMinuteSubBbd:
      Polyline(dc, c->BbdLine, f, 0xFFFFFF);
      countRows(c->BbdScale, 10, 20);
      break;
    case kMinuteSubOpenInterest:
      Polyline(dc, c->InterestLine, n, 0xFFFFFF);
      countRows(c->InterestScale, 10, 20);
      break;
    case kMinuteSubMacd:
      DrawLine(dc, 70, c->MacdZeroY, W - 58, c->MacdZeroY, 0x676767, kDotted);
      bars(c->MacdUpBars, c->MacdUpCount, c->MacdZeroY, 0xFF0000);
      bars(c->MacdDownBars, c->MacdDownCount, c->MacdZeroY, 0x00FF00);
      Polyline(dc, c->DifLine, n, 0xFFFFFF);
      Polyline(dc, c->DeaLine, n, 0xFFFF00);
      floatRows(c->MacdScale, "%.2f", 16, false, false, 8);
      break;
    case kMinuteSubKdj: {
      const uint32_t colors[3] = {0xFFFFFF, 0xFFFF00, 0xEA00FF};
      for (int i = 0; i < 3; ++i) Polyline(dc, c->KdjLines[i], n, colors[i]);
      const char* texts[3] = {"100", "50", "0"};
      const int tops[3] = {T - 8, T + H / 2 - 8, T + H - 8};
      for (int i = 0; i < 3; ++i) {
        std::snprintf(t, sizeof t, "%s", texts[i]);
        label(tops[i], tops[i] + (i == 0 ? 24 : 16), false);
      }
      break;
    }
    case kMinuteSubRsi: {
      const uint32_t colors[3] = {0xFFFFFF, 0xFFFF00, 0xFF00FF};
      const bool skipFirst = c->Workspace && c->Workspace->rsi1[0] == 0;
      for (int i = 0; i < 3; ++i) {
        if (!c->RsiLines[i]) continue;
        if (skipFirst) Polyline(dc, c->RsiLines[i] + 1, n - 1, colors[i]);
        else Polyline(dc, c->RsiLines[i], n, colors[i]);
      }
      floatRows(c->RsiScale, "%.3f", 16, false, false, 8);
      break;
    }
    case kMinuteSubWr:
      Polyline(dc, c->WrLines[0], n, 0xFFFFFF);
      Polyline(dc, c->WrLines[1], n, 0xFFFF00);
      floatRows(c->WrScale, "%.3f", 16, false, false, 8);
      break;
    case kMinuteSubBias: {
      const uint32_t colors[3] = {0xFFFFFF, 0xFFFF00, 0xFF00FF};
      for (int i = 0; i < 3; ++i) Polyline(dc, c->BiasLines[i], n, colors[i]);
      floatRows(c->BiasScale, "%.2f", 16, false, false, 8);
      break;
    }
    case kMinuteSubPsy:
      Polyline(dc, c->PsyLine, n, 0xFFFFFF);
      floatRows(c->PsyScale, "%.2f", 20, false, false, 8);
      break;
  }
}

static void DrawMinuteChartBody(MinuteChart* c, HDC dc);

void DrawMinuteChart(MinuteChart* c, HDC dc) {
  LayoutMinuteChart(c);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ previousFont = nullptr;
  if (c->Font) SelectGdiObjectSave(dc, c->Font, &previousFont);
  DrawMinuteChartBody(c, dc);
  if (previousFont) SelectGdiObject(dc, previousFont);
}

static void DrawMinuteChartBody(MinuteChart* c, HDC dc) {
  RECT all{c->Bounds.left, c->Bounds.top, c->Bounds.right, c->Bounds.bottom};
  FillRectColor(dc, &all, c->BackColor);
  const int mode = c->LayoutMode;
  const uint32_t g = mode == kMinuteLayoutPriceDark ? 0x595959 : mode == kMinuteLayoutPriceLight ? 0xA4A4A4 : c->GridColor;
  const int x0 = 70, W = Width(c), P = W - 128, xR = W - 58;
  const int low = LowestBottom(c);
  DrawLine(dc, x0, c->PriceTop, xR, c->PriceTop, g, kSolid);
  DrawLine(dc, x0, low, xR, low, g, kSolid);
  DrawLine(dc, x0, c->PriceTop, x0, low, g, kSolid);
  DrawLine(dc, x0 + P - 1, c->PriceTop, x0 + P - 1, low, g, kSolid);
  int m0 = x0 - 1 + P / 2, m1 = 0;
  if (mode == kMinuteLayoutPriceDark) {
    int y = c->PriceTop + (c->PriceHeight + 2) / 2;
    DrawLine(dc, x0, y, xR, y, g, kSolid);
  } else if (mode == kMinuteLayoutPriceLight) {
    for (int k = 1; k <= 3; ++k) {
      int y = c->PriceTop + (c->PriceHeight + 2) * k / 4;
      DrawLine(dc, x0, y, xR, y, 0xA4A4A4, kDotted);
    }
    for (int k = 1; k <= 3; ++k) {
      int x = x0 + P * k / 4;
      DrawLine(dc, x, c->PriceTop, x, PriceBottom(c), 0xA4A4A4, kDotted);
    }
  } else {
    const int lines = c->PriceLineCount;
    for (int k = 1; k <= lines - 2; ++k) {
      int y = c->PriceTop + (c->PriceHeight + 2) * k / (lines - 1);
      DrawLineStyled(dc, x0, y, xR, y, g, kSolid, k == lines / 2 ? 2 : 1);
    }
    const int vlines = c->VolumeLineCount;
    for (int k = 1; k <= vlines - 2; ++k) {
      int y = c->VolumeTop + (c->VolumeHeight + 2) * k / (vlines - 1);
      DrawLine(dc, x0, y, xR, y, g, kSolid);
    }
    if (mode == kMinuteLayoutFull) {
      DrawLine(dc, x0, c->SubTop, xR, c->SubTop, g, kSolid);
      DrawLine(dc, x0, c->SubTop + 1 + c->SubHeight / 2, x0 + P, c->SubTop + 1 + c->SubHeight / 2, 0xAA0000, kDotted);
      DrawLine(dc, x0, SubBottom(c), x0 + P, SubBottom(c), g, kSolid);
    }
    DrawLine(dc, x0, PriceBottom(c), xR, PriceBottom(c), g, kSolid);
    DrawTimeGrid(c, dc, g, &m0, &m1);
    DrawLine(dc, x0, c->VolumeTop, xR, c->VolumeTop, g, kSolid);
    DrawLine(dc, x0, c->VolumeTop + 1 + c->VolumeHeight / 2, x0 + P, c->VolumeTop + 1 + c->VolumeHeight / 2, g, kDotted);
    DrawLine(dc, x0, VolumeBottom(c), x0 + P, VolumeBottom(c), g, kSolid);
  }
  if (!c->Data) return;
  const int n = MinuteChartPointCount(c);
  if (mode == kMinuteLayoutPriceDark) {
    Polyline(dc, c->PriceLine, n, 0x60C8FF);
  } else if (mode == kMinuteLayoutPriceLight) {
    Polyline(dc, c->PriceLine, n, 0xF93838);
    if (n > 0 && c->AverageLine && c->AverageLine[0].y > 0) Polyline(dc, c->AverageLine, n, 0x56C6FB);
  } else {
    const int my = c->PriceTop + 1 + c->PriceHeight / 2;
    for (int i = 0; i < c->UpBarCount && i < c->SlotCapacity && c->UpBars; ++i)
      DrawLine(dc, c->UpBars[i].x, c->UpBars[i].y, c->UpBars[i].x, my, c->UpColor, kSolid);
    for (int i = 0; i < c->DownBarCount && i < c->SlotCapacity && c->DownBars; ++i)
      DrawLine(dc, c->DownBars[i].x, c->DownBars[i].y, c->DownBars[i].x, my, c->DownColor, kSolid);
    Polyline(dc, c->PriceLine, n, c->PriceColor);
    if (n > 0 && c->AverageLine && c->AverageLine[0].y > 0) Polyline(dc, c->AverageLine, n, c->AverageColor);
  }
  DrawMineMarks(c, dc);
  if (mode == kMinuteLayoutPriceVolume || mode == kMinuteLayoutCompact) {
    DrawMinuteSubChart(c, dc, c->SubChart);
  } else if (mode == kMinuteLayoutFull) {
    DrawMinuteSubChart(c, dc, kMinuteSubVolume);
    DrawMinuteSubChart(c, dc, c->SubChart);
  }
  DrawMinutePriceAxis(c, dc);
  if (mode == kMinuteLayoutPriceVolume || mode == kMinuteLayoutPriceDark || mode == kMinuteLayoutFull)
    DrawMinuteStockTitle(c, dc);
  if (mode == kMinuteLayoutPriceLight)
    DrawMinuteTimeAxis(c, dc, m0, m1, 0xA4A4A4);
  else if (mode != kMinuteLayoutPriceDark)
    DrawMinuteTimeAxis(c, dc, m0, m1, 0x00AAFF);
}

void DrawMinuteCursorLines(MinuteChart* c, HDC dc) {
  const int x = TruncPixel(c->PointX[c->Cursor]);
  DrawLineRop(dc, x, c->PriceTop, x, PriceBottom(c), 0xFFFFFF, kSolid, 1, R2_NOT);
  DrawLineRop(dc, x, c->VolumeTop, x, VolumeBottom(c), 0xFFFFFF, kSolid, 1, R2_NOT);
  DrawLineRop(dc, x, c->SubTop, x, SubBottom(c), 0xFFFFFF, kSolid, 1, R2_NOT);
  const int y = c->CursorY;
  if ((y > c->PriceTop && y < PriceBottom(c)) || (y > c->VolumeTop && y < VolumeBottom(c)))
    DrawLineRop(dc, 70, y, c->Bounds.right - 58, y, 0xFFFFFF, kSolid, 1, R2_NOT);
}

void DrawMinuteCursor(MinuteChart* c, HDC dc) {
  if (!c->CrossHair || !c->Data || !c->PointX) return;
  if (c->Cursor < 0 || c->Cursor >= MinuteChartPointCount(c)) return;
  DrawMinuteCursorLines(c, dc);
}

void FormatMinuteSlotTime(const MinuteChart* c, int s, char* out, int outSize) {
  int base, offset;
  if (const TradingHoursEntry* h = c->Hours) {
    int close1 = h->firstClose < h->firstOpen ? h->firstClose + 2400 : h->firstClose;
    int len1 = ChartMinutesBetween(h->firstOpen, close1);
    int len2 = ChartMinutesBetween(h->secondOpen, h->secondClose);
    if (s <= len1) { base = h->firstOpen; offset = s; }
    else if (s <= len1 + 1 + len2) { base = h->secondOpen; offset = s - len1 - 1; }
    else { base = h->thirdOpen; offset = s - len1 - len2 - 2; }
  } else {
    bool k9 = c->Data && c->Data->key.kind == 9;
    int len1 = k9 ? 135 : 120;
    if (s <= len1) { base = k9 ? 915 : 930; offset = s; }
    else { base = 1300; offset = s - len1 - 1; }
  }
  int hour = offset / 60 + base / 100, minute = offset % 60 + base % 100;
  if (minute > 59) { hour += 1; minute -= 60; }
  if (hour >= 24) hour -= 24;
  std::snprintf(out, outSize, "%02d:%02d", hour, minute);
}

const int kMinuteTipValueRows[kMinuteTipValues][2] = {{20, 40},   {60, 80},   {100, 116}, {136, 156},
                                                       {176, 196}, {216, 236}, {256, 276}};

bool FormatMinuteTipValues(const MinuteChart* c, MinuteTipValue out[kMinuteTipValues]) {
  if (!c->CrossHair || !c->Data) return false;
  const int s = c->Cursor;
  if (s < 0 || s >= MinuteChartPointCount(c)) return false;
  const MinutePoint& pt = c->Data->points[s];
  const double p = c->Data->previousClose, v = pt.price;
  const char* pf = c->Data->key.decimals == 2 ? "%.2f" : "%.3f";
  const uint32_t move = MoveColor(v, p, false);
  MinuteTipValue* t = out;
  FormatMinuteSlotTime(c, s, t[0].text, sizeof t[0].text);
  t[0].color = 0xFFFFFF;
  if (v == 0) std::snprintf(t[1].text, sizeof t[1].text, "-"); else std::snprintf(t[1].text, sizeof t[1].text, pf, v);
  t[1].color = move;
  if (pt.average == 0) std::snprintf(t[2].text, sizeof t[2].text, "-");
  else std::snprintf(t[2].text, sizeof t[2].text, pf, pt.average);
  t[2].color = MoveColor(pt.average, p, false);
  const double d = v - p;
  if (d == 0) std::snprintf(t[3].text, sizeof t[3].text, "-"); else std::snprintf(t[3].text, sizeof t[3].text, pf, d);
  t[3].color = move;
  if (v == 0 || p == 0) std::snprintf(t[4].text, sizeof t[4].text, "-");
  else if (v == p) std::snprintf(t[4].text, sizeof t[4].text, "0.00%%");
  else std::snprintf(t[4].text, sizeof t[4].text, "%.2f%%", d * 100 / p);
  DropSignOfZero(t[4].text);
  t[4].color = move;
  CountText(pt.volume, t[5].text, sizeof t[5].text);
  t[5].color = 0xFFFF00;
  CountText(pt.amount, t[6].text, sizeof t[6].text);
  t[6].color = 0xFFFF00;
  return true;
}

void DrawMinuteDataTip(MinuteChart* c, HDC dc) {
  MinuteTipValue values[kMinuteTipValues];
  if (!FormatMinuteTipValues(c, values)) return;
  const int w = c->TipRect.right - c->TipRect.left, h = c->TipRect.bottom - c->TipRect.top;
  RECT all{0, 0, w, h};
  FillRectColor(dc, &all, 0x000000);
  DrawRectangle(dc, &all, 0xFF0000, kSolid);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ previousFont = nullptr;
  if (c->Font) SelectGdiObjectSave(dc, c->Font, &previousFont);
  struct Restore {
    HDC dc;
    HGDIOBJ font;
    ~Restore() { if (font) SelectGdiObject(dc, font); }
  } restore{dc, previousFont};
  // Each caption sits in the 20 pixels above its value's row.
  static const char* const kCaptions[kMinuteTipValues] = {"时间:", "现价:", "均价:", "涨跌:",
                                                          "幅度:", "成交量:", "成交额:"};
  int top = 0;
  for (int i = 0; i < kMinuteTipValues; ++i) {
    const int* row = kMinuteTipValueRows[i];
    Text(dc, 0, top, w - 2, row[0], kCaptions[i], 0xDDDDDD, kLeft);
    Text(dc, 0, row[0], w - 2, row[1], values[i].text, values[i].color, kRight);
    top = row[1];
  }
}

void DrawMinuteSubTitle(MinuteChart* c, HDC dc) {
  const int w = c->SubTitleRect.right - c->SubTitleRect.left;
  const int h = c->SubTitleRect.bottom - c->SubTitleRect.top;
  RECT all{0, 0, w, h};
  FillRectColor(dc, &all, 0x000000);
  if (!c->Data) return;
  const int n = MinuteChartPointCount(c);
  if (n <= 0) return;
  const int s = c->Cursor >= 0 && c->Cursor < n ? c->Cursor : n - 1;
  if (s >= kMinutePoints || s >= kMinuteIndicatorRoom) return;
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ previousFont = nullptr;
  if (c->Font) SelectGdiObjectSave(dc, c->Font, &previousFont);
  struct Restore {
    HDC dc;
    HGDIOBJ font;
    ~Restore() { if (font) SelectGdiObject(dc, font); }
  } restore{dc, previousFont};
  const int kind = c->SubChart;
  const MinuteIndicatorWorkspace* ws = c->Workspace;
  if (kind >= kMinuteSubDdx && kind <= kMinuteSubOpenInterest && !ws) return;
  const MinutePoint& pt = c->Data->points[s];
  char t[96], v[48];
  int x = 0;
  // Kinds 1-5: measured items in rows 0-16, 10 px apart, written once all
  // are known (a smaller font of the face when they pass the strip's end).
  // An amount's item keeps its label and value apart, for a shorter value
  // text when the items do not fit.
  struct Item {
    std::string text;
    uint32_t color;
    bool amount;
    int64_t value;
    std::string label;
  };
  std::vector<Item> items;
  auto item = [&](uint32_t color) { items.push_back({t, color, false, 0, {}}); };
  auto amountItem = [&](const char* label, int64_t value, uint32_t color) {
    CountText(value, v, sizeof v);
    items.push_back({std::string(label) + v, color, true, value, label});
  };
  // Kinds 6-11: label and value in (x, 1, W, 15).
  const int gap = kind == kMinuteSubMacd ? 5 : 10;
  auto indicator = [&](const char* label, double value, uint32_t color) {
    if (value == 0) std::snprintf(v, sizeof v, "-"); else std::snprintf(v, sizeof v, "%.3f", value);
    std::snprintf(t, sizeof t, "%s%s", label, v);
    Text(dc, x, 1, w, 15, t, color, kLeft);
    x += MeasureTextWidth(dc, t, 0) + gap;
  };
  switch (kind) {
    case kMinuteSubOrderTotals: {
      const int64_t bid = pt.bidVolume, ask = pt.askVolume, diff = bid - ask;
      const uint32_t diffColor = diff > 0 ? 0xFF0000 : diff < 0 ? 0x00FF00 : 0xFFFFFF;
      amountItem("委买:", bid, 0xFFFFFF);
      amountItem("委卖:", ask, 0xFFFF00);
      amountItem("委差:", diff, diffColor);
      if (bid > 0 && ask > 0) std::snprintf(t, sizeof t, "多空比:%.2f%%", static_cast<double>(bid) / ask);
      else std::snprintf(t, sizeof t, "多空比:-");
      item(diffColor);
      break;
    }
    case kMinuteSubDdx:
      std::snprintf(t, sizeof t, "DDX:%.3f", ws->ddx[s]);
      item(0xFFFFFF);
      std::snprintf(t, sizeof t, "DDX累积:%.3f", ws->ddxSum[s]);
      item(0xFFFF00);
      break;
    case kMinuteSubFundFlow: {
      if (s >= MinuteChartFlowCount(c)) break;
      const char* labels[4] = {"散户:", "中户:", "大户:", "超大:"};
      const uint32_t colors[4] = {0x00FF00, 0xFFFF00, 0xFF0000, 0xFFFFFF};
      for (int i = 0; i < 4; ++i) amountItem(labels[i], c->Data->flows[s].running[i], colors[i]);
      break;
    }
    case kMinuteSubBbd:
      amountItem("分时BBD:", ws->bbd[s], 0xFFFF00);
      break;
    case kMinuteSubOpenInterest:
      amountItem("持仓量:", pt.field8, 0xFFFFFF);
      break;
    default:
      break;
  }
  if (!items.empty()) {
    auto itemsWidth = [&] {
      int width = 0;
      for (const Item& i : items) width += MeasureTextWidth(dc, i.text.c_str(), 0) + 10;
      return width - 10;
    };
    // Too wide: first a font of the face up to 3 pixels smaller; then the
    // amounts give up what still passes the end in proportion to their
    // widths, shortened by the shared rule (fewer decimals, then 亿); then
    // smaller fonts down to the smallest readable one.
    const auto fits = [&] { return itemsWidth() <= w; };
    HGDIOBJ before = nullptr, unused = nullptr;
    HFONT smaller = SelectFittingSmallerFont(dc, std::max(SelectedFontHeight(dc) - 3, 9), fits, &before);
    const int excess = itemsWidth() - w;
    if (excess > 0) {
      int amounts = 0;
      for (const Item& i : items)
        if (i.amount) amounts += MeasureTextWidth(dc, i.text.c_str(), 0) - MeasureTextWidth(dc, i.label.c_str(), 0);
      for (Item& i : items) {
        if (!i.amount || amounts <= 0) continue;
        const int own = MeasureTextWidth(dc, i.text.c_str(), 0) - MeasureTextWidth(dc, i.label.c_str(), 0);
        FittedCountText(dc, i.value, own - (excess * own + amounts - 1) / amounts, v, sizeof v);
        i.text = i.label + v;
      }
    }
    HFONT smallest = SelectFittingSmallerFont(dc, 9, fits, &unused);
    if (!smaller) before = unused;
    for (const Item& i : items) {
      const int tw = MeasureTextWidth(dc, i.text.c_str(), 0);
      Text(dc, x, 0, x + tw, 16, i.text.c_str(), i.color, kLeft);
      x += tw + 10;
    }
    if (before) SelectObject(dc, before);
    if (smaller) DeleteObject(smaller);
    if (smallest) DeleteObject(smallest);
  }
  if (!ws || kind < kMinuteSubMacd || kind > kMinuteSubPsy) return;
  switch (kind) {
    case kMinuteSubMacd:
      indicator("DIF:", ws->macdDif[s], 0xFFFFFF);
      indicator("DEA:", ws->macdDea[s], 0xFFFF00);
      indicator("MACD:", ws->macdMacd[s], 0xFFFF00);
      break;
    case kMinuteSubKdj:
      indicator("K:", ws->kdjK[s], 0xFFFFFF);
      indicator("D:", ws->kdjD[s], 0xFFFF00);
      indicator("J:", ws->kdjJ[s], 0xEA00FF);
      break;
    case kMinuteSubRsi:
      indicator("RSI6:", ws->rsi1[s], 0xFFFFFF);
      indicator("RSI12:", ws->rsi2[s], 0xFFFF00);
      indicator("RSI24:", ws->rsi3[s], 0xFF00FF);
      break;
    case kMinuteSubWr:
      indicator("WR1:", ws->wr1[s], 0xFFFFFF);
      indicator("WR2:", ws->wr2[s], 0xFFFF00);
      break;
    case kMinuteSubBias:
      indicator("BIAS1:", ws->bias[0][s], 0xFFFFFF);
      indicator("BIAS2:", ws->bias[1][s], 0xFFFF00);
      indicator("BIAS3:", ws->bias[2][s], 0xFF00FF);
      break;
    case kMinuteSubPsy:
      indicator("PSY:", ws->psy[s], 0xFFFFFF);
      break;
  }
}
