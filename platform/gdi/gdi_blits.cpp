// Blits: BitBlt, PatBlt, StretchBlt, transparent and alpha blits, DIBs.
#include "platform/gdi/gdi_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace gdi;

namespace {

uint32_t Rop3(DWORD rop, uint32_t d, uint32_t s, uint32_t pat) {
  uint32_t r;
  switch (rop) {
    case SRCCOPY: r = s; break;
    case SRCPAINT: r = d | s; break;
    case SRCAND: r = d & s; break;
    case SRCINVERT: r = d ^ s; break;
    case SRCERASE: r = s & ~d; break;
    case NOTSRCCOPY: r = ~s; break;
    case NOTSRCERASE: r = ~(d | s); break;
    case MERGEPAINT: r = ~s | d; break;
    case PATCOPY: r = pat; break;
    case PATINVERT: r = d ^ pat; break;
    case DSTINVERT: r = ~d; break;
    case BLACKNESS: r = 0; break;
    case WHITENESS: r = 0xFFFFFF; break;
    default: r = s; break;
  }
  return r & 0xFFFFFFu;
}

bool UsesSource(DWORD rop) {
  return rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS;
}

// Source pixels converted to the destination's kind: a monochrome source
// takes the destination's text colour for black and background colour for
// white; a colour source into a monochrome destination turns the source
// DC's background colour white and everything else black.
QImage ConvertSource(HDC dst, HDC src, const QImage& part) {
  bool srcMono = DcIsMono(src);
  bool dstMono = DcIsMono(dst);
  if (srcMono == dstMono) return part;
  QImage out = part.convertToFormat(QImage::Format_RGB32);
  uint32_t fg = ToPixel(dst->s.textColor), bg = ToPixel(dst->s.bkColor);
  uint32_t key = ToPixel(src->s.bkColor) & 0xFFFFFFu;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if (srcMono)
        line[x] = (line[x] & 0xFFFFFFu) == 0xFFFFFFu ? bg : fg;
      else
        line[x] = (line[x] & 0xFFFFFFu) == key ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
  return out;
}

// The source rectangle's pixels (picture coordinates of src), with parts
// outside the source picture left black.
QImage SourcePart(HDC src, int sx, int sy, int sw, int sh) {
  QPoint o = src->ToImage(sx, sy);
  return src->image->copy(QRect(o.x(), o.y(), sw, sh));
}

// The source rectangle without copying: a read-only picture over the
// source's own pixels, when the rectangle lies inside the source picture and
// the blit cannot overwrite pixels it still has to read (a different
// picture, or no overlap with the target). Otherwise the copying SourcePart.
QImage SourceView(HDC src, int sx, int sy, int sw, int sh, HDC dst, const QRect& target) {
  QPoint o = src->ToImage(sx, sy);
  QRect r(o.x(), o.y(), sw, sh);
  const QImage& img = *src->image;
  bool inside = img.rect().contains(r);
  bool direct = img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32_Premultiplied;
  bool overlap = src->image == dst->image && r.intersects(target);
  if (!inside || !direct || overlap) return SourcePart(src, sx, sy, sw, sh);
  const uchar* bits = img.constBits() + static_cast<qsizetype>(r.top()) * img.bytesPerLine() + r.left() * 4;
  return QImage(bits, sw, sh, img.bytesPerLine(), img.format());
}

void BlitImage(HDC dst, const QRect& target, const QImage& source, DWORD rop) {
  bool dstMono = DcIsMono(dst);
  bool keepAlpha = dst->image->format() == QImage::Format_ARGB32_Premultiplied && rop == SRCCOPY;
  QImage src = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32_Premultiplied
                   ? source
                   : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  uint32_t pat = 0;
  BrushObject* brush = dst->s.brush;
  if (brush && brush->style == BS_SOLID) pat = ToPixel(brush->dcBrush ? dst->s.dcBrushColor : brush->color);
  bool useSource = UsesSource(rop);
  if (rop == SRCCOPY && !dstMono && src.format() == QImage::Format_RGB32 &&
      dst->image->format() == QImage::Format_RGB32) {
    // The rows are found from the first one (one detach of the picture, not
    // one for every row of every rectangle of an update region of strips).
    uchar* dstBits = dst->image->bits();
    const qsizetype dstStride = dst->image->bytesPerLine();
    const uchar* srcBits = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    for (const QRect& c : dst->Clip()) {
      QRect a = c.intersected(target);
      if (a.isEmpty()) continue;
      const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(a.width());
      uchar* line = dstBits + a.top() * dstStride + a.left() * qsizetype{4};
      const uchar* srow = srcBits + (a.top() - target.top()) * srcStride + (a.left() - target.left()) * qsizetype{4};
      for (int y = a.top(); y <= a.bottom(); ++y, line += dstStride, srow += srcStride) std::memcpy(line, srow, bytes);
    }
    return;
  }
  for (const QRect& c : dst->Clip()) {
    QRect a = c.intersected(target);
    if (a.isEmpty()) continue;
    for (int y = a.top(); y <= a.bottom(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(dst->image->scanLine(y));
      const uint32_t* srow = useSource ? reinterpret_cast<const uint32_t*>(src.constScanLine(y - target.top())) : nullptr;
      for (int x = a.left(); x <= a.right(); ++x) {
        uint32_t s = srow ? srow[x - target.left()] : 0;
        if (keepAlpha) {
          line[x] = s;
          continue;
        }
        uint32_t v = 0xFF000000u | Rop3(rop, line[x], s, pat);
        line[x] = dstMono ? MonoMap(v) : v;
      }
    }
  }
}

QImage Scaled(const QImage& img, int w, int h, bool smooth) {
  if (img.width() == std::abs(w) && img.height() == std::abs(h) && w > 0 && h > 0) return img;
  QImage out = img.scaled(std::abs(w), std::abs(h), Qt::IgnoreAspectRatio,
                          smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
  if (w < 0 || h < 0) out = out.mirrored(w < 0, h < 0);
  return out;
}

QRect TargetRect(HDC dst, int x, int y, int w, int h) {
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  return QRect(dst->ToImage(x, y), QSize(w, h));
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  if (!CheckDc(dst, "BitBlt")) return FALSE;
  if (w <= 0 || h <= 0) return TRUE;
  QImage part;
  QRect target(dst->ToImage(x, y), QSize(w, h));
  if (UsesSource(rop)) {
    if (!CheckDc(src, "BitBlt")) return FALSE;
    part = ConvertSource(dst, src, SourceView(src, sx, sy, w, h, dst, target));
  }
  BlitImage(dst, target, part, rop);
  if (rop == SRCCOPY)
    LogCopiedTexts(dst, target, src, QRect(src->ToImage(sx, sy), QSize(w, h)));
  else
    LogPaintedOver(dst, target);
  NotifyDcDrawn(dst);
  return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (!CheckDc(hdc, "PatBlt")) return FALSE;
  if (rop == PATCOPY && hdc->s.brush && hdc->s.brush->style != BS_SOLID) {
    FillWithBrush(hdc, TargetRect(hdc, x, y, w, h), hdc->s.brush, R2_COPYPEN);
  } else {
    BlitImage(hdc, TargetRect(hdc, x, y, w, h), QImage(), rop);
  }
  NotifyDcDrawn(hdc);
  return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (!CheckDc(dst, "StretchBlt")) return FALSE;
  if (w == 0 || h == 0) return TRUE;
  if (std::abs(w) > 32767 || std::abs(h) > 32767 || std::abs(sw) > 32767 || std::abs(sh) > 32767) return FALSE;
  if (!dst->Clip().intersects(TargetRect(dst, x, y, w, h))) return TRUE;  // nothing visible: no scaling
  QImage part;
  if (UsesSource(rop)) {
    if (!CheckDc(src, "StretchBlt")) return FALSE;
    if (sw == 0 || sh == 0) return FALSE;
    int ax = sw < 0 ? sx + sw : sx, ay = sh < 0 ? sy + sh : sy;
    part = SourcePart(src, ax, ay, std::abs(sw), std::abs(sh));
    bool flipX = (sw < 0) != (w < 0), flipY = (sh < 0) != (h < 0);
    part = Scaled(part, flipX ? -std::abs(w) : std::abs(w), flipY ? -std::abs(h) : std::abs(h),
                  dst->s.stretchMode == HALFTONE);
    part = ConvertSource(dst, src, part);
  }
  BlitImage(dst, TargetRect(dst, x, y, w, h), part, rop);
  NotifyDcDrawn(dst);
  return TRUE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                    UINT keyColor) {
  if (!CheckDc(dst, "TransparentBlt") || !CheckDc(src, "TransparentBlt")) return FALSE;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || w > 32767 || h > 32767) return FALSE;
  if (!dst->Clip().intersects(QRect(dst->ToImage(x, y), QSize(w, h)))) return TRUE;
  QImage part = Scaled(SourcePart(src, sx, sy, sw, sh).convertToFormat(QImage::Format_RGB32), w, h, false);
  uint32_t key = ToPixel(keyColor) & 0xFFFFFFu;
  QRect target(dst->ToImage(x, y), QSize(w, h));
  for (const QRect& c : dst->Clip()) {
    QRect a = c.intersected(target);
    for (int yy = a.top(); yy <= a.bottom() && !a.isEmpty(); ++yy) {
      auto* line = reinterpret_cast<uint32_t*>(dst->image->scanLine(yy));
      auto* srow = reinterpret_cast<const uint32_t*>(part.constScanLine(yy - target.top()));
      for (int xx = a.left(); xx <= a.right(); ++xx) {
        uint32_t s = srow[xx - target.left()];
        if ((s & 0xFFFFFFu) != key) line[xx] = s | 0xFF000000u;
      }
    }
  }
  NotifyDcDrawn(dst);
  return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
  if (!CheckDc(dst, "AlphaBlend") || !CheckDc(src, "AlphaBlend")) return FALSE;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || w > 32767 || h > 32767) return FALSE;
  if (!dst->Clip().intersects(QRect(dst->ToImage(x, y), QSize(w, h)))) return TRUE;
  QImage part = SourcePart(src, sx, sy, sw, sh);
  bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  part = part.convertToFormat(perPixel ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  part = Scaled(part, w, h, dst->s.stretchMode == HALFTONE);
  const uint32_t ca = blend.SourceConstantAlpha;
  QRect target(dst->ToImage(x, y), QSize(w, h));
  for (const QRect& c : dst->Clip()) {
    QRect a = c.intersected(target);
    for (int yy = a.top(); yy <= a.bottom() && !a.isEmpty(); ++yy) {
      auto* line = reinterpret_cast<uint32_t*>(dst->image->scanLine(yy));
      auto* srow = reinterpret_cast<const uint32_t*>(part.constScanLine(yy - target.top()));
      for (int xx = a.left(); xx <= a.right(); ++xx) {
        uint32_t s = srow[xx - target.left()];
        uint32_t d = line[xx];
        uint32_t sa = perPixel ? (s >> 24) : 255;
        // Source channels are premultiplied by sa; scale them and the
        // source alpha by the constant alpha.
        uint32_t effA = (sa * ca + 127) / 255;
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
          uint32_t sc = (s >> shift) & 0xFF;
          uint32_t dc = (d >> shift) & 0xFF;
          uint32_t v = (sc * ca + 127) / 255 + (dc * (255 - effA) + 127) / 255;
          out |= std::min<uint32_t>(v, 255) << shift;
        }
        line[xx] = out;
      }
    }
  }
  NotifyDcDrawn(dst);
  return TRUE;
}

namespace {
// Builds an RGB32 picture from a DIB; empty on an unsupported format.
QImage DibToImage(const void* bits, const BITMAPINFO* info) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int w = h.biWidth, rows = std::abs(h.biHeight);
  if (w <= 0 || rows <= 0 || w > 32767 || rows > 32767 || h.biCompression != BI_RGB) return QImage();
  int bpp = h.biBitCount;
  if (bpp != 8 && bpp != 24 && bpp != 32) return QImage();
  size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  QImage img(w, rows, QImage::Format_RGB32);
  auto* src = static_cast<const uint8_t*>(bits);
  uint32_t palette[256];
  int colors = bpp == 8 ? static_cast<int>(h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 256) : 256) : 0;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& q = info->bmiColors[i < colors ? i : 0];
    palette[i] = 0xFF000000u | (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
  }
  for (int y = 0; y < rows; ++y) {
    int srcRow = h.biHeight > 0 ? rows - 1 - y : y;
    const uint8_t* row = src + stride * srcRow;
    auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      if (bpp == 8)
        line[x] = palette[row[x]];
      else if (bpp == 24)
        line[x] = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
      else
        line[x] = 0xFF000000u | (row[x * 4 + 2] << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
    }
  }
  return img;
}
}  // namespace

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT, DWORD rop) {
  if (!CheckDc(hdc, "StretchDIBits") || !bits || !info) return 0;
  if (std::abs(w) > 32767 || std::abs(h) > 32767) return 0;
  QImage img = DibToImage(bits, info);
  if (img.isNull() || sw <= 0 || sh <= 0) return 0;
  // DIB source coordinates count from the bottom row for bottom-up DIBs.
  int top = info->bmiHeader.biHeight > 0 ? img.height() - sy - sh : sy;
  QImage part = Scaled(img.copy(QRect(sx, top, sw, sh)), w, h, hdc->s.stretchMode == HALFTONE);
  BlitImage(hdc, TargetRect(hdc, x, y, w, h), part, rop);
  NotifyDcDrawn(hdc);
  return std::abs(info->bmiHeader.biHeight);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  StretchDIBits(hdc, x, y, static_cast<int>(w), static_cast<int>(h), sx, sy, static_cast<int>(w),
                static_cast<int>(h), bits, info, usage, SRCCOPY);
  return static_cast<int>(lines);
}
