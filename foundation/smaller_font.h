// A smaller font of the UI face, for texts that do not fit their place in
// their own font (the shortened counts and the tick rows of the narrow
// panels, the charts' titles).
#pragma once

#include "platform/gdi/win_gdi.h"

// The UI face at a raw cell height. CreateUiFont never goes below 16 pixels
// with the 微软雅黑 face, so a height under that needs this. The caller
// deletes the font.
HFONT CreateSmallerUiFont(int height);

// The cell height of the font selected into dc (16 when it cannot be read).
int SelectedFontHeight(HDC dc);
