// Tests: the texts drawn while a DrawnTextLog lives (one at a time per
// process).
#pragma once

#include "platform/gdi/win_gdi.h"

#include <string>
#include <vector>

// Every line DrawTextW, ExtTextOutW or TextOutW paints is kept with
// the rectangle the text extents give it (origin as drawn, width and height
// as GetTextExtentPoint32W tells) and the cell it was meant for: the
// DrawTextW rectangle or the ETO_CLIPPED one, else the DC's clip box. A
// BitBlt carries the texts of the copied part of its source to the
// destination (translated, cut to the copied part), so a panel painted into
// a memory picture and copied to its window is seen in the window; a BitBlt
// or FillRect that paints over a whole text forgets it, and the same text
// drawn again at the same place is kept once.
struct DrawnText {
  std::u16string text;
  RECT rect;        // the text's extent, in the coordinates of the window asked for
  RECT cell;        // where the text was meant to stand
  bool whole;       // shown whole: inside its cell, the picture and the visible region
                    // (not under a child window), also through every copy
};

class DrawnTextLog {
 public:
  DrawnTextLog();
  ~DrawnTextLog();
  DrawnTextLog(const DrawnTextLog&) = delete;
  DrawnTextLog& operator=(const DrawnTextLog&) = delete;
  // Forgets everything kept so far.
  void Clear();
  // The texts kept on the picture of the window that lie in its client
  // area, in client coordinates, in drawing order.
  std::vector<DrawnText> InWindow(HWND hwnd) const;
  // The texts kept on the picture a DC draws on (a memory DC's bitmap), in
  // the DC's coordinates, in drawing order.
  std::vector<DrawnText> OnPicture(HDC dc) const;
};
