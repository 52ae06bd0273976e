// Lines, shapes, fills and single pixels.
#include "platform/gdi/gdi_pixels.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace gdi;

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  if (!IsValidDc(hdc)) return FALSE;
  if (old) *old = hdc->s.curPos;
  hdc->s.curPos = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* pt) {
  if (!IsValidDc(hdc) || !pt) return FALSE;
  *pt = hdc->s.curPos;
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  if (!CheckDc(hdc, "LineTo")) return FALSE;
  POINT pts[2] = {hdc->s.curPos, POINT{x, y}};
  DrawPolyline(hdc, pts, 2, false);
  hdc->s.curPos = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
  if (!CheckDc(hdc, "Polyline") || !pts || count < 2) return FALSE;
  DrawPolyline(hdc, pts, count, false);
  return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
  if (!CheckDc(hdc, "PolylineTo") || !pts || count == 0) return FALSE;
  std::vector<POINT> all;
  all.reserve(count + 1);
  all.push_back(hdc->s.curPos);
  all.insert(all.end(), pts, pts + count);
  DrawPolyline(hdc, all.data(), static_cast<int>(all.size()), false);
  hdc->s.curPos = pts[count - 1];
  return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polys) {
  if (!CheckDc(hdc, "PolyPolyline") || !pts || !counts) return FALSE;
  for (DWORD i = 0; i < polys; ++i) {
    DrawPolyline(hdc, pts, static_cast<int>(counts[i]), false);
    pts += counts[i];
  }
  return TRUE;
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  if (!CheckDc(hdc, "Rectangle")) return FALSE;
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  PenObject* pen = hdc->s.pen;
  int rop = hdc->s.rop2;
  if (pen->style == PS_NULL) {
    // Without a pen the filled area is one pixel smaller each way.
    FillWithBrush(hdc, QRect(hdc->ToImage(l, t), hdc->ToImage(r - 2, b - 2)), hdc->s.brush, rop);
    NotifyDcDrawn(hdc);
    return TRUE;
  }
  if (r - l < 1 || b - t < 1) return TRUE;
  if (pen->Cosmetic()) {
    if (r - l > 2 && b - t > 2)
      FillWithBrush(hdc, QRect(hdc->ToImage(l + 1, t + 1), hdc->ToImage(r - 2, b - 2)), hdc->s.brush, rop);
    POINT pts[5] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}};
    DrawPolyline(hdc, pts, 5, false);
    return TRUE;
  }
  int w = pen->width;
  QRectF frame(l, t, r - l - 1, b - t - 1);
  if (pen->style == PS_INSIDEFRAME) frame.adjust(w / 2.0 - 0.5, w / 2.0 - 0.5, -(w / 2.0 - 0.5), -(w / 2.0 - 0.5));
  QPainter p(hdc->image);
  Prepare(p, hdc);
  p.setBrush(QBrushOf(hdc, hdc->s.brush));
  QPen qp = QPenOf(hdc);
  qp.setJoinStyle(Qt::MiterJoin);
  p.setPen(qp);
  p.drawRect(frame);
  NotifyDcDrawn(hdc);
  return TRUE;
}

namespace {
template <class Fn>
BOOL PaintShape(HDC hdc, const char* where, Fn draw) {
  if (!CheckDc(hdc, where)) return FALSE;
  QPainter p(hdc->image);
  Prepare(p, hdc);
  p.setBrushOrigin(hdc->deviceOrigin + hdc->s.brushOrg - hdc->Offset());
  p.setBrush(QBrushOf(hdc, hdc->s.brush));
  p.setPen(QPenOf(hdc));
  draw(p);
  NotifyDcDrawn(hdc);
  return TRUE;
}
QRectF ShapeRect(HDC hdc, int l, int t, int r, int b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  double shrink = NullPen(hdc) ? 0.0 : 1.0;
  PenObject* pen = hdc->s.pen;
  QRectF rc(l, t, r - l - shrink, b - t - shrink);
  if (pen->style == PS_INSIDEFRAME && pen->width > 1) {
    double h = pen->width / 2.0 - 0.5;
    rc.adjust(h, h, -h, -h);
  }
  return rc;
}

// Round rectangles drawn again and again at other places (a chart's marks):
// without antialiasing, a solid pen and a solid brush under R2_COPYPEN
// replace whole pixels, so the shape's pixels do not depend on what lies
// below and move unchanged with a whole-pixel move. Each shape is drawn
// once into a small transparent picture (the stamp) the way the painter
// draws it, then its opaque pixels are copied. A stamp with a partly
// covered pixel, or painted to its edge, is never used.
struct RoundStamp {
  int w = 0, h = 0, cornerW = 0, cornerH = 0;
  COLORREF pen = 0, brush = 0;
  QImage picture;  // ARGB32 premultiplied, the shape at (kStampMargin, kStampMargin)
  bool usable = false;
};
constexpr int kStampMargin = 2;

const RoundStamp& RoundStampFor(HDC hdc, int w, int h, int cornerW, int cornerH, COLORREF pen, COLORREF brush) {
  thread_local std::vector<RoundStamp> stamps;
  for (const RoundStamp& s : stamps)
    if (s.w == w && s.h == h && s.cornerW == cornerW && s.cornerH == cornerH && s.pen == pen && s.brush == brush)
      return s;
  if (stamps.size() >= 16) stamps.clear();
  RoundStamp s;
  s.w = w;
  s.h = h;
  s.cornerW = cornerW;
  s.cornerH = cornerH;
  s.pen = pen;
  s.brush = brush;
  s.picture = QImage(w + 2 * kStampMargin, h + 2 * kStampMargin, QImage::Format_ARGB32_Premultiplied);
  s.picture.fill(0);
  {
    QPainter p(&s.picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(kStampMargin, kStampMargin);
    p.setBrush(QBrushOf(hdc, hdc->s.brush));
    p.setPen(QPenOf(hdc));
    p.drawRoundedRect(ShapeRect(hdc, 0, 0, w, h), cornerW / 2.0, cornerH / 2.0);
  }
  s.usable = true;
  const int pw = s.picture.width(), ph = s.picture.height();
  for (int y = 0; y < ph && s.usable; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(s.picture.constScanLine(y));
    for (int x = 0; x < pw; ++x) {
      const uint32_t alpha = row[x] >> 24;
      const bool edge = x == 0 || y == 0 || x == pw - 1 || y == ph - 1;
      if ((alpha != 0 && alpha != 255) || (alpha != 0 && edge)) {
        s.usable = false;
        break;
      }
    }
  }
  stamps.push_back(std::move(s));
  return stamps.back();
}

// RoundRect by its stamp; false when the stamp does not apply (another mix
// mode or pen, a brush that is no solid colour, a monochrome picture, a
// shape the clip or the picture cuts), and the painter draws it.
bool StampRoundRect(HDC hdc, int l, int t, int r, int b, int cornerW, int cornerH) {
  if (r <= l || b <= t || hdc->s.rop2 != R2_COPYPEN || DcIsMono(hdc)) return false;
  const PenObject* pen = hdc->s.pen;
  const BrushObject* brush = hdc->s.brush;
  if (!pen || pen->style != PS_SOLID || pen->width > 1 || !brush || brush->style != BS_SOLID) return false;
  QImage& image = *hdc->image;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied) return false;
  const QPoint at = hdc->ToImage(l, t) - QPoint(kStampMargin, kStampMargin);
  const QRect box(at, QSize(r - l + 2 * kStampMargin, b - t + 2 * kStampMargin));
  if (!image.rect().contains(box)) return false;
  const QRegion& clip = hdc->Clip();
  if (clip.rectCount() == 1 ? !clip.boundingRect().contains(box) : !QRegion(box).subtracted(clip).isEmpty())
    return false;
  const COLORREF penColor = pen->dcPen ? hdc->s.dcPenColor : pen->color;
  const COLORREF brushColor = brush->dcBrush ? hdc->s.dcBrushColor : brush->color;
  const RoundStamp& s = RoundStampFor(hdc, r - l, b - t, cornerW, cornerH, penColor, brushColor);
  if (!s.usable) return false;
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  for (int y = 0; y < s.picture.height(); ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(s.picture.constScanLine(y));
    auto* dst = reinterpret_cast<uint32_t*>(bits + (at.y() + y) * stride) + at.x();
    for (int x = 0; x < s.picture.width(); ++x)
      if (src[x] != 0) dst[x] = src[x];
  }
  return true;
}
}  // namespace

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) {
  if (CheckDc(hdc, "RoundRect") && StampRoundRect(hdc, l, t, r, b, w, h)) {
    NotifyDcDrawn(hdc);
    return TRUE;
  }
  return PaintShape(hdc, "RoundRect", [&](QPainter& p) {
    p.drawRoundedRect(ShapeRect(hdc, l, t, r, b), w / 2.0, h / 2.0);
  });
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  return PaintShape(hdc, "Ellipse", [&](QPainter& p) { p.drawEllipse(ShapeRect(hdc, l, t, r, b)); });
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
  if (!pts || count < 2) return FALSE;
  if (!CheckDc(hdc, "Polygon")) return FALSE;
  // A polygon whose corners all lie on one row or one column encloses no
  // pixel: only its outline is drawn (no painter for an empty fill).
  bool oneColumn = true, oneRow = true;
  for (int i = 1; i < count; ++i) {
    oneColumn = oneColumn && pts[i].x == pts[0].x;
    oneRow = oneRow && pts[i].y == pts[0].y;
  }
  const bool flat = oneColumn || oneRow;
  BrushObject* brush = hdc->s.brush;
  if (!flat && brush && brush->style != BS_NULL) {
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
    QPainter p(hdc->image);
    Prepare(p, hdc);
    p.setPen(Qt::NoPen);
    p.setBrush(QBrushOf(hdc, brush));
    p.drawPolygon(poly, hdc->s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  }
  DrawPolyline(hdc, pts, count, true);
  NotifyDcDrawn(hdc);
  return TRUE;
}

namespace {
// The start angle and the counter-clockwise span (Qt's 1/16 degrees) from
// the ellipse's centre towards the radial points (x1, y1) and (x2, y2); a
// zero span is a full turn, as the platform draws it.
struct ArcAngles {
  int start16, span16;
};
ArcAngles AnglesOf(const QRectF& rc, int x1, int y1, int x2, int y2) {
  QPointF c = rc.center();
  double a1 = std::atan2(-(y1 - c.y()), x1 - c.x()) * 180 / M_PI;
  double a2 = std::atan2(-(y2 - c.y()), x2 - c.x()) * 180 / M_PI;
  double span = a2 - a1;
  if (span <= 0) span += 360;
  return ArcAngles{static_cast<int>(a1 * 16), static_cast<int>(span * 16)};
}
}  // namespace

BOOL Pie(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return PaintShape(hdc, "Pie", [&](QPainter& p) {
    QRectF rc = ShapeRect(hdc, l, t, r, b);
    ArcAngles a = AnglesOf(rc, x1, y1, x2, y2);
    p.drawPie(rc, a.start16, a.span16);
  });
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return PaintShape(hdc, "Arc", [&](QPainter& p) {
    QRectF rc = ShapeRect(hdc, l, t, r, b);
    ArcAngles a = AnglesOf(rc, x1, y1, x2, y2);
    p.drawArc(rc, a.start16, a.span16);
  });
}

void FillImageRect(HDC hdc, const QRect& imageRect, BrushObject* brush) {
  FillWithBrush(hdc, imageRect, brush, R2_COPYPEN);
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  if (!rc || !CheckDc(hdc, "FillRect")) return 0;
  BrushObject* b = AsBrush(brush);
  if (!b) return 0;
  if (rc->right <= rc->left || rc->bottom <= rc->top) return 1;
  const QRect area(hdc->ToImage(rc->left, rc->top), hdc->ToImage(rc->right - 1, rc->bottom - 1));
  FillWithBrush(hdc, area, b, R2_COPYPEN);
  if (b->style != BS_NULL) LogPaintedOver(hdc, area);
  NotifyDcDrawn(hdc);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  if (!rc || !CheckDc(hdc, "FrameRect")) return 0;
  BrushObject* b = AsBrush(brush);
  if (!b || rc->right <= rc->left || rc->bottom <= rc->top) return 0;
  RECT sides[4] = {{rc->left, rc->top, rc->right, rc->top + 1},
                   {rc->left, rc->bottom - 1, rc->right, rc->bottom},
                   {rc->left, rc->top, rc->left + 1, rc->bottom},
                   {rc->right - 1, rc->top, rc->right, rc->bottom}};
  for (const RECT& s : sides) FillRect(hdc, &s, brush);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
  if (!rc || !CheckDc(hdc, "InvertRect")) return FALSE;
  FillRectPixels(hdc, QRect(hdc->ToImage(rc->left, rc->top), hdc->ToImage(rc->right - 1, rc->bottom - 1)), 0,
                 R2_NOT);
  NotifyDcDrawn(hdc);
  return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  RegionObject* o = AsRegion(rgn);
  BrushObject* b = AsBrush(brush);
  if (!o || !b || !CheckDc(hdc, "FillRgn")) return FALSE;
  for (const QRect& r : o->rgn) FillWithBrush(hdc, r.translated(hdc->Offset()), b, R2_COPYPEN);
  NotifyDcDrawn(hdc);
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h) {
  RegionObject* o = AsRegion(rgn);
  BrushObject* b = AsBrush(brush);
  if (!o || !b || !CheckDc(hdc, "FrameRgn")) return FALSE;
  QRegion inner = o->rgn & o->rgn.translated(w, 0) & o->rgn.translated(-w, 0) & o->rgn.translated(0, h) &
                  o->rgn.translated(0, -h);
  for (const QRect& r : o->rgn - inner) FillWithBrush(hdc, r.translated(hdc->Offset()), b, R2_COPYPEN);
  NotifyDcDrawn(hdc);
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  if (!CheckDc(hdc, "SetPixel")) return CLR_INVALID;
  QPoint p = hdc->ToImage(x, y);
  if (!hdc->Clip().contains(p)) return CLR_INVALID;
  auto* line = reinterpret_cast<uint32_t*>(hdc->image->scanLine(p.y()));
  line[p.x()] = DcIsMono(hdc) ? MonoMap(ToPixel(color)) : ToPixel(color);
  NotifyDcDrawn(hdc);
  return color;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  if (!IsValidDc(hdc) || !hdc->image) return CLR_INVALID;
  QPoint p = hdc->ToImage(x, y);
  if (!hdc->ImageRect().contains(p)) return CLR_INVALID;
  return FromPixel(reinterpret_cast<const uint32_t*>(hdc->image->constScanLine(p.y()))[p.x()]);
}

