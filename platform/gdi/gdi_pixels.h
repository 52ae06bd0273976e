// What the drawing sources share (gdi_pixels.cpp): the DC check, painters
// set up for one call, pens and brushes as Qt sees them, and the pixel-exact
// fills and one-pixel lines. Not for use outside platform/gdi.
#pragma once

#include "platform/gdi/gdi_internal.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

namespace gdi {

// A valid DC with a picture; otherwise a debug line naming the caller.
bool CheckDc(HDC dc, const char* where);
// Memory DCs over a monochrome bitmap, and the black/white value of a pixel there.
bool DcIsMono(HDC dc);
uint32_t MonoMap(uint32_t p);
// Sets up a painter for one call: clip, translation to logical coordinates,
// no antialiasing, the mix mode.
void Prepare(QPainter& p, HDC dc);
QBrush QBrushOf(HDC dc, BrushObject* b);
QPen QPenOf(HDC dc);
bool NullPen(HDC dc);
// Fills picture rectangles under the DC's clip with a colour and mix mode,
// or with a brush.
void FillRectPixels(HDC dc, const QRect& r, uint32_t color, int rop);
void FillWithBrush(HDC dc, const QRect& r, BrushObject* brush, int rop);
// Lines through the points (closed: back to the first) with the DC's pen.
void DrawPolyline(HDC dc, const POINT* pts, int count, bool closed);

}  // namespace gdi
