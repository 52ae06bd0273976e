// The lower indicator pane of the K-line chart and its title: MACD, KDJ and
// the other lower indicators, each drawn from the coordinates
// CalcKLineIndicators left in the record and titled from the workspace.
#include "charts/kline_painter.h"

#include <algorithm>
#include <cstdio>

#include "charts/kline_chart.h"
#include "charts/kline_paint_common.h"
#include "foundation/draw_helpers.h"
#include "marketdata/indicator_workspace.h"

using namespace kline_paint;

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
