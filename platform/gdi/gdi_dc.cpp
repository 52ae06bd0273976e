// Device contexts: window and memory DCs, their effective clip, saving and
// restoring their state, selecting objects, and their attributes (colours,
// modes, origins).
#include <atomic>

#include "platform/gdi/gdi_objects.h"

using namespace gdi;

const QRegion& HDC__::Clip() {
  if (!clipDirty) return clipCache;
  QRegion r = hasVis ? vis : QRegion(ImageRect());
  if (s.hasClip) r &= s.clip.translated(deviceOrigin);
  r &= QRegion(ImageRect());
  clipCache = r;
  clipDirty = false;
  return clipCache;
}

namespace {

void InitDcState(HDC dc) {
  dc->s.pen = static_cast<PenObject*>(GetStockObject(BLACK_PEN));
  dc->s.brush = static_cast<BrushObject*>(GetStockObject(WHITE_BRUSH));
  dc->s.font = DefaultGuiFont();
  Retain(dc->s.pen);
  Retain(dc->s.brush);
  Retain(dc->s.font);
}

void ReleaseState(DcState& s) {
  Release(s.pen);
  Release(s.brush);
  Release(s.font);
  Release(s.bitmap);
}

void RetainState(DcState& s) {
  Retain(s.pen);
  Retain(s.brush);
  Retain(s.font);
  Retain(s.bitmap);
}

// Every drawing call checks its DC. A thread that draws checks the same DC
// again and again, so it keeps the last DC it found live together with the
// count of DCs freed by then: while no DC has been freed since, the same DC
// is live still and the set need not be searched. (A DC freed and another
// made at its address counts as a free, so the new one is searched.)
std::atomic<uint64_t> g_dcsFreed{0};
thread_local HDC t_lastLiveDc = nullptr;
thread_local uint64_t t_freedWhenSeen = 0;

// Takes the DC out of the live set; false when it was not in it.
bool UnregisterDc(HDC hdc) {
  std::lock_guard<std::mutex> guard(LiveLock());
  if (!LiveDcs().erase(hdc)) return false;
  g_dcsFreed.fetch_add(1, std::memory_order_release);
  return true;
}

}  // namespace

bool IsValidDc(HDC hdc) {
  if (!hdc) return false;
  if (hdc == t_lastLiveDc && g_dcsFreed.load(std::memory_order_acquire) == t_freedWhenSeen) return true;
  std::lock_guard<std::mutex> guard(LiveLock());
  if (LiveDcs().count(hdc) == 0) return false;
  t_lastLiveDc = hdc;
  t_freedWhenSeen = g_dcsFreed.load(std::memory_order_relaxed);  // frees change it only under the lock
  return true;
}

HDC MakeWindowDc(HWND hwnd, bool, const QRegion*) {
  auto* dc = new HDC__;
  dc->memory = false;
  dc->hwnd = hwnd;
  InitDcState(dc);
  std::lock_guard<std::mutex> guard(LiveLock());
  LiveDcs().insert(dc);
  return dc;
}

void FreeWindowDc(HDC hdc) {
  if (!UnregisterDc(hdc)) return;
  for (auto& s : hdc->saved) ReleaseState(s);
  ReleaseState(hdc->s);
  delete hdc;
}

HDC CreateCompatibleDC(HDC) {
  auto* dc = new HDC__;
  dc->memory = true;
  dc->defaultBitmap.reset(NewBitmap(1, 1, true));
  dc->defaultBitmap->stock = true;
  Register(dc->defaultBitmap.get());
  dc->s.bitmap = dc->defaultBitmap.get();
  dc->image = &dc->s.bitmap->image;
  InitDcState(dc);
  Retain(dc->s.bitmap);
  std::lock_guard<std::mutex> guard(LiveLock());
  LiveDcs().insert(dc);
  return dc;
}

BOOL DeleteDC(HDC hdc) {
  if (!IsValidDc(hdc) || !hdc->memory) {
    if (hdc && IsValidDc(hdc)) FreeWindowDc(hdc);
    return hdc ? TRUE : FALSE;
  }
  UnregisterDc(hdc);
  for (auto& s : hdc->saved) ReleaseState(s);
  ReleaseState(hdc->s);
  {
    std::lock_guard<std::mutex> guard(LiveLock());
    Live().erase(hdc->defaultBitmap.get());
  }
  delete hdc;
  return TRUE;
}

int SaveDC(HDC hdc) {
  if (!IsValidDc(hdc)) return 0;
  hdc->saved.push_back(hdc->s);
  RetainState(hdc->saved.back());
  return static_cast<int>(hdc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  if (!IsValidDc(hdc)) return FALSE;
  int n = static_cast<int>(hdc->saved.size());
  int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return FALSE;
  DcState target = hdc->saved[index];
  RetainState(target);
  ReleaseState(hdc->s);
  hdc->s = target;
  for (int i = index; i < n; ++i) ReleaseState(hdc->saved[i]);
  hdc->saved.resize(index);
  if (hdc->memory) hdc->image = &hdc->s.bitmap->image;
  hdc->ClipChanged();
  return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  if (!IsValidDc(hdc) || !obj) return nullptr;
  if (reinterpret_cast<std::uintptr_t>(obj) <= 31) return nullptr;
  if (!IsLive(obj)) return nullptr;
  HGDIOBJ previous = nullptr;
  switch (obj->gdiType) {
    case OBJ_PEN:
      previous = hdc->s.pen;
      hdc->s.pen = static_cast<PenObject*>(obj);
      break;
    case OBJ_BRUSH:
      previous = hdc->s.brush;
      hdc->s.brush = static_cast<BrushObject*>(obj);
      break;
    case OBJ_FONT:
      previous = hdc->s.font;
      hdc->s.font = static_cast<FontObject*>(obj);
      break;
    case OBJ_BITMAP: {
      if (!hdc->memory) return nullptr;
      auto* bmp = static_cast<BitmapObject*>(obj);
      previous = hdc->s.bitmap;
      hdc->s.bitmap = bmp;
      hdc->image = &bmp->image;
      hdc->ClipChanged();
      break;
    }
    case OBJ_REGION:
      return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(obj))));
    default:
      return nullptr;
  }
  Retain(obj);
  Release(previous);
  return previous;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  if (!IsValidDc(hdc)) return nullptr;
  switch (type) {
    case OBJ_PEN: return hdc->s.pen;
    case OBJ_BRUSH: return hdc->s.brush;
    case OBJ_FONT: return hdc->s.font;
    case OBJ_BITMAP: return hdc->s.bitmap;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// DC attributes.

#define DC_SETTER(Name, field, Type, fail)        \
  Type Name(HDC hdc, Type value) {                \
    if (!IsValidDc(hdc)) return fail;             \
    Type old = static_cast<Type>(hdc->s.field);   \
    hdc->s.field = value;                         \
    return old;                                   \
  }
DC_SETTER(SetTextColor, textColor, COLORREF, CLR_INVALID)
DC_SETTER(SetBkColor, bkColor, COLORREF, CLR_INVALID)
DC_SETTER(SetBkMode, bkMode, int, 0)
DC_SETTER(SetROP2, rop2, int, 0)
DC_SETTER(SetStretchBltMode, stretchMode, int, 0)
DC_SETTER(SetPolyFillMode, polyFillMode, int, 0)
DC_SETTER(SetTextAlign, textAlign, UINT, 0xFFFFFFFF)
DC_SETTER(SetDCBrushColor, dcBrushColor, COLORREF, CLR_INVALID)
DC_SETTER(SetDCPenColor, dcPenColor, COLORREF, CLR_INVALID)
#undef DC_SETTER

COLORREF GetTextColor(HDC hdc) { return IsValidDc(hdc) ? hdc->s.textColor : CLR_INVALID; }
COLORREF GetBkColor(HDC hdc) { return IsValidDc(hdc) ? hdc->s.bkColor : CLR_INVALID; }
int GetBkMode(HDC hdc) { return IsValidDc(hdc) ? hdc->s.bkMode : 0; }
int GetROP2(HDC hdc) { return IsValidDc(hdc) ? hdc->s.rop2 : 0; }
UINT GetTextAlign(HDC hdc) { return IsValidDc(hdc) ? hdc->s.textAlign : 0; }

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) {
  if (!IsValidDc(hdc)) return FALSE;
  if (old) *old = POINT{hdc->s.viewportOrg.x(), hdc->s.viewportOrg.y()};
  hdc->s.viewportOrg = QPoint(x, y);
  return TRUE;
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old) {
  if (!IsValidDc(hdc)) return FALSE;
  return SetViewportOrgEx(hdc, hdc->s.viewportOrg.x() + dx, hdc->s.viewportOrg.y() + dy, old);
}
BOOL GetViewportOrgEx(HDC hdc, POINT* org) {
  if (!IsValidDc(hdc) || !org) return FALSE;
  *org = POINT{hdc->s.viewportOrg.x(), hdc->s.viewportOrg.y()};
  return TRUE;
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) {
  if (!IsValidDc(hdc)) return FALSE;
  if (old) *old = POINT{hdc->s.brushOrg.x(), hdc->s.brushOrg.y()};
  hdc->s.brushOrg = QPoint(x, y);
  return TRUE;
}

int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

QImage* GetDCImage(HDC hdc, POINT* originInImage) {
  if (!IsValidDc(hdc)) return nullptr;
  if (originInImage) *originInImage = POINT{hdc->Offset().x(), hdc->Offset().y()};
  return hdc->image;
}

