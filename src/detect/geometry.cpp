/*
 * Turns fractions and ratios into whole pixels, and pixel ranges into the window positions that
 * fit an image.
 */
#include <algorithm>
#include <climits>
#include <cmath>

#include "detect/detect.h"
#include "detect/scan.h"

// Casting NaN or an out-of-range double to int is undefined, so those are settled first.
int TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  return int(value);
}

int FractionToPixel(int size, float fraction) { return TruncateToInt(double(size) * double(fraction)); }

PixelRegion RegionPixels(const PositionRect& region, int width, int height) {
  return {FractionToPixel(height, region.fBottom), FractionToPixel(height, region.fTop),
          FractionToPixel(width, region.fLeft), FractionToPixel(width, region.fRight)};
}

int WindowWidth(int N, float widthHeightRatio) { return TruncateToInt(double(N) * double(widthHeightRatio)); }

// Truncated once, after the whole product: N 5 with ratios 0.5 and 1.5 gives 18, from 18.75.
int MinimumFill(int N, float ballWindowRatio, float widthHeightRatio) {
  return TruncateToInt(double(N) * double(N) * double(ballWindowRatio) * double(widthHeightRatio));
}

// Ends are exclusive: W 100 and Ww 10 cap x at 91, so the last window covers columns 90 to 99.
WindowPositions FittingPositions(int64_t xBegin, int64_t xEnd, int64_t yBegin, int64_t yEnd, int W, int H,
                                 int N, int Ww) {
  // Also keeps the upper bounds below at 1 or more, as clamp needs them not under 0.
  if (N < 1 || Ww < 1 || N > H || Ww > W) return {};
  // A position whose window would reach past the image is skipped, never clipped.
  return {int(std::clamp<int64_t>(xBegin, 0, W - Ww + 1)), int(std::clamp<int64_t>(xEnd, 0, W - Ww + 1)),
          int(std::clamp<int64_t>(yBegin, 0, H - N + 1)), int(std::clamp<int64_t>(yEnd, 0, H - N + 1))};
}
