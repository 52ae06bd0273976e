// The registry of live GDI objects and device contexts (gdi_objects.cpp):
// what the drawing sources check a handle against, and the selection counts
// that keep a selected object alive past DeleteObject. Not for use outside
// platform/gdi.
#pragma once

#include "platform/gdi/gdi_internal.h"

#include <mutex>
#include <unordered_set>

namespace gdi {

std::mutex& LiveLock();
std::unordered_set<HGDIOBJ>& Live();
std::unordered_set<HDC>& LiveDcs();

template <class T>
T* Register(T* obj) {
  std::lock_guard<std::mutex> guard(LiveLock());
  Live().insert(obj);
  return obj;
}

bool IsLive(HGDIOBJ obj);
// A DC holds each object it has selected; an object deleted while held is
// freed at its last release.
void Retain(HGDIOBJ obj);
void Release(HGDIOBJ obj);
// A new bitmap filled white (monochrome) or black, not yet registered.
BitmapObject* NewBitmap(int w, int h, bool mono, QImage::Format format = QImage::Format_RGB32);

}  // namespace gdi
