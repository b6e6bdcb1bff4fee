#include <algorithm>
#include <cstdint>
#include <cstring>

#include "detect/detect.h"
#include "detect/scan.h"

namespace {

// The thresholds in plain ints: a pixel is white when R + G + B >= minimumSum and
// (B-G)^2 + (R-B)^2 < limit. No pixel whose bytes are all at most darkByte can be white.
struct WhiteTest {
  int minimumSum;
  int limit;
  int darkByte;  // -1: any pixel may be white
};

WhiteTest MakeWhiteTest(int intensityThreshold, int colorDiffThreshold) {
  // (R + G + B) / 3 > t exactly when R + G + B >= 3t + 3, for a negative t as well; sums lie in
  // 0..765 and colour differences in 0..130050, so the clamped values decide the same.
  const int64_t sum = 3 * int64_t(intensityThreshold) + 3;
  const int64_t square = int64_t(colorDiffThreshold) * int64_t(colorDiffThreshold);
  WhiteTest t;
  t.minimumSum = int(std::clamp<int64_t>(sum, 0, 766));
  t.limit = int(std::min<int64_t>(square, 130051));
  // Bytes of at most b sum to at most 3b, which falls short when 3b < minimumSum.
  t.darkByte = std::min((t.minimumSum - 1) / 3, 255);
  if (t.minimumSum == 0) t.darkByte = -1;
  return t;
}

// Pixel x of the row into out, all three bytes; true when it is white.
inline bool MarkPixel(const uint8_t* in, uint8_t* out, int x, const WhiteTest& t) {
  const int R = in[3 * x], G = in[3 * x + 1], B = in[3 * x + 2];
  const int D = (B - G) * (B - G) + (R - B) * (R - B);
  const bool white = R + G + B >= t.minimumSum && D < t.limit;
  out[3 * x] = white ? 255 : 0;
  out[3 * x + 1] = out[3 * x + 2] = 0;
  return white;
}

// Some of the 48 bytes from p on (16 pixels) is above limit.
bool AnyByteAbove(const uint8_t* p, uint8_t limit) {
  using Bytes = uint8_t __attribute__((vector_size(16)));
  Bytes a, b, c;
  std::memcpy(&a, p, 16);
  std::memcpy(&b, p + 16, 16);
  std::memcpy(&c, p + 32, 16);
  const auto above = (a > limit) | (b > limit) | (c > limit);
  uint64_t half[2];
  std::memcpy(half, &above, 16);
  return (half[0] | half[1]) != 0;
}

}  // namespace

MarkedArea FindWhitePixels(const ImageBuffer* source, ImageBuffer* target, int intensityThreshold,
                           int colorDiffThreshold, const PositionRect& region) {
  if (!IsWhole(target)) return {};
  if (!SameSize(source, target) || source == target) return {0, target->m_nWidth, 0, target->m_nHeight};
  const int W = source->m_nWidth, H = source->m_nHeight;
  const PixelRegion r = RegionPixels(region, W, H);
  // Rows and columns of the region outside the image are not there to be read.
  const int r0 = std::max(r.r0, 0), r1 = std::min(r.r1, H);
  const int c0 = std::max(r.c0, 0), c1 = std::min(r.c1, W);
  ClearAround(*target, c0, c1, r0, r1);
  const WhiteTest t = MakeWhiteTest(intensityThreshold, colorDiffThreshold);
  MarkedArea marks;
  for (int y = r0; y < r1 && c0 < c1; ++y) {
    const uint8_t* in = source->Pixel(0, y);
    uint8_t* out = target->Pixel(0, y);
    int first = -1, last = -1;
    auto mark = [&](int x) {
      if (!MarkPixel(in, out, x, t)) return;
      if (first < 0) first = x;
      last = x;
    };
    int x = c0;
    // Most of a frame is darker than white: sixteen dark pixels at a time are passed over.
    if (t.darkByte >= 0)
      for (; x + 16 <= c1; x += 16) {
        if (!AnyByteAbove(in + 3 * x, uint8_t(t.darkByte))) {
          std::memset(out + 3 * x, 0, 48);
          continue;
        }
        for (int i = x; i < x + 16; ++i) mark(i);
      }
    for (; x < c1; ++x) mark(x);
    if (first >= 0) AddRun(marks, y, first, last);
  }
  return marks;
}

MarkedArea MarkMovingBrightPixels(const ImageBuffer* current, const ImageBuffer* previous, ImageBuffer* target,
                                  int intensityThreshold, int colorDiffThreshold, int increase,
                                  const PositionRect& region, MarkedArea marks) {
  if (!IsWhole(target) || !SameSize(current, target) || !SameSize(previous, target) || current == target ||
      previous == target)
    return marks;
  const int W = current->m_nWidth, H = current->m_nHeight;
  const PixelRegion r = RegionPixels(region, W, H);
  const int r0 = std::max(r.r0, 0), r1 = std::min(r.r1, H);
  const int c0 = std::max(r.c0, 0), c1 = std::min(r.c1, W);
  // Sums of the three bytes, as the white test's.
  const int64_t least = std::clamp<int64_t>(3 * int64_t(intensityThreshold) + 3, 0, 766);
  const int64_t rise = std::clamp<int64_t>(3 * int64_t(increase), 0, 766);
  // Nearly colourless: twice the white test's colour difference, for the encoder's mixing of a
  // small ball's colour with its surroundings'; skin and the dirt stay out.
  const int64_t colourLimit = std::min<int64_t>(4 * int64_t(colorDiffThreshold) * colorDiffThreshold, 130051);
  for (int y = r0; y < r1; ++y) {
    const uint8_t* now = current->Pixel(0, y);
    const uint8_t* before = previous->Pixel(0, y);
    uint8_t* out = target->Pixel(0, y);
    int first = -1, last = -1;
    for (int x = c0; x < c1; ++x) {
      const int sum = now[3 * x] + now[3 * x + 1] + now[3 * x + 2];
      const int was = before[3 * x] + before[3 * x + 1] + before[3 * x + 2];
      if (sum < least || sum - was <= rise) continue;
      const int R = now[3 * x], G = now[3 * x + 1], B = now[3 * x + 2];
      if ((B - G) * (B - G) + (R - B) * (R - B) >= colourLimit) continue;
      out[3 * x] = 255;
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) AddRun(marks, y, first, last);
  }
  return marks;
}
