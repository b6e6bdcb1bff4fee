#include <algorithm>
#include <cstdint>

#include "detect/detect.h"
#include "detect/scan.h"

void FindWhitePixels(const ImageBuffer* source, ImageBuffer* target, int intensityThreshold,
                     int colorDiffThreshold, const PositionRect& region) {
  if (!SameSize(source, target) || source == target) return;
  std::fill(target->bytes.begin(), target->bytes.end(), uint8_t(0));
  const int W = source->m_nWidth, H = source->m_nHeight;
  const PixelRegion r = RegionPixels(region, W, H);
  // Rows and columns of the region outside the image are not there to be read.
  const int r0 = std::max(r.r0, 0), r1 = std::min(r.r1, H);
  const int c0 = std::max(r.c0, 0), c1 = std::min(r.c1, W);
  // In 64 bits, so that a huge threshold squares without overflow.
  const int64_t limit = int64_t(colorDiffThreshold) * int64_t(colorDiffThreshold);
  // (R + G + B) / 3 > t exactly when R + G + B >= 3t + 3, for a negative t as well.
  const int64_t minimumSum = 3 * int64_t(intensityThreshold) + 3;
  for (int y = r0; y < r1; ++y) {
    const uint8_t* in = source->Pixel(0, y);
    uint8_t* out = target->Pixel(0, y);
    for (int x = c0; x < c1; ++x) {
      const int R = in[3 * x], G = in[3 * x + 1], B = in[3 * x + 2];
      const int D = (B - G) * (B - G) + (R - B) * (R - B);
      out[3 * x] = (R + G + B >= minimumSum && D < limit) ? 255 : 0;
    }
  }
}
