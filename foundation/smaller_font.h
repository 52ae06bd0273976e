// A smaller font of the UI face, for texts that do not fit their place in
// their own font (the shortened counts and the tick rows of the narrow
// panels, the charts' titles).
#pragma once

#include <functional>

#include "platform/gdi/win_gdi.h"

// The UI face at a raw cell height. CreateUiFont never goes below 16 pixels
// with the 微软雅黑 face, so a height under that needs this. The caller
// deletes the font.
HFONT CreateSmallerUiFont(int height);

// The cell height of the font selected into dc (16 when it cannot be read).
int SelectedFontHeight(HDC dc);

// Selects smaller fonts of the UI face into dc, one pixel lower at a time
// from the selected font's height down to smallest, until fits() holds (or
// the smallest is reached). Returns the font left selected, null when the
// DC's own font fitted, and sets *previous to the font it replaced: the
// caller selects *previous back and deletes the returned font.
HFONT SelectFittingSmallerFont(HDC dc, int smallest, const std::function<bool()>& fits, HGDIOBJ* previous);
