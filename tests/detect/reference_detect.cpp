/*
 * Finds candidate windows in stages that hand one map along. FindWhitePixels or
 * FindDifferencePixels sets byte 0, DilateMap and ErodeMap reshape it, and FindCandidateWindows
 * marks windows with 255 in byte 1. CompareCandidateWindows or SelectCandidateWindow then settles
 * those marks: an accepted window gets 0 in byte 1 and 255 in byte 2 and adds a table row, a
 * rejected one gets 254 in byte 1. Marks written at one position decide what happens at later
 * ones, so the scan order, by row and then by column, is part of the result.
 */
#include "detect/reference_detect.h"

#include <cstdint>
#include <cstdlib>

namespace reference {
namespace {

int Trunc(double v) { return int(v); }  // the tests keep every product inside the int range

// Rows r0 to r1 and columns c0 to c1, with the upper ends excluded.
struct Ranges {
  int r0, r1, c0, c1;
};
Ranges Region(const PositionRect& region, int W, int H) {
  // Row 0 is the bottom row, so fBottom gives the first row. Widening to double before the product
  // matters for the truncation: 240 x 0.7f is just under 168 and gives 167, while a float product
  // would round to 168.
  return {Trunc(double(H) * double(region.fBottom)), Trunc(double(H) * double(region.fTop)),
          Trunc(double(W) * double(region.fLeft)), Trunc(double(W) * double(region.fRight))};
}

bool Detected(const ImageBuffer& map, int x, int y) { return map.Pixel(x, y)[0] == 255; }

// The one choice the stages make at the image's edges: a position whose window does not lie
// wholly inside the image is skipped.
bool WindowFits(const ImageBuffer& map, int x0, int y0, int N, int Ww) {
  // A window that touches the right or top edge still fits. The sums are made in 64 bits so that a
  // large size cannot wrap round and seem to fit.
  return N >= 1 && Ww >= 1 && x0 >= 0 && y0 >= 0 && int64_t(x0) + Ww <= map.m_nWidth &&
         int64_t(y0) + N <= map.m_nHeight;
}

// Does no bounds check of its own, so callers must have passed the window through WindowFits.
void Mark(ImageBuffer& map, int x0, int y0, int N, int Ww, int role, uint8_t value) {
  for (int y = y0; y < y0 + N; ++y)
    for (int x = x0; x < x0 + Ww; ++x) map.Pixel(x, y)[role] = value;
}

CandidateRecord Row(const std::vector<CandidateRecord>& table, int frame, int x0, int y0, int N, int Ww) {
  // The ID is the table size before the row is added, so it equals the row's index. The centre may
  // fall on a half: x0 = 10 with Ww = 21 gives 20.5.
  return {int32_t(table.size()), float(frame), float(x0 + Ww * 0.5), float(y0 + N * 0.5)};
}

}  // namespace

void FindWhitePixels(const ImageBuffer& source, ImageBuffer& target, int intensityThreshold,
                     int colorDiffThreshold, const PositionRect& region) {
  // Cleared ahead of the region check, so an empty region yields a blank map and not the previous
  // one.
  for (auto& b : target.bytes) b = 0;
  const Ranges r = Region(region, source.m_nWidth, source.m_nHeight);
  if (r.r0 >= r.r1) return;
  for (int y = r.r0; y < r.r1; ++y)
    for (int x = r.c0; x < r.c1; ++x) {
      // Region fractions below 0 or above 1 lead to positions outside the image.
      if (!source.Contains(x, y)) continue;
      const uint8_t* p = source.Pixel(x, y);
      const int R = p[0], G = p[1], B = p[2];
      const int I = (R + G + B) / 3;
      // Compared with the squared threshold, which saves a root. For (200, 190, 180) D is 100 +
      // 400 = 500: a threshold of 25 (625) accepts the pixel, 20 (400) does not.
      const int64_t D = (B - G) * (B - G) + (R - B) * (R - B);
      if (I > intensityThreshold && D < int64_t(colorDiffThreshold) * colorDiffThreshold) target.Pixel(x, y)[0] = 255;
    }
}

void FindDifferencePixels(const ImageBuffer& current, const ImageBuffer& previous, ImageBuffer& target, int N,
                          int T, int px, int py) {
  for (auto& b : target.bytes) b = 0;
  for (int y = 0; y < current.m_nHeight; ++y)
    for (int x = 0; x < current.m_nWidth; ++x) {
      // Strict on both sides: N = 14 looks from px - 41 to px + 41.
      if (!(std::abs(x - px) < 3 * N && std::abs(y - py) < 3 * N)) continue;
      const uint8_t* c = current.Pixel(x, y);
      const uint8_t* p = previous.Pixel(x, y);
      int dR = c[0] - p[0], dG = c[1] - p[1], dB = c[2] - p[2];
      // Only brightening counts. Clamping each channel before the sum keeps a darker channel from
      // cancelling a brighter one: 60, -90, 0 gives 60 / 3 = 20.
      if (dR < 0) dR = 0;
      if (dG < 0) dG = 0;
      if (dB < 0) dB = 0;
      if ((dR + dG + dB) / 3 > T) target.Pixel(x, y)[0] = 255;
    }
}

void DilateMap(ImageBuffer& source, ImageBuffer& work, int SW, int SH) {
  // Detection is read from this copy; read from source, freshly grown pixels would grow again and
  // flood up and to the right.
  work.bytes = source.bytes;
  for (int y = 0; y < source.m_nHeight; ++y)
    for (int x = 0; x < source.m_nWidth; ++x) {
      if (!Detected(work, x, y)) continue;
      for (int dy = 0; dy < SH; ++dy)
        for (int dx = 0; dx < SW; ++dx)
          if (x + dx < source.m_nWidth && y + dy < source.m_nHeight) source.Pixel(x + dx, y + dy)[0] = 255;
    }
}

void ErodeMap(ImageBuffer& source, ImageBuffer& work, int SW, int SH) {
  work.bytes = source.bytes;
  for (int y = 0; y < source.m_nHeight; ++y)
    for (int x = 0; x < source.m_nWidth; ++x) {
      // Starts true, so an element with no pixels lets every position survive.
      bool survives = true;
      for (int dy = 0; dy < SH && survives; ++dy)
        for (int dx = 0; dx < SW && survives; ++dx)
          survives = work.Contains(x + dx, y + dy) && Detected(work, x + dx, y + dy);
      uint8_t* p = source.Pixel(x, y);
      p[0] = survives ? 255 : 0;
      p[1] = p[2] = 0;
    }
}

void FindCandidateWindows(ImageBuffer& map, int N, float ballWindowRatio, float widthHeightRatio,
                          const PositionRect& region) {
  const int Ww = Trunc(double(N) * double(widthHeightRatio));
  // The share of the window's area that must be exceeded: N = 10 with ratios 0.5 and 1.5 gives 75
  // of 150 pixels.
  const int Fmin = Trunc(double(N) * double(N) * double(ballWindowRatio) * double(widthHeightRatio));
  // Comes out 0 for each N, so one detected pixel on the window's border rules it out.
  const int K = Trunc(4 * N * 0.0);
  const Ranges r = Region(region, map.m_nWidth, map.m_nHeight);
  if (r.r0 >= r.r1) return;
  for (int y0 = r.r0; y0 < r.r1; ++y0) {
    int S = 0;
    bool counted = false;  // S is counted afresh at the first column of the row
    for (int x0 = r.c0; x0 < r.c1; ++x0) {
      if (!WindowFits(map, x0, y0, N, Ww)) {
        counted = false;
        continue;
      }
      if (!counted) {
        S = 0;
        // Counts the interior only; the outermost ring of the window is left to the border check.
        for (int y = y0 + 1; y <= y0 + N - 2; ++y)
          for (int x = x0 + 1; x <= x0 + Ww - 2; ++x) S += Detected(map, x, y);
        counted = true;
      } else if (N > 2 && Ww > 2) {
        // Moving one column right drops interior column x0 and gains x0 + Ww - 2: with Ww = 6 and
        // x0 going from 4 to 5, columns 5 to 8 become 6 to 9. Marking touches byte 1 only, so S
        // stays right after a window is marked. Windows without an interior skip this, as the two
        // columns would then be wrong.
        for (int y = y0 + 1; y <= y0 + N - 2; ++y) {
          S -= Detected(map, x0, y);
          S += Detected(map, x0 + Ww - 2, y);
        }
      }
      if (S <= Fmin) continue;
      int B = 0;
      bool overlap = false;
      for (int i = 0; i < N && !overlap; ++i) {
        const uint8_t* a = map.Pixel(x0, y0 + i);
        const uint8_t* b = map.Pixel(x0 + Ww - 1, y0 + i);
        B += (a[0] == 255) + (b[0] == 255);
        // Windows marked in this scan have one size, so any overlap with an earlier one covers a
        // corner of this one; testing the border is enough.
        overlap = a[1] == 255 || b[1] == 255;
      }
      for (int j = 0; j < Ww && !overlap; ++j) {
        const uint8_t* a = map.Pixel(x0 + j, y0);
        const uint8_t* b = map.Pixel(x0 + j, y0 + N - 1);
        B += (a[0] == 255) + (b[0] == 255);
        overlap = a[1] == 255 || b[1] == 255;
      }
      if (!overlap && B <= K) Mark(map, x0, y0, N, Ww, 1, 255);
    }
  }
}

void CompareCandidateWindows(const ImageBuffer& current, const ImageBuffer& previous, ImageBuffer& map, int N,
                             float widthHeightRatio, int compareThreshold, std::vector<CandidateRecord>& table,
                             int frame, const PositionRect& region) {
  const int Ww = Trunc(double(N) * double(widthHeightRatio));
  const Ranges r = Region(region, map.m_nWidth, map.m_nHeight);
  if (r.r0 >= r.r1) return;
  for (int y0 = r.r0; y0 < r.r1; ++y0)
    for (int x0 = r.c0; x0 < r.c1; ++x0) {
      // The scan meets a marked window first at its lowest-left pixel. Settling it overwrites the
      // 255 across the whole window, so its other pixels are not taken for further corners.
      if (!WindowFits(map, x0, y0, N, Ww) || map.Pixel(x0, y0)[1] != 255) continue;
      int P = 0, M = 0;
      for (int y = y0; y < y0 + N; ++y)
        for (int x = x0; x < x0 + Ww; ++x) {
          if (!Detected(map, x, y)) continue;
          ++P;
          const uint8_t* c = current.Pixel(x, y);
          const uint8_t* p = previous.Pixel(x, y);
          bool moved = false;
          for (int i = 0; i < 3; ++i) moved = moved || std::abs(c[i] - p[i]) > compareThreshold;
          M += moved;
        }
      // Integer arithmetic: P = 9 gives 720 / 100 = 7, so 8 pixels must have moved. With P = 0 the
      // window is rejected.
      if (M > (P * 80) / 100) {
        Mark(map, x0, y0, N, Ww, 1, 0);
        Mark(map, x0, y0, N, Ww, 2, 255);
        table.push_back(Row(table, frame, x0, y0, N, Ww));
      } else {
        Mark(map, x0, y0, N, Ww, 1, 254);
      }
    }
}

void SelectCandidateWindow(ImageBuffer& map, int N, float widthHeightRatio, std::vector<CandidateRecord>& table,
                           int frame, int px, int py) {
  const int Ww = Trunc(double(N) * double(widthHeightRatio));
  // The corner of a window centred on (px, py); distances are measured between corners.
  const int qx = px - Ww / 2, qy = py - N / 2;
  int bestx = 10000, besty = 10000;
  bool found = false;
  for (int y = qy - 3 * N; y < qy + 3 * N; ++y)
    for (int x = qx - 3 * N; x < qx + 3 * N; ++x) {
      if (!WindowFits(map, x, y, N, Ww) || map.Pixel(x, y)[1] != 255) continue;
      // Strictly nearer, so on a tie the window met first stays.
      if ((x - qx) * (x - qx) + (y - qy) * (y - qy) < (bestx - qx) * (bestx - qx) + (besty - qy) * (besty - qy)) {
        bestx = x;
        besty = y;
        found = true;
      }
      // Every window met is rejected for now, the best one included, so that its remaining pixels
      // are not read as new corners; the winner is marked again after the loop.
      Mark(map, x, y, N, Ww, 1, 254);
    }
  if (!found) return;
  Mark(map, bestx, besty, N, Ww, 1, 0);
  Mark(map, bestx, besty, N, Ww, 2, 255);
  table.push_back(Row(table, frame, bestx, besty, N, Ww));
}

}  // namespace reference
