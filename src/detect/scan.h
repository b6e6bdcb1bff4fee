// Helpers the detection stages share: checks on the images they get and a fast scan for
// detected pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "detect/detect.h"
#include "workspace/image.h"

// The buffer is there and its bytes agree with its size.
inline bool IsWhole(const ImageBuffer* image) {
  return image && image->m_nWidth >= 0 && image->m_nHeight >= 0 &&
         image->bytes.size() == size_t(image->m_nWidth) * size_t(image->m_nHeight) * 3;
}
inline bool SameSize(const ImageBuffer* a, const ImageBuffer* b) {
  return IsWhole(a) && IsWhole(b) && a->m_nWidth == b->m_nWidth && a->m_nHeight == b->m_nHeight;
}

// The 3 * pixels bytes from p on are all 0: the first is 0 and each equals the next (memcmp
// is the fastest scan the library offers).
inline bool AllZero(const uint8_t* p, int pixels) {
  return pixels <= 0 || (p[0] == 0 && std::memcmp(p, p + 1, 3 * size_t(pixels) - 1) == 0);
}

// Sets the 3 * pixels bytes from p on to 0 unless they are 0 already: a map is mostly empty, and
// reading it costs less than writing it.
inline void ClearUnlessClear(uint8_t* p, int pixels) {
  if (!AllZero(p, pixels)) std::memset(p, 0, 3 * size_t(pixels));
}

// Sets every byte of the map outside the columns [x0, x1) of the rows [y0, y1) to 0; the caller
// writes every byte inside. The rectangle lies within the map.
inline void ClearAround(ImageBuffer& map, int x0, int x1, int y0, int y1) {
  const int W = map.m_nWidth, H = map.m_nHeight;
  const bool none = x0 >= x1 || y0 >= y1;
  for (int y = 0; y < H; ++y) {
    uint8_t* row = map.Pixel(0, y);
    if (none || y < y0 || y >= y1) {
      ClearUnlessClear(row, W);
    } else {
      ClearUnlessClear(row, x0);
      ClearUnlessClear(row + 3 * size_t(x1), W - x1);
    }
  }
}

// The smallest area that holds both.
inline MarkedArea Union(const MarkedArea& a, const MarkedArea& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::max(a.x1, b.x1), std::min(a.y0, b.y0), std::max(a.y1, b.y1)};
}

// Grows area to hold the pixels [first, last] of row y.
inline void AddRun(MarkedArea& area, int y, int first, int last) { area = Union(area, {first, last + 1, y, y + 1}); }

// Calls visit(first, last) for every run of pixels of the row whose byte 0 is 255, left to
// right, over the columns [begin, end). Maps are mostly empty: an empty row is passed over at
// once, and so is every group of eight pixels whose bytes are all 0.
template <class Visit>
inline void ForEachDetectedRun(const uint8_t* row, int begin, int end, Visit visit) {
  if (AllZero(row + 3 * size_t(begin), end - begin)) return;
  int x = begin;
  int runStart = -1;
  while (x < end) {
    if (runStart < 0 && x + 8 <= end) {
      uint64_t w[3];
      std::memcpy(w, row + 3 * size_t(x), 24);
      if ((w[0] | w[1] | w[2]) == 0) {
        x += 8;
        continue;
      }
    }
    const bool detected = row[3 * size_t(x)] == 255;
    if (detected && runStart < 0) runStart = x;
    if (!detected && runStart >= 0) {
      visit(runStart, x - 1);
      runStart = -1;
    }
    ++x;
  }
  if (runStart >= 0) visit(runStart, end - 1);
}

// The positions (lower-left pixels) [x0, x1) x [y0, y1) of N x Ww windows that lie in the
// region's ranges and whose window lies wholly inside a W x H image. Empty when the window
// holds no pixel.
struct WindowPositions {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};
WindowPositions FittingPositions(int64_t xBegin, int64_t xEnd, int64_t yBegin, int64_t yEnd, int W, int H,
                                 int N, int Ww);

// Sets byte `role` of every pixel of the N x Ww window at (x0, y0) to value.
inline void MarkWindow(ImageBuffer& map, int x0, int y0, int N, int Ww, int role, uint8_t value) {
  for (int y = y0; y < y0 + N; ++y) {
    uint8_t* p = map.Pixel(x0, y) + role;
    for (int i = 0; i < Ww; ++i) p[3 * i] = value;
  }
}
