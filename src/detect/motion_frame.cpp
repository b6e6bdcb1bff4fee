// A frame reduced for the camera-motion estimate: a pyramid of smoothed grey images, the finest
// a half or a quarter of the frame's size, and a fingerprint that tells the frame again.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "detect/camera_motion.h"
#include "detect/scan.h"
#include "detect/widest.h"

namespace {

using Grey = MotionLevel;

// One row of the level: the bytes of the frame's `factor` rows from `first` on (`stride` bytes
// apart) summed as they lie into sums, which every vector width does wide; their grey mix
// r + 2g + b per pixel into grey, which only the wider instruction sets take apart in vectors;
// then the sums of `factor` neighbouring pixels, rounded down by `shift`, into out.
ZELVARO_WIDEST
void ReduceRow(const uint8_t* first, size_t stride, int factor, int width, int shift, uint16_t* __restrict sums,
               uint16_t* __restrict grey, int16_t* __restrict out) {
  const size_t bytes = 3 * size_t(width);
  for (size_t i = 0; i < bytes; ++i) sums[i] = first[i];
  for (int k = 1; k < factor; ++k) {
    const uint8_t* __restrict row = first + size_t(k) * stride;
    for (size_t i = 0; i < bytes; ++i) sums[i] = uint16_t(sums[i] + row[i]);
  }
  for (int p = 0; p < width; ++p) grey[p] = uint16_t(sums[3 * p] + 2 * sums[3 * p + 1] + sums[3 * p + 2]);
  const int w = width / factor, round = 1 << shift >> 1;
  // The usual factors spelt out, so that the compiler knows the stride.
  if (factor == 2)
    for (int x = 0; x < w; ++x) out[x] = int16_t((grey[2 * x] + grey[2 * x + 1] + round) >> shift);
  else if (factor == 4)
    for (int x = 0; x < w; ++x)
      out[x] = int16_t((grey[4 * x] + grey[4 * x + 1] + grey[4 * x + 2] + grey[4 * x + 3] + round) >> shift);
  else
    for (int x = 0; x < w; ++x) {
      int total = 0;
      for (int k = 0; k < factor; ++k) total += grey[factor * x + k];
      out[x] = int16_t((total + round) >> shift);
    }
}

// The frame averaged over factor x factor blocks, in grey values r + 2g + b (0 .. 1020, a
// quarter of a grey level apart). A pixel's grey summed over up to 64 rows stays within 16 bits.
Grey Reduce(const ImageBuffer& frame, int factor) {
  Grey g{frame.m_nWidth / factor, frame.m_nHeight / factor, {}};
  g.v.resize(size_t(g.w) * size_t(g.h));
  std::vector<uint16_t> sums(3 * size_t(g.w) * size_t(factor)), grey(size_t(g.w) * size_t(factor));
  int shift = 0;  // factor is a power of two: the block's mean is a shift
  while ((1 << shift) < factor * factor) ++shift;
  const size_t stride = 3 * size_t(frame.m_nWidth);
  for (int y = 0; y < g.h; ++y)
    ReduceRow(frame.Pixel(0, y * factor), stride, factor, g.w * factor, shift, sums.data(), grey.data(), &g.v[size_t(y) * size_t(g.w)]);
  return g;
}

// The grey values are at most 1020, so the sums of four of them below stay within 16 bits, where
// the compiler packs the most of them into a vector.
ZELVARO_WIDEST
void HalveRow(const int16_t* __restrict a, const int16_t* __restrict b, int w, int16_t* __restrict out) {
  for (int x = 0; x < w; ++x)
    out[x] = int16_t(uint16_t(uint16_t(a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2)) >> 2);
}

ZELVARO_WIDEST
void SmoothAlongRow(const int16_t* __restrict a, int w, int16_t* __restrict out) {
  out[0] = a[0];
  out[w - 1] = a[w - 1];
  for (int x = 1; x + 1 < w; ++x) out[x] = int16_t(uint16_t(uint16_t(a[x - 1] + 2 * a[x] + a[x + 1] + 2)) >> 2);
}

ZELVARO_WIDEST
void SmoothAcrossRows(const int16_t* __restrict a, const int16_t* __restrict b, const int16_t* __restrict c, int w,
                      int16_t* __restrict out) {
  for (int x = 0; x < w; ++x) out[x] = int16_t(uint16_t(uint16_t(a[x] + 2 * b[x] + c[x] + 2)) >> 2);
}

Grey Halve(const Grey& in) {
  Grey g{in.w / 2, in.h / 2, {}};
  g.v.resize(size_t(g.w) * size_t(g.h));
  for (int y = 0; y < g.h; ++y) {
    const int16_t* a = &in.v[size_t(2 * y) * size_t(in.w)];
    HalveRow(a, a + in.w, g.w, &g.v[size_t(y) * size_t(g.w)]);
  }
  return g;
}

// The level smoothed by [1 2 1] / 4 along rows and columns: a sharp edge then spans a few
// pixels, so that the costs of neighbouring shifts differ and the gradients reach past a
// pixel's step. The outermost rows and columns are not smoothed across.
Grey Smooth(Grey in) {
  if (in.w < 3 || in.h < 3) return in;
  // Rows smoothed along, three at a time: row y is smoothed across from rows y - 1 .. y + 1 and
  // written over, after row y + 1 was read.
  const size_t w = size_t(in.w);
  std::vector<int16_t> along(3 * w);
  const auto slot = [&](size_t y) { return &along[(y % 3) * w]; };
  SmoothAlongRow(&in.v[0], in.w, slot(0));
  SmoothAlongRow(&in.v[w], in.w, slot(1));
  std::copy(slot(0), slot(0) + w, in.v.begin());
  for (size_t y = 1; y + 1 < size_t(in.h); ++y) {
    SmoothAlongRow(&in.v[(y + 1) * w], in.w, slot(y + 1));
    SmoothAcrossRows(slot(y - 1), slot(y), slot(y + 1), in.w, &in.v[y * w]);
  }
  const size_t last = size_t(in.h) - 1;
  std::copy(slot(last), slot(last) + w, in.v.begin() + ptrdiff_t(last * w));
  return in;
}

// The finest level keeps at least 256 columns where the frame has them (a quarter of a
// 1280-wide frame's, half of a 640-wide's; half of a smaller one's); the coarsest is below 160
// columns, and its search over whole pixels reaches about a thirtieth of the frame's width.
int FinestFactor(int width) {
  int factor = 2;
  while (factor < 64 && width / (2 * factor) >= 256) factor *= 2;
  return factor;
}

}  // namespace

// Four interleaved hashes of every step-th byte: each multiply waits only for its own lane's.
uint64_t FrameFingerprint(const ImageBuffer& frame) {
  const uint64_t start = 0xcbf29ce484222325ULL ^ (uint64_t(uint32_t(frame.m_nWidth)) << 32 | uint32_t(frame.m_nHeight));
  uint64_t h[4] = {start, start + 1, start + 2, start + 3};
  const size_t n = frame.bytes.size();
  const size_t step = std::max<size_t>(1, n / 8192) | 1;
  size_t i = 0;
  for (; i + 3 * step < n; i += 4 * step)
    for (int lane = 0; lane < 4; ++lane) h[lane] = (h[lane] ^ frame.bytes[i + size_t(lane) * step]) * 0x100000001b3ULL;
  for (; i < n; i += step) h[0] = (h[0] ^ frame.bytes[i]) * 0x100000001b3ULL;
  return h[0] ^ (h[1] * 0x9e3779b97f4a7c15ULL) ^ (h[2] * 0xc2b2ae3d27d4eb4fULL) ^ (h[3] * 0x165667b19e3779f9ULL);
}

MotionFrame PrepareMotionFrame(const ImageBuffer& frame) {
  MotionFrame m;
  if (!IsWhole(&frame) || frame.m_nWidth < 32 || frame.m_nHeight < 32) return m;
  m.width = frame.m_nWidth;
  m.height = frame.m_nHeight;
  m.factor = FinestFactor(frame.m_nWidth);
  m.fingerprint = FrameFingerprint(frame);
  m.levels.push_back(Smooth(Reduce(frame, m.factor)));
  while (m.levels.back().w >= 160 && m.levels.back().h >= 64) m.levels.push_back(Smooth(Halve(m.levels.back())));
  return m;
}

