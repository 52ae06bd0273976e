// Regions and a DC's clipping region.
#include "platform/gdi/gdi_objects.h"

#include <QPainterPath>

using namespace gdi;

namespace {
RegionObject* NewRegion(const QRegion& r) {
  auto* o = new RegionObject;
  o->gdiType = OBJ_REGION;
  o->rgn = r;
  return Register(o);
}
int RegionKind(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
QRect ToQRect(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }
}  // namespace

HRGN CreateRectRgn(int l, int t, int r, int b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return NewRegion(QRegion(ToQRect(l, t, r, b)));
}
HRGN CreateRectRgnIndirect(const RECT* rc) {
  return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  QPainterPath path;
  path.addRoundedRect(QRectF(l, t, r - l - 1, b - t - 1), w / 2.0, h / 2.0);
  return NewRegion(QRegion(path.toFillPolygon().toPolygon()));
}
HRGN CreateEllipticRgn(int l, int t, int r, int b) {
  return NewRegion(QRegion(ToQRect(l, t, r, b), QRegion::Ellipse));
}
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  RegionObject* d = AsRegion(dst);
  RegionObject* a = AsRegion(src1);
  RegionObject* b = AsRegion(src2);
  if (!d || !a) return ERROR;
  if (mode == RGN_COPY) {
    d->rgn = a->rgn;
    return RegionKind(d->rgn);
  }
  if (!b) return ERROR;
  switch (mode) {
    case RGN_AND: d->rgn = a->rgn & b->rgn; break;
    case RGN_OR: d->rgn = a->rgn | b->rgn; break;
    case RGN_XOR: d->rgn = a->rgn ^ b->rgn; break;
    case RGN_DIFF: d->rgn = a->rgn - b->rgn; break;
    default: return ERROR;
  }
  return RegionKind(d->rgn);
}
BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
  RegionObject* o = AsRegion(rgn);
  if (!o) return FALSE;
  o->rgn = QRegion(ToQRect(l, t, r, b));
  return TRUE;
}
int OffsetRgn(HRGN rgn, int dx, int dy) {
  RegionObject* o = AsRegion(rgn);
  if (!o) return ERROR;
  o->rgn.translate(dx, dy);
  return RegionKind(o->rgn);
}
int GetRgnBox(HRGN rgn, RECT* rect) {
  RegionObject* o = AsRegion(rgn);
  if (!o || !rect) return ERROR;
  QRect r = o->rgn.boundingRect();
  *rect = r.isEmpty() ? RECT{} : RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  return RegionKind(o->rgn);
}
BOOL PtInRegion(HRGN rgn, int x, int y) {
  RegionObject* o = AsRegion(rgn);
  return o && o->rgn.contains(QPoint(x, y));
}
BOOL RectInRegion(HRGN rgn, const RECT* rc) {
  RegionObject* o = AsRegion(rgn);
  return o && rc && o->rgn.intersects(ToQRect(rc->left, rc->top, rc->right, rc->bottom));
}
BOOL EqualRgn(HRGN a, HRGN b) {
  RegionObject* x = AsRegion(a);
  RegionObject* y = AsRegion(b);
  return x && y && x->rgn == y->rgn;
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  if (!IsValidDc(hdc)) return ERROR;
  RegionObject* o = AsRegion(rgn);
  hdc->ClipChanged();
  if (!o) {
    if (mode != RGN_COPY) return ERROR;
    hdc->s.hasClip = false;
    hdc->s.clip = QRegion();
    return RegionKind(hdc->Clip());
  }
  // Regions are in device units: the viewport origin does not move them.
  QRegion base = hdc->s.hasClip ? hdc->s.clip : QRegion(hdc->ImageRect().translated(-hdc->deviceOrigin));
  switch (mode) {
    case RGN_COPY: hdc->s.clip = o->rgn; break;
    case RGN_AND: hdc->s.clip = base & o->rgn; break;
    case RGN_OR: hdc->s.clip = base | o->rgn; break;
    case RGN_XOR: hdc->s.clip = base ^ o->rgn; break;
    case RGN_DIFF: hdc->s.clip = base - o->rgn; break;
    default: return ERROR;
  }
  hdc->s.hasClip = true;
  return RegionKind(hdc->Clip());
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  if (!IsValidDc(hdc)) return ERROR;
  QRect rc = ToQRect(l, t, r, b).translated(hdc->s.viewportOrg);
  QRegion base = hdc->s.hasClip ? hdc->s.clip : QRegion(hdc->ImageRect().translated(-hdc->deviceOrigin));
  hdc->s.clip = base & QRegion(rc);
  hdc->s.hasClip = true;
  hdc->ClipChanged();
  return RegionKind(hdc->Clip());
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  if (!IsValidDc(hdc)) return ERROR;
  QRect rc = ToQRect(l, t, r, b).translated(hdc->s.viewportOrg);
  QRegion base = hdc->s.hasClip ? hdc->s.clip : QRegion(hdc->ImageRect().translated(-hdc->deviceOrigin));
  hdc->s.clip = base - QRegion(rc);
  hdc->s.hasClip = true;
  hdc->ClipChanged();
  return RegionKind(hdc->Clip());
}

int GetClipBox(HDC hdc, RECT* rect) {
  if (!IsValidDc(hdc) || !rect) return ERROR;
  QRect r = hdc->Clip().boundingRect().translated(-hdc->Offset());
  *rect = r.isEmpty() ? RECT{} : RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  return RegionKind(hdc->Clip());
}

int GetClipRgn(HDC hdc, HRGN rgn) {
  RegionObject* o = AsRegion(rgn);
  if (!IsValidDc(hdc) || !o) return -1;
  if (!hdc->s.hasClip) return 0;
  o->rgn = hdc->s.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  return IsValidDc(hdc) && hdc->Clip().contains(hdc->ToImage(x, y));
}

