#include "foundation/smaller_font.h"

#include "foundation/draw_helpers.h"

HFONT CreateSmallerUiFont(int height) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     CLEARTYPE_QUALITY, 32, GetUiFontFace());
}

int SelectedFontHeight(HDC dc) {
  TEXTMETRICW tm{};
  return GetTextMetricsW(dc, &tm) ? static_cast<int>(tm.tmHeight) : 16;
}

HFONT SelectFittingSmallerFont(HDC dc, int smallest, const std::function<bool()>& fits, HGDIOBJ* previous) {
  HFONT smaller = nullptr;
  *previous = nullptr;
  if (fits()) return nullptr;
  for (int height = SelectedFontHeight(dc) - 1; height >= smallest; --height) {
    HFONT font = CreateSmallerUiFont(height);
    HGDIOBJ was = SelectObject(dc, font);
    if (!smaller) *previous = was;
    if (smaller) DeleteObject(smaller);
    smaller = font;
    if (fits()) break;
  }
  return smaller;
}
