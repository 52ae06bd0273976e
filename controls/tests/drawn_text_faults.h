// The faults of a window's or picture's drawn texts, read from the
// drawn-text log: texts that are cut, and texts that overlap or stand closer
// than the least gap on one line.
#pragma once

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/drawn_text_log.h"

namespace text_faults {

constexpr int kLeastGap = 4;

inline std::string Utf8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

inline std::string Describe(const DrawnText& t) {
  return "\"" + Utf8(t.text) + "\" (" + std::to_string(t.rect.left) + "," + std::to_string(t.rect.top) + ")-(" +
         std::to_string(t.rect.right) + "," + std::to_string(t.rect.bottom) + ")";
}

// A text is cut when it is not shown whole (shortened with dots, under a
// child window, outside the picture), or runs past its cell's sides, or
// more than a quarter of its line height past its cell's top or bottom (the
// extents include the font's leading; the chart painters' label cells are
// lower than their font's lines, so for them the quarter is allowed, also
// between neighbouring rows). Two texts share a line when they overlap by
// more than half a line's height.
inline std::vector<std::string> Faults(const std::vector<DrawnText>& texts, bool strictHeight) {
  std::vector<std::string> faults;
  for (const DrawnText& t : texts) {
    const int slack = strictHeight ? 0 : (t.rect.bottom - t.rect.top) / 4;
    const bool sides = t.rect.left >= t.cell.left && t.rect.right <= t.cell.right;
    const bool height = t.rect.top >= t.cell.top - slack && t.rect.bottom <= t.cell.bottom + slack;
    if (!sides || !height || (strictHeight && !t.whole))
      faults.push_back("not whole in its cell (" + std::to_string(t.cell.left) + "," + std::to_string(t.cell.top) +
                       ")-(" + std::to_string(t.cell.right) + "," + std::to_string(t.cell.bottom) +
                       "): " + Describe(t));
  }
  for (size_t i = 0; i < texts.size(); ++i)
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const RECT& a = texts[i].rect;
      const RECT& b = texts[j].rect;
      const int shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      const int lower = std::min(a.bottom - a.top, b.bottom - b.top);
      if (shared * 2 <= lower) {
        const int allowed = strictHeight ? 0 : lower / 4;
        if (shared > allowed && std::max(a.left, b.left) < std::min(a.right, b.right))
          faults.push_back("overlapping: " + Describe(texts[i]) + " and " + Describe(texts[j]));
        continue;  // different lines
      }
      const int gap = std::max(b.left - a.right, a.left - b.right);
      if (gap < kLeastGap)
        faults.push_back("closer than " + std::to_string(kLeastGap) + " px: " + Describe(texts[i]) + " and " +
                         Describe(texts[j]));
    }
  return faults;
}

}  // namespace text_faults
