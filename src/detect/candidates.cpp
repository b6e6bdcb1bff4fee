// "Find Cand.": ball-sized windows holding a compact blob of detected pixels with a clean margin.
#include <algorithm>
#include <vector>

#include "detect/detect.h"
#include "detect/scan.h"

namespace {

// Detected pixels allowed on a window's border.
constexpr int kBorderTolerance = 0;

// No detected pixel on the border, and no border pixel inside a window marked before.
bool BorderIsClean(const ImageBuffer& map, int x0, int y0, int N, int Ww) {
  int B = 0;
  for (int i = 0; i < N; ++i) {
    const uint8_t* left = map.Pixel(x0, y0 + i);
    const uint8_t* right = map.Pixel(x0 + Ww - 1, y0 + i);
    B += (left[0] == 255) + (right[0] == 255);
    if (left[1] == 255 || right[1] == 255 || B > kBorderTolerance) return false;
  }
  for (int j = 0; j < Ww; ++j) {
    const uint8_t* bottom = map.Pixel(x0 + j, y0);
    const uint8_t* top = map.Pixel(x0 + j, y0 + N - 1);
    B += (bottom[0] == 255) + (top[0] == 255);
    if (bottom[1] == 255 || top[1] == 255 || B > kBorderTolerance) return false;
  }
  return true;
}

// Adds delta to the count of every column of row y that is detected, over [first, last].
void CountRow(const ImageBuffer& map, int y, int first, int last, int delta, std::vector<int>& columns,
              int& total) {
  ForEachDetectedRun(map.Pixel(0, y), first, last + 1, [&](int a, int b) {
    for (int x = a; x <= b; ++x) columns[size_t(x)] += delta;
    total += delta * (b - a + 1);
  });
}

}  // namespace

void FindCandidateWindows(ImageBuffer* map, int N, float ballWindowRatio, float widthHeightRatio,
                          const PositionRect& region) {
  if (!IsWhole(map)) return;
  const int W = map->m_nWidth, H = map->m_nHeight;
  const int Ww = WindowWidth(N, widthHeightRatio);
  const int Fmin = MinimumFill(N, ballWindowRatio, widthHeightRatio);
  const PixelRegion r = RegionPixels(region, W, H);
  if (r.r0 >= r.r1) return;
  const WindowPositions at = FittingPositions(r.c0, r.c1, r.r0, r.r1, W, H, N, Ww);
  if (at.empty()) return;

  // The interior count S of a position is the sum of per-column counts over the interior's
  // columns; the column counts follow the interior rows up the image one row at a time. They
  // are kept between calls so that a scan allocates only when the frame grows.
  static thread_local std::vector<int> columns;
  const bool hasInterior = N > 2 && Ww > 2;
  const int firstColumn = at.x0 + 1, lastColumn = at.x1 - 1 + Ww - 2;
  int total = 0;  // the column counts summed over [firstColumn, lastColumn]
  if (hasInterior) {
    if (columns.size() < size_t(W)) columns.resize(size_t(W));
    std::fill(columns.begin() + firstColumn, columns.begin() + lastColumn + 1, 0);
    for (int y = at.y0 + 1; y <= at.y0 + N - 2; ++y) CountRow(*map, y, firstColumn, lastColumn, 1, columns, total);
  }

  for (int y0 = at.y0; y0 < at.y1; ++y0) {
    if (hasInterior && y0 > at.y0) {
      CountRow(*map, y0, firstColumn, lastColumn, -1, columns, total);
      CountRow(*map, y0 + N - 2, firstColumn, lastColumn, 1, columns, total);
    }
    if (total <= Fmin) continue;  // no position of this row can hold more than the whole band
    int S = 0;
    if (hasInterior)
      for (int x = at.x0 + 1; x <= at.x0 + Ww - 2; ++x) S += columns[size_t(x)];
    for (int x0 = at.x0; x0 < at.x1; ++x0) {
      if (hasInterior && x0 > at.x0) S += columns[size_t(x0 + Ww - 2)] - columns[size_t(x0)];
      if (S <= Fmin) continue;
      if (BorderIsClean(*map, x0, y0, N, Ww)) MarkWindow(*map, x0, y0, N, Ww, 1, 255);
    }
  }
}
