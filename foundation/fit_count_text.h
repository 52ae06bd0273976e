// The count text that fits a fixed room: the large-number rule's text when
// it fits, else the same count with fewer decimals, then in 亿.
#pragma once

#include "platform/gdi/win_gdi.h"

#include <cstdint>

// The count text of value that is at most room pixels wide in the DC's
// font: the usual count text (FormatCount) when it fits; else, in this
// order, one and no decimal in the same unit, then 亿 with two, one and no
// decimal; the shortest of these when none fits. Never fewer than two
// significant digits, and never "10000万" (that is 1.00亿). Returns the
// text's width.
int FitCountText(HDC dc, int64_t value, int room, char16_t* out, int outSize);
