// The drawing rules the shapes and blits share.
//
// One-pixel lines and rectangle fills are written straight into the picture
// so that the platform's pixel rules hold exactly (end points, exclusive
// edges, mix modes, styled pens); curves, wide pens and text go through a
// QPainter that lives for one call, clipped to the DC's region.
#include "platform/gdi/gdi_pixels.h"

#include "platform/kernel/debug_sink.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace gdi {
namespace {

COLORREF PenColor(HDC dc) {
  PenObject* pen = dc->s.pen;
  return pen->dcPen ? dc->s.dcPenColor : pen->color;
}

uint32_t Rop2(int rop, uint32_t d, uint32_t p) {
  uint32_t r;
  switch (rop) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(d | p); break;
    case R2_MASKNOTPEN: r = d & ~p; break;
    case R2_NOTCOPYPEN: r = ~p; break;
    case R2_MASKPENNOT: r = p & ~d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = d ^ p; break;
    case R2_NOTMASKPEN: r = ~(d & p); break;
    case R2_MASKPEN: r = d & p; break;
    case R2_NOTXORPEN: r = ~(d ^ p); break;
    case R2_NOP: r = d; break;
    case R2_MERGENOTPEN: r = d | ~p; break;
    case R2_MERGEPENNOT: r = p | ~d; break;
    case R2_MERGEPEN: r = d | p; break;
    case R2_WHITE: r = 0xFFFFFF; break;
    default: r = p; break;
  }
  return 0xFF000000u | (r & 0xFFFFFFu);
}

}  // namespace

uint32_t MonoMap(uint32_t p) {
  int lum = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
  return lum >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
}

bool DcIsMono(HDC dc) { return dc->memory && dc->s.bitmap && dc->s.bitmap->mono; }

namespace {

// Writes single pixels under the DC's clip and mix mode.
class PixelWriter {
 public:
  // The picture's rows are taken once (one detach), not for every pixel.
  explicit PixelWriter(HDC dc) : clip_(dc->Clip()) {
    simple_ = clip_.rectCount() <= 1;
    box_ = clip_.boundingRect();
    left_ = box_.left();
    top_ = box_.top();
    right_ = box_.right();
    bottom_ = box_.bottom();
    mono_ = DcIsMono(dc);
    rop_ = dc->s.rop2;
    bits_ = dc->image->bits();
    stride_ = dc->image->bytesPerLine();
  }
  void Put(int x, int y, uint32_t color) {
    if (x < left_ || x > right_ || y < top_ || y > bottom_) return;
    if (!simple_ && !InClip(x, y)) return;
    auto* line = reinterpret_cast<uint32_t*>(bits_ + static_cast<qsizetype>(y) * stride_);
    uint32_t v = rop_ == R2_COPYPEN ? 0xFF000000u | (color & 0xFFFFFFu) : Rop2(rop_, line[x], color);
    line[x] = mono_ ? MonoMap(v) : v;
  }
  // True when a solid segment from a to b can be written straight into the
  // rows: one clip rectangle that holds both ends (and so every pixel
  // between them), a colour picture and the copy mix.
  bool Direct(QPoint a, QPoint b) const {
    return simple_ && !mono_ && rop_ == R2_COPYPEN && Inside(a) && Inside(b);
  }
  uint32_t* RowAt(int y) const { return reinterpret_cast<uint32_t*>(bits_ + static_cast<qsizetype>(y) * stride_); }
  // A vertical run of pixels (x, y0) .. (x, y1), y0 <= y1, in a solid
  // colour under the mix mode, clipped rectangle by rectangle (the clip's
  // rectangles never overlap, so every pixel is written once, as Put would);
  // true when written here, false when the caller must put them one by one
  // (a monochrome picture).
  bool PutColumn(int x, int y0, int y1, uint32_t color) {
    if (mono_) return false;
    if (x < left_ || x > right_) return true;
    if (simple_) {
      Column(x, std::max(y0, top_), std::min(y1, bottom_), color);
      return true;
    }
    for (const QRect& r : clip_)
      if (x >= r.left() && x <= r.right()) Column(x, std::max(y0, r.top()), std::min(y1, r.bottom()), color);
    return true;
  }
  // The same for a horizontal run (x0, y) .. (x1, y), x0 <= x1.
  bool PutRow(int x0, int x1, int y, uint32_t color) {
    if (mono_) return false;
    if (y < top_ || y > bottom_) return true;
    if (simple_) {
      Row(std::max(x0, left_), std::min(x1, right_), y, color);
      return true;
    }
    for (const QRect& r : clip_)
      if (y >= r.top() && y <= r.bottom()) Row(std::max(x0, r.left()), std::min(x1, r.right()), y, color);
    return true;
  }

 private:
  void Column(int x, int y0, int y1, uint32_t color) {
    uchar* at = bits_ + static_cast<qsizetype>(y0) * stride_ + static_cast<qsizetype>(x) * 4;
    if (rop_ == R2_COPYPEN) {
      const uint32_t v = 0xFF000000u | (color & 0xFFFFFFu);
      for (int y = y0; y <= y1; ++y, at += stride_) *reinterpret_cast<uint32_t*>(at) = v;
      return;
    }
    for (int y = y0; y <= y1; ++y, at += stride_) {
      auto* p = reinterpret_cast<uint32_t*>(at);
      *p = Rop2(rop_, *p, color);
    }
  }
  void Row(int x0, int x1, int y, uint32_t color) {
    if (x0 > x1) return;
    auto* line = reinterpret_cast<uint32_t*>(bits_ + static_cast<qsizetype>(y) * stride_);
    if (rop_ == R2_COPYPEN) {
      std::fill(line + x0, line + x1 + 1, 0xFF000000u | (color & 0xFFFFFFu));
      return;
    }
    for (int x = x0; x <= x1; ++x) line[x] = Rop2(rop_, line[x], color);
  }

 private:
  // Lines run along one rectangle of a clip made of many (an update region
  // of thin strips): the rectangle of the last pixel is asked first.
  bool Inside(QPoint p) const { return p.x() >= left_ && p.x() <= right_ && p.y() >= top_ && p.y() <= bottom_; }
  bool InClip(int x, int y) {
    if (last_.contains(x, y)) return true;
    for (const QRect& r : clip_) {
      if (r.contains(x, y)) {
        last_ = r;
        return true;
      }
    }
    return false;
  }

  const QRegion& clip_;
  QRect box_;
  QRect last_;
  int left_ = 0, top_ = 0, right_ = -1, bottom_ = -1;
  int rop_ = R2_COPYPEN;
  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  bool simple_ = true;
  bool mono_ = false;
};

// The on/off pattern of a cosmetic styled pen, in pixels.
std::vector<int> PenPattern(int style) {
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    default: return {};
  }
}

struct StyleState {
  std::vector<int> pattern;
  size_t index = 0;
  int left = 0;
  bool On() const { return pattern.empty() || (index % 2) == 0; }
  void Step() {
    if (pattern.empty()) return;
    if (--left <= 0) {
      index = (index + 1) % pattern.size();
      left = pattern[index];
    }
  }
};

// A one-pixel line from a to b in picture coordinates, b itself not set,
// through the writer of the DC (one for all lines of a polyline).
void CosmeticLine(HDC dc, PixelWriter& writer, QPoint a, QPoint b, StyleState& style) {
  uint32_t color = ToPixel(PenColor(dc));
  uint32_t gap = ToPixel(dc->s.bkColor);
  bool fillGaps = dc->s.bkMode == OPAQUE && dc->s.pen->style != PS_ALTERNATE && !style.pattern.empty();
  int x = a.x(), y = a.y();
  // A solid vertical or horizontal line: one run of pixels.
  if (style.pattern.empty() && (x == b.x()) != (y == b.y())) {
    bool done;
    if (x == b.x()) {
      done = y < b.y() ? writer.PutColumn(x, y, b.y() - 1, color) : writer.PutColumn(x, b.y() + 1, y, color);
    } else {
      done = x < b.x() ? writer.PutRow(x, b.x() - 1, y, color) : writer.PutRow(b.x() + 1, x, y, color);
    }
    if (done) return;
  }
  const int dx = std::abs(b.x() - x), dy = std::abs(b.y() - y);
  const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
  int err = dx - dy;
  // One step of the line towards b.
  auto step = [&] {
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  };
  if (style.pattern.empty() && writer.Direct(a, b)) {
    // Each pixel written without a test: the long polylines of a chart are
    // made of such segments.
    const uint32_t v = 0xFF000000u | (color & 0xFFFFFFu);
    for (; x != b.x() || y != b.y(); step()) writer.RowAt(y)[x] = v;
    return;
  }
  for (; x != b.x() || y != b.y(); step()) {
    if (style.On())
      writer.Put(x, y, color);
    else if (fillGaps)
      writer.Put(x, y, gap);
    style.Step();
  }
}

StyleState NewStyle(HDC dc) {
  StyleState st;
  st.pattern = PenPattern(dc->s.pen->style);
  if (!st.pattern.empty()) st.left = st.pattern[0];
  return st;
}

QPainter::CompositionMode CompositionFor(int rop) {
  switch (rop) {
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

QColor QColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

// Sets up a painter for one call: clip, translation to logical coordinates,
// no antialiasing, the mix mode.
void Prepare(QPainter& p, HDC dc) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipRegion(dc->Clip());
  p.setCompositionMode(CompositionFor(dc->s.rop2));
  p.translate(dc->Offset());
}

QBrush QBrushOf(HDC dc, BrushObject* b) {
  if (!b || b->style == BS_NULL) return Qt::NoBrush;
  if (b->style == BS_PATTERN) {
    QBrush brush(b->pattern);
    return brush;
  }
  COLORREF c = b->dcBrush ? dc->s.dcBrushColor : b->color;
  if (b->style == BS_HATCHED) {
    static const Qt::BrushStyle kHatch[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                            Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return QBrush(QColorOf(c), kHatch[std::clamp(b->hatch, 0, 5)]);
  }
  return QBrush(QColorOf(c));
}

QPen QPenOf(HDC dc) {
  PenObject* pen = dc->s.pen;
  if (pen->style == PS_NULL) return Qt::NoPen;
  QPen qp(QColorOf(PenColor(dc)));
  qp.setWidth(std::max(pen->width, 1));
  qp.setCapStyle(Qt::RoundCap);
  qp.setJoinStyle(Qt::RoundJoin);
  if (pen->width <= 1) qp.setCosmetic(true);
  return qp;
}

bool NullPen(HDC dc) { return dc->s.pen->style == PS_NULL; }

bool CheckDc(HDC dc, const char* where) {
  if (IsValidDc(dc) && dc->image && !dc->image->isNull()) return true;
  std::string line = std::string(where) + ": invalid device context\n";
  OutputDebugStringA(line.c_str());
  return false;
}

void FillRectPixels(HDC dc, const QRect& r, uint32_t color, int rop) {
  bool mono = DcIsMono(dc);
  if (mono) color = MonoMap(color);
  const QRegion& clip = dc->Clip();
  if (clip.isEmpty()) return;
  uchar* bits = dc->image->bits();  // one detach for all rows
  const qsizetype stride = dc->image->bytesPerLine();
  for (const QRect& c : clip) {
    QRect a = c.intersected(r);
    if (a.isEmpty()) continue;
    for (int y = a.top(); y <= a.bottom(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(bits + static_cast<qsizetype>(y) * stride);
      if (rop == R2_COPYPEN) {
        std::fill(line + a.left(), line + a.right() + 1, color);
      } else {
        for (int x = a.left(); x <= a.right(); ++x) line[x] = Rop2(rop, line[x], color);
      }
    }
  }
}

void FillWithBrush(HDC dc, const QRect& r, BrushObject* brush, int rop) {
  if (!brush || brush->style == BS_NULL || r.isEmpty()) return;
  if (brush->style == BS_SOLID) {
    COLORREF c = brush->dcBrush ? dc->s.dcBrushColor : brush->color;
    FillRectPixels(dc, r, ToPixel(c), rop);
    return;
  }
  if (brush->style == BS_PATTERN && !brush->pattern.isNull() && rop == R2_COPYPEN) {
    const QImage& pat = brush->pattern;
    int pw = pat.width(), ph = pat.height();
    uint32_t fg = ToPixel(dc->s.textColor), bg = ToPixel(dc->s.bkColor);
    bool mono = brush->monoPattern;
    QPoint org = dc->deviceOrigin + dc->s.brushOrg;
    for (const QRect& c : dc->Clip()) {
      QRect a = c.intersected(r);
      if (a.isEmpty()) continue;
      for (int y = a.top(); y <= a.bottom(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(dc->image->scanLine(y));
        int py = ((y - org.y()) % ph + ph) % ph;
        auto* src = reinterpret_cast<const uint32_t*>(pat.constScanLine(py));
        for (int x = a.left(); x <= a.right(); ++x) {
          int px = ((x - org.x()) % pw + pw) % pw;
          uint32_t v = src[px] | 0xFF000000u;
          if (mono) v = v == 0xFFFFFFFFu ? bg : fg;
          line[x] = v;
        }
      }
    }
    return;
  }
  QPainter p(dc->image);
  p.setClipRegion(dc->Clip());
  p.setCompositionMode(CompositionFor(rop));
  p.setBrushOrigin(dc->deviceOrigin + dc->s.brushOrg);
  p.fillRect(r, QBrushOf(dc, brush));
}

void DrawPolyline(HDC dc, const POINT* pts, int count, bool closed) {
  if (count < 2 || NullPen(dc)) return;
  if (dc->s.pen->Cosmetic()) {
    StyleState st = NewStyle(dc);
    PixelWriter writer(dc);
    for (int i = 0; i + 1 < count; ++i)
      CosmeticLine(dc, writer, dc->ToImage(pts[i].x, pts[i].y), dc->ToImage(pts[i + 1].x, pts[i + 1].y), st);
    if (closed)
      CosmeticLine(dc, writer, dc->ToImage(pts[count - 1].x, pts[count - 1].y), dc->ToImage(pts[0].x, pts[0].y), st);
  } else {
    QPainter p(dc->image);
    Prepare(p, dc);
    p.setPen(QPenOf(dc));
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
    if (closed)
      p.drawPolygon(poly);
    else
      p.drawPolyline(poly);
  }
  NotifyDcDrawn(dc);
}


}  // namespace gdi
