#include <cmath>
#include <cstdlib>

#include "detect/detect.h"
#include "detect/scan.h"

void DrawWindowMarker(int A, int B, const ImageBuffer& source, ImageBuffer& target, float X, float Y, int T,
                      int shiftX, int shiftY) {
  if (!SameSize(&source, &target)) return;
  // A centre that is not a number, or far outside any image, marks nothing.
  if (!(std::fabs(X) < 1e9f && std::fabs(Y) < 1e9f)) return;
  const int hA = A / 2, hB = B / 2;
  const int cx = int(X), cy = int(Y);
  // A shift beyond the image's size pastes nothing; the bound keeps the sums in range.
  if (std::abs(shiftX) > source.m_nWidth || std::abs(shiftY) > source.m_nHeight) return;
  for (int dy = -hA; dy < hA; ++dy) {
    const int y = cy + dy;
    if (y < 0 || y >= source.m_nHeight || y + shiftY < 0 || y + shiftY >= source.m_nHeight) continue;
    const bool rowBand = std::abs(dy + hA) <= T || std::abs(dy - hA) <= T;
    for (int dx = -hB; dx < hB; ++dx) {
      const int x = cx + dx;
      // The marker is clipped at the image's edges.
      if (x < 0 || x >= source.m_nWidth || x + shiftX < 0 || x + shiftX >= source.m_nWidth) continue;
      const bool band = rowBand || std::abs(dx + hB) <= T || std::abs(dx - hB) <= T;
      const uint8_t* in = source.Pixel(x, y);
      uint8_t* out = target.Pixel(x + shiftX, y + shiftY);
      for (int i = 0; i < 3; ++i) out[i] = band ? uint8_t(255 - in[i]) : in[i];
    }
  }
}
