// The memory picture a panel paints into: a memory DC and a bitmap of the
// client size selected into it. The owner guards it with its own lock and
// uses it on the UI thread only.
//
// The pixels are made when the picture is first used (Dc, CopyTo), not when
// it is sized: a window laid out but never drawn (a page made at start and
// not yet shown) holds no picture. A new picture is black, as it was when
// made at once.
#pragma once

#include "platform/gdi/win_gdi.h"

class MemoryPicture {
 public:
  MemoryPicture() = default;
  ~MemoryPicture() { Free(); }
  MemoryPicture(const MemoryPicture&) = delete;
  MemoryPicture& operator=(const MemoryPicture&) = delete;

  // Frees the old picture and sizes one of width x height, background mode
  // transparent, made at its first use. A size of 0 (or less) in either
  // direction leaves no picture: Made() is false and nothing is drawn.
  void Rebuild(HWND window, int width, int height);
  // Selects font into the picture for all later drawing; the DC's own font
  // is put back when the picture is freed, so the owner may then delete
  // font. Nothing without a picture.
  void UseFont(HGDIOBJ font);
  // Puts the replaced bitmap (and font) back and deletes the bitmap and the DC.
  void Free();
  // Copies the picture to dc at (0, 0); nothing without a picture.
  void CopyTo(HDC dc) const;

  // Whether the picture is sized (its pixels may not be made yet).
  bool Made() const { return made_; }
  // The picture's DC, its pixels made at the first call; null without a
  // picture or when none could be made.
  HDC Dc() const;
  // Whether the pixels are made.
  bool Drawn() const { return dc_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  bool made_ = false;
  mutable HDC dc_ = nullptr;
  mutable HBITMAP bitmap_ = nullptr;
  mutable HGDIOBJ saved_ = nullptr;      // the bitmap the DC held before
  mutable HGDIOBJ savedFont_ = nullptr;  // the font it held before UseFont
  HGDIOBJ font_ = nullptr;               // UseFont's font, selected when the pixels are made
  int width_ = 0;
  int height_ = 0;
};
