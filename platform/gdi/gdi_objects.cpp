// GDI objects: the registry of live objects and DCs, the stock objects,
// handle lookups, creating pens and brushes, deleting and describing objects.
#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <cstring>

namespace gdi {

std::mutex& LiveLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_set<HGDIOBJ>& Live() {
  static auto* set = new std::unordered_set<HGDIOBJ>();
  return *set;
}
std::unordered_set<HDC>& LiveDcs() {
  static auto* set = new std::unordered_set<HDC>();
  return *set;
}

bool IsLive(HGDIOBJ obj) {
  if (!obj) return false;
  std::lock_guard<std::mutex> guard(LiveLock());
  return Live().count(obj) != 0;
}

namespace {

bool IsStock(HGDIOBJ obj) {
  switch (obj->gdiType) {
    case OBJ_PEN:
      return static_cast<PenObject*>(obj)->stock;
    case OBJ_BRUSH:
      return static_cast<BrushObject*>(obj)->stock;
    case OBJ_FONT:
      return static_cast<FontObject*>(obj)->stock;
    case OBJ_BITMAP:
      return static_cast<BitmapObject*>(obj)->stock;
    default:
      return false;
  }
}

void FreeObject(HGDIOBJ obj) {
  {
    std::lock_guard<std::mutex> guard(LiveLock());
    Live().erase(obj);
  }
  if (obj->gdiType == OBJ_BITMAP) ForgetDrawnTexts(&static_cast<BitmapObject*>(obj)->image);
  delete obj;
}

}  // namespace

void Retain(HGDIOBJ obj) {
  if (obj) obj->selectCount.fetch_add(1);
}
void Release(HGDIOBJ obj) {
  if (!obj) return;
  if (obj->selectCount.fetch_sub(1) == 1 && obj->deletePending.load()) FreeObject(obj);
}

namespace {

PenObject* MakeStockPen(int style, COLORREF color, bool dcPen = false) {
  auto* p = new PenObject;
  p->gdiType = OBJ_PEN;
  p->style = style;
  p->color = color;
  p->stock = true;
  p->dcPen = dcPen;
  return Register(p);
}
BrushObject* MakeStockBrush(UINT style, COLORREF color, bool dcBrush = false) {
  auto* b = new BrushObject;
  b->gdiType = OBJ_BRUSH;
  b->style = style;
  b->color = color;
  b->stock = true;
  b->dcBrush = dcBrush;
  return Register(b);
}

struct StockTable {
  HGDIOBJ objects[20] = {};
  BrushObject* sysBrushes[31] = {};
};

StockTable& Stock() {
  static StockTable* table = [] {
    auto* t = new StockTable;
    t->objects[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
    t->objects[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
    t->objects[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
    t->objects[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
    t->objects[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
    t->objects[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
    t->objects[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    t->objects[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    t->objects[NULL_PEN] = MakeStockPen(PS_NULL, 0);
    t->objects[DC_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255), true);
    t->objects[DC_PEN] = MakeStockPen(PS_SOLID, 0, true);
    for (int i = 0; i <= 30; ++i) t->sysBrushes[i] = MakeStockBrush(BS_SOLID, GetSysColor(i));
    return t;
  }();
  return *table;
}

}  // namespace

BitmapObject* NewBitmap(int w, int h, bool mono, QImage::Format format) {
  auto* b = new BitmapObject;
  b->gdiType = OBJ_BITMAP;
  b->image = QImage(std::max(w, 1), std::max(h, 1), format);
  b->image.fill(mono ? 0xFFFFFFFFu : 0xFF000000u);
  b->mono = mono;
  b->bitsPixel = mono ? 1 : 32;
  return b;
}

}  // namespace gdi

using namespace gdi;

void RegisterGdiObject(HGDIOBJ obj) { Register(obj); }

// ---------------------------------------------------------------------------
// Object lookups.

PenObject* AsPen(HGDIOBJ obj) {
  return obj && obj->gdiType == OBJ_PEN ? static_cast<PenObject*>(obj) : nullptr;
}
BrushObject* AsBrush(HGDIOBJ obj) {
  auto value = reinterpret_cast<std::uintptr_t>(obj);
  if (value > 0 && value <= 31) return Stock().sysBrushes[value - 1];
  return obj && obj->gdiType == OBJ_BRUSH ? static_cast<BrushObject*>(obj) : nullptr;
}
FontObject* AsFont(HGDIOBJ obj) {
  return obj && obj->gdiType == OBJ_FONT ? static_cast<FontObject*>(obj) : nullptr;
}
BitmapObject* AsBitmap(HGDIOBJ obj) {
  return obj && obj->gdiType == OBJ_BITMAP ? static_cast<BitmapObject*>(obj) : nullptr;
}
RegionObject* AsRegion(HGDIOBJ obj) {
  return obj && obj->gdiType == OBJ_REGION ? static_cast<RegionObject*>(obj) : nullptr;
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > 30) return nullptr;
  return Stock().sysBrushes[index];
}

HGDIOBJ GetStockObject(int index) {
  if (index == DEFAULT_GUI_FONT || index == SYSTEM_FONT || index == ANSI_VAR_FONT ||
      index == DEVICE_DEFAULT_FONT || index == ANSI_FIXED_FONT || index == OEM_FIXED_FONT ||
      index == SYSTEM_FIXED_FONT)
    return DefaultGuiFont();
  if (index < 0 || index >= 20) return nullptr;
  return Stock().objects[index];
}

BOOL DeleteObject(HGDIOBJ obj) {
  if (!obj) return FALSE;
  if (reinterpret_cast<std::uintptr_t>(obj) <= 31) return TRUE;
  if (!IsLive(obj)) return FALSE;
  if (IsStock(obj)) return TRUE;
  if (obj->selectCount.load() > 0) {
    obj->deletePending = true;
    if (obj->selectCount.load() > 0) return TRUE;
  }
  FreeObject(obj);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ obj) {
  if (!IsLive(obj)) return 0;
  return static_cast<DWORD>(obj->gdiType);
}

int GdiObjectCountForTesting(DWORD type) {
  std::lock_guard<std::mutex> guard(LiveLock());
  int count = 0;
  for (HGDIOBJ obj : Live()) {
    if (type != 0 && static_cast<DWORD>(obj->gdiType) != type) continue;
    if (!IsStock(obj)) ++count;
  }
  return count;
}

int GetObjectW(HGDIOBJ obj, int size, void* out) {
  if (!IsLive(obj)) return 0;
  if (auto* bmp = AsBitmap(obj)) {
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm;
    bm.bmWidth = bmp->image.width();
    bm.bmHeight = bmp->image.height();
    bm.bmBitsPixel = static_cast<WORD>(bmp->bitsPixel);
    bm.bmWidthBytes = bmp->mono ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
    bm.bmPlanes = 1;
    std::memcpy(out, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  if (auto* font = AsFont(obj)) {
    if (!out) return sizeof(LOGFONTW);
    if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
    std::memcpy(out, &font->lf, sizeof(LOGFONTW));
    return sizeof(LOGFONTW);
  }
  if (auto* pen = AsPen(obj)) {
    if (!out) return sizeof(LOGPEN);
    if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
    LOGPEN lp;
    lp.lopnStyle = static_cast<UINT>(pen->style);
    lp.lopnWidth.x = pen->width;
    lp.lopnColor = pen->color;
    std::memcpy(out, &lp, sizeof lp);
    return sizeof(LOGPEN);
  }
  if (auto* brush = AsBrush(obj)) {
    if (!out) return sizeof(LOGBRUSH);
    if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
    LOGBRUSH lb;
    lb.lbStyle = brush->style;
    lb.lbColor = brush->color;
    lb.lbHatch = static_cast<std::uintptr_t>(brush->hatch);
    std::memcpy(out, &lb, sizeof lb);
    return sizeof(LOGBRUSH);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Object creation.

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* p = new PenObject;
  p->gdiType = OBJ_PEN;
  p->style = style & PS_STYLE_MASK;
  p->width = std::max(width, 1);
  p->color = color;
  if (p->style != PS_SOLID && p->style != PS_NULL && p->style != PS_INSIDEFRAME && p->width > 1)
    p->style = PS_SOLID;  // styled pens are one pixel wide only
  return Register(p);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
  auto* p = new PenObject;
  p->gdiType = OBJ_PEN;
  p->style = static_cast<int>(style & PS_STYLE_MASK);
  p->width = (style & PS_GEOMETRIC) ? std::max<int>(static_cast<int>(width), 1) : 1;
  p->color = brush ? brush->lbColor : 0;
  if (brush && brush->lbStyle == BS_NULL) p->style = PS_NULL;
  return Register(p);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new BrushObject;
  b->gdiType = OBJ_BRUSH;
  b->color = color;
  return Register(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  auto* b = new BrushObject;
  b->gdiType = OBJ_BRUSH;
  b->style = lb->lbStyle;
  b->color = lb->lbColor;
  b->hatch = static_cast<int>(lb->lbHatch);
  if (b->style == BS_PATTERN) {
    BitmapObject* bmp = AsBitmap(reinterpret_cast<HGDIOBJ>(lb->lbHatch));
    if (!bmp) {
      delete b;
      return nullptr;
    }
    b->pattern = bmp->image.convertToFormat(QImage::Format_RGB32);
  }
  return Register(b);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  BitmapObject* bmp = AsBitmap(bitmap);
  if (!bmp || !IsLive(bitmap)) return nullptr;
  auto* b = new BrushObject;
  b->gdiType = OBJ_BRUSH;
  b->style = BS_PATTERN;
  b->pattern = bmp->image.convertToFormat(QImage::Format_RGB32);
  b->monoPattern = bmp->mono;
  return Register(b);
}

HBRUSH CreateHatchBrush(int style, COLORREF color) {
  auto* b = new BrushObject;
  b->gdiType = OBJ_BRUSH;
  b->style = BS_HATCHED;
  b->hatch = style;
  b->color = color;
  return Register(b);
}

