#include "controls/memory_picture.h"

void MemoryPicture::Rebuild(HWND, int width, int height) {
  Free();
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  made_ = true;
}

HDC MemoryPicture::Dc() const {
  if (!made_ || dc_) return dc_;
  // A bitmap compatible with the screen is the window's kind (colour).
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(nullptr, width_, height_) : nullptr;
  if (!dc || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return nullptr;
  }
  dc_ = dc;
  bitmap_ = bitmap;
  saved_ = SelectObject(dc_, bitmap_);
  SetBkMode(dc_, TRANSPARENT);
  if (font_ != nullptr) savedFont_ = SelectObject(dc_, font_);
  return dc_;
}

void MemoryPicture::UseFont(HGDIOBJ font) {
  if (!made_ || font == nullptr) return;
  font_ = font;
  if (!dc_) return;
  HGDIOBJ before = SelectObject(dc_, font);
  if (savedFont_ == nullptr) savedFont_ = before;
}

void MemoryPicture::Free() {
  if (!made_) return;
  if (dc_) {
    if (savedFont_ != nullptr) SelectObject(dc_, savedFont_);
    SelectObject(dc_, saved_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  dc_ = nullptr;
  bitmap_ = nullptr;
  saved_ = nullptr;
  savedFont_ = nullptr;
  font_ = nullptr;
  width_ = 0;
  height_ = 0;
  made_ = false;
}

void MemoryPicture::CopyTo(HDC dc) const {
  if (HDC picture = Dc()) ::BitBlt(dc, 0, 0, width_, height_, picture, 0, 0, SRCCOPY);
}
