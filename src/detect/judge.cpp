// "Compare" and "Select": the candidate windows judged and recorded.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "detect/detect.h"
#include "detect/scan.h"

namespace {

// The window's centre is the candidate's position; refined, the centroid of the detected pixels
// inside the window (pixel (x, y) stands for its centre, x + 0.5, y + 0.5, as the window's
// centre does for the window).
CandidateRecord WindowRecord(const std::vector<CandidateRecord>& table, int frame, const ImageBuffer& map, int x0,
                             int y0, int N, int Ww, bool refine) {
  CandidateRecord record{int32_t(table.size()), float(frame), float(x0 + Ww * 0.5), float(y0 + N * 0.5)};
  if (!refine) return record;
  int64_t count = 0, sumX = 0, sumY = 0;
  for (int y = y0; y < y0 + N; ++y)
    for (int x = x0; x < x0 + Ww; ++x)
      if (map.Pixel(x, y)[0] == 255) {
        ++count;
        sumX += x;
        sumY += y;
      }
  if (count > 0) {
    record.X = float(double(sumX) / double(count) + 0.5);
    record.Y = float(double(sumY) / double(count) + 0.5);
  }
  return record;
}

// Some byte of the pixel changed by more than threshold.
bool Moved(const uint8_t* a, const uint8_t* b, int threshold) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > threshold) return true;
  return false;
}

// True when more than 80 % of the window's detected pixels moved.
bool WindowMoved(const ImageBuffer& current, const ImageBuffer& previous, const ImageBuffer& map, int x0,
                 int y0, int N, int Ww, int threshold) {
  int64_t P = 0, M = 0;
  for (int y = y0; y < y0 + N; ++y)
    for (int x = x0; x < x0 + Ww; ++x) {
      if (map.Pixel(x, y)[0] != 255) continue;
      ++P;
      if (Moved(current.Pixel(x, y), previous.Pixel(x, y), threshold)) ++M;
    }
  return M > (P * 80) / 100;
}

// Eight pixels from x on hold no byte that is not 0.
bool EightEmpty(const uint8_t* row, int x) {
  uint64_t w[3];
  std::memcpy(w, row + 3 * size_t(x), 24);
  return (w[0] | w[1] | w[2]) == 0;
}

}  // namespace

void CompareCandidateWindows(const ImageBuffer* current, const ImageBuffer* previous, ImageBuffer* map,
                             int N, float widthHeightRatio, int compareThreshold,
                             std::vector<CandidateRecord>& table, int frame, const PositionRect& region,
                             bool refine) {
  if (!SameSize(current, previous) || !SameSize(current, map) || map == current || map == previous) return;
  const int W = map->m_nWidth, H = map->m_nHeight;
  const int Ww = WindowWidth(N, widthHeightRatio);
  const PixelRegion r = RegionPixels(region, W, H);
  if (r.r0 >= r.r1) return;
  const WindowPositions at = FittingPositions(r.c0, r.c1, r.r0, r.r1, W, H, N, Ww);
  for (int y0 = at.y0; y0 < at.y1; ++y0) {
    const uint8_t* row = map->Pixel(0, y0);
    for (int x0 = at.x0; x0 < at.x1;) {
      if (x0 + 8 <= at.x1 && EightEmpty(row, x0)) {
        x0 += 8;
        continue;
      }
      if (row[3 * x0 + 1] == 255) {
        if (WindowMoved(*current, *previous, *map, x0, y0, N, Ww, compareThreshold)) {
          MarkWindow(*map, x0, y0, N, Ww, 1, 0);
          MarkWindow(*map, x0, y0, N, Ww, 2, 255);
          table.push_back(WindowRecord(table, frame, *map, x0, y0, N, Ww, refine));
        } else {
          MarkWindow(*map, x0, y0, N, Ww, 1, 254);
        }
      }
      ++x0;
    }
  }
}

void SelectCandidateWindow(ImageBuffer* map, int N, float widthHeightRatio, std::vector<CandidateRecord>& table,
                           int frame, int px, int py, bool refine) {
  if (!IsWhole(map)) return;
  const int W = map->m_nWidth, H = map->m_nHeight;
  const int Ww = WindowWidth(N, widthHeightRatio);
  // The lower-left pixel of the window the prediction stands for.
  const int64_t qx = int64_t(px) - Ww / 2, qy = int64_t(py) - N / 2;
  const int64_t reach = 3 * int64_t(N);
  const WindowPositions at = FittingPositions(qx - reach, qx + reach, qy - reach, qy + reach, W, H, N, Ww);
  if (at.empty()) return;
  // The square lies near the image now, so the squared distances fit easily in 64 bits.
  int64_t bestx = 10000, besty = 10000;
  bool found = false;
  for (int y = at.y0; y < at.y1; ++y)
    for (int x = at.x0; x < at.x1; ++x) {
      if (map->Pixel(x, y)[1] != 255) continue;
      if ((x - qx) * (x - qx) + (y - qy) * (y - qy) < (bestx - qx) * (bestx - qx) + (besty - qy) * (besty - qy)) {
        bestx = x;
        besty = y;
        found = true;
      }
      MarkWindow(*map, x, y, N, Ww, 1, 254);
    }
  if (!found) return;
  MarkWindow(*map, int(bestx), int(besty), N, Ww, 1, 0);
  MarkWindow(*map, int(bestx), int(besty), N, Ww, 2, 255);
  table.push_back(WindowRecord(table, frame, *map, int(bestx), int(besty), N, Ww, refine));
}
