/*
 * Looks up the position of the row nearest a frame number, and marks in a target image the pixels
 * near a given point that grew brighter from one frame to the next.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "detect/detect.h"
#include "detect/scan.h"

bool FindNearestSplinePoint(const std::vector<PlanePoint>& rows, int frame, int* px, int* py) {
  float best = 10000.0f;
  const float target = float(frame);
  for (const PlanePoint& row : rows) {
    const float d = std::fabs(row.Frame - target);
    if (d < best) {
      best = d;
      *px = TruncateToInt(row.X);
      *py = TruncateToInt(row.Y);
    }
  }
  // A nearest row a whole frame or more away gives false, yet px and py may already hold its
  // position, so callers must check the result first.
  return best < 1.0f;
}

MarkedArea FindDifferencePixels(const ImageBuffer* current, const ImageBuffer* previous, ImageBuffer* target,
                                int N, int T, int px, int py) {
  if (!IsWhole(target)) return {};
  if (!SameSize(current, previous) || !SameSize(current, target) || target == current ||
      target == previous)
    return {0, target->m_nWidth, 0, target->m_nHeight};
  const int64_t reach = 3 * int64_t(N);  // |x - px| < 3N and |y - py| < 3N
  const int W = current->m_nWidth, H = current->m_nHeight;
  // The upper bounds are exclusive: with N = 14 and px = 100, x runs from 59 to 141. The 64-bit
  // sums cannot overflow before clamping.
  const int x0 = int(std::clamp<int64_t>(int64_t(px) - reach + 1, 0, W));
  const int x1 = int(std::clamp<int64_t>(int64_t(px) + reach, 0, W));
  const int y0 = int(std::clamp<int64_t>(int64_t(py) - reach + 1, 0, H));
  const int y1 = int(std::clamp<int64_t>(int64_t(py) + reach, 0, H));
  ClearAround(*target, x0, x1, y0, y1);
  MarkedArea marks;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* cur = current->Pixel(0, y);
    const uint8_t* prev = previous->Pixel(0, y);
    uint8_t* out = target->Pixel(0, y);
    int first = -1, last = -1;
    for (int x = x0; x < x1; ++x) {
      int sum = 0;
      // Channels that darkened count as zero, so they cannot cancel a gain in another.
      for (int i = 0; i < 3; ++i) sum += std::max(0, int(cur[3 * x + i]) - int(prev[3 * x + i]));
      // Integer division: for T = 20 the gains must total at least 63.
      const bool brighter = sum / 3 > T;
      out[3 * x] = brighter ? 255 : 0;
      out[3 * x + 1] = out[3 * x + 2] = 0;
      if (!brighter) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) AddRun(marks, y, first, last);
  }
  return marks;
}
