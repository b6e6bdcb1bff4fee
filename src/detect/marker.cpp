#include <cmath>
#include <cstdlib>

#include "detect/detect.h"
#include "detect/scan.h"

void DrawWindowMarker(int A, int B, const ImageBuffer& source, ImageBuffer& target, float X, float Y, int T) {
  if (!SameSize(&source, &target)) return;
  // A centre that is not a number, or far outside any image, marks nothing.
  if (!(std::fabs(X) < 1e9f && std::fabs(Y) < 1e9f)) return;
  const int hA = A / 2, hB = B / 2;
  const int cx = int(X), cy = int(Y);
  for (int dy = -hA; dy < hA; ++dy) {
    const int y = cy + dy;
    if (y < 0 || y >= source.m_nHeight) continue;
    const bool rowBand = std::abs(dy + hA) <= T || std::abs(dy - hA) <= T;
    for (int dx = -hB; dx < hB; ++dx) {
      const int x = cx + dx;
      if (x < 0 || x >= source.m_nWidth) continue;  // the marker is clipped at the image's edges
      const bool band = rowBand || std::abs(dx + hB) <= T || std::abs(dx - hB) <= T;
      const uint8_t* in = source.Pixel(x, y);
      uint8_t* out = target.Pixel(x, y);
      for (int i = 0; i < 3; ++i) out[i] = band ? uint8_t(255 - in[i]) : in[i];
    }
  }
}
