#include "foundation/fit_count_text.h"

#include "foundation/draw_helpers.h"
#include "foundation/number_formats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// "%.*f" of value / scale followed by unit.
void ScaledText(double value, double scale, int decimals, char16_t unit, char16_t* out, int outSize) {
  char text[kNumberTextSize];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value / scale);
  int i = 0;
  for (; i < n && i < outSize - 2 && text[i] != 0; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[i++] = unit;
  out[i] = 0;
}

}  // namespace

int FitCountText(HDC dc, int64_t value, int room, char16_t* out, int outSize) {
  if (!out || outSize < 3) return 0;
  FormatCount(value, out, outSize);
  int width = MeasureTextWidth(dc, out, 1);
  const double v = static_cast<double>(value);
  const double magnitude = std::fabs(v);
  if (width <= room || magnitude < 10000.0) return width;
  struct Step {
    double scale;
    char16_t unit;
    int decimals;
  };
  static constexpr Step kSteps[] = {{10000.0, u'万', 1},     {10000.0, u'万', 0},     {100000000.0, u'亿', 2},
                                    {100000000.0, u'亿', 1}, {100000000.0, u'亿', 0}};
  char16_t best[kNumberTextSize];
  std::memcpy(best, out, sizeof(char16_t) * static_cast<size_t>(std::min(outSize, kNumberTextSize)));
  best[kNumberTextSize - 1] = 0;
  int bestWidth = width;
  char16_t text[kNumberTextSize];
  for (const Step& step : kSteps) {
    if (step.unit == u'万' && magnitude >= 100000000.0) continue;  // already in 亿
    // Two significant digits at least: 0.22亿, never 0亿.
    const double shifted = magnitude / step.scale * std::pow(10.0, step.decimals);
    if (shifted < 10.0) continue;
    // 99,999,999 with no decimal would read "10000万": that is 1.00亿.
    if (step.unit == u'万' && std::round(shifted) >= 10000.0 * std::pow(10.0, step.decimals)) continue;
    ScaledText(v, step.scale, step.decimals, step.unit, text, std::min(outSize, kNumberTextSize));
    const int w = MeasureTextWidth(dc, text, 1);
    if (w < bestWidth) {
      std::memcpy(best, text, sizeof text);
      bestWidth = w;
    }
    if (w <= room) break;
  }
  const int n = std::min(outSize, kNumberTextSize);
  std::memcpy(out, best, sizeof(char16_t) * static_cast<size_t>(n));
  out[n - 1] = 0;
  return bestWidth;
}
