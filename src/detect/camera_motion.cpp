#include "detect/camera_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "detect/scan.h"
#include "detect/widest.h"

namespace {

using Grey = MotionLevel;

int At(const Grey& g, int x, int y) { return g.v[size_t(y) * size_t(g.w) + size_t(x)]; }

struct EdgePoint {
  int x, y;
  int rank;  // 0 for its cell's strongest edge, 1 for the next, ...
};

// Points enough for the fraction of a pixel (more change the error by a hundredth of a pixel)
// and few enough that the search's many shifts stay cheap.
constexpr int kPointsPerCell = 8;

// The rows of the level whose edges are scored, and the first column scored in each: rows 1, 2,
// 5, 6, 9, 10, ... with the odd columns of the odd rows and the even ones of the even rows, a
// quarter of the pixels. Points at both parities each way: a motion of half a pixel biases the
// estimate one way at the odd pixels and the other way at the even ones, which cancel.
int ScoredRow(int i) { return 4 * (i / 2) + 1 + i % 2; }
int FirstScoredColumn(int y) { return 2 - y % 2; }

// The edge strength of the row's pixels x = first + 2 j into score[j] for j < n, 0 beyond the
// row: the differences of the neighbours left and right and above and below. At most 4080, a
// 16-bit sum.
ZELVARO_WIDEST
void ScoreRow(const int16_t* __restrict row, int w, int first, int n, int16_t* __restrict score) {
  const int inside = std::clamp((w - 1 - first + 1) / 2, 0, n);  // x + 1 < w
  for (int j = 0; j < inside; ++j) {
    const int x = first + 2 * j;
    score[j] = int16_t(std::abs(row[x + 1] - row[x - 1]) + std::abs(row[x + w] - row[x - w]));
  }
  for (int j = inside; j < n; ++j) score[j] = 0;
}

// The pixels of the strongest edges of the level, the best kPointsPerCell of each of 8 x 6
// cells, so that every part of the picture has its say and no single long line decides alone.
// A quarter of the pixels is looked at (ScoredRow): the cells still fill.
std::vector<EdgePoint> EdgePoints(const Grey& g) {
  constexpr int kCellsX = 8, kCellsY = 6;
  constexpr int kMinEdge = 24;  // six grey levels across two pixels
  std::vector<EdgePoint> points;
  if (g.w < 3 || g.h < 3) return points;
  points.reserve(kCellsX * kCellsY * kPointsPerCell);
  const int perRow = (g.w - 1) / 2;
  int rows = 0;
  while (ScoredRow(rows) + 1 < g.h) ++rows;
  std::vector<int16_t> scores(size_t(perRow) * size_t(rows));
  for (int i = 0; i < rows; ++i) {
    const int y = ScoredRow(i);
    ScoreRow(&g.v[size_t(y) * size_t(g.w)], g.w, FirstScoredColumn(y), perRow, &scores[size_t(i) * size_t(perRow)]);
  }
  struct Scored {
    int score;
    int x, y;
  };
  for (int cy = 0; cy < kCellsY; ++cy)
    for (int cx = 0; cx < kCellsX; ++cx) {
      const int x0 = g.w * cx / kCellsX, x1 = g.w * (cx + 1) / kCellsX;
      const int y0 = g.h * cy / kCellsY, y1 = g.h * (cy + 1) / kCellsY;
      int i0 = 0;
      while (i0 < rows && ScoredRow(i0) < y0) ++i0;
      // The best so far, strongest first; a pixel must beat the weakest of them to get in.
      Scored best[kPointsPerCell];
      int kept = 0, weakest = kMinEdge - 1;
      for (int i = i0; i < rows && ScoredRow(i) < y1; ++i) {
        const int y = ScoredRow(i), first = FirstScoredColumn(y);
        // The cell's columns x0 <= first + 2 j < x1.
        const int j0 = std::max(0, (x0 - first + 1) / 2), j1 = std::min(perRow, std::max(0, (x1 - first + 1) / 2));
        const int16_t* row = &scores[size_t(i) * size_t(perRow)];
        // Once the cell has strong edges most of its rows hold none stronger: passed over whole.
        if (j0 >= j1 || *std::max_element(row + j0, row + j1) <= weakest) continue;
        for (int j = j0; j < j1; ++j) {
          const int score = row[j];
          if (score <= weakest) continue;
          int k = std::min(kept, kPointsPerCell - 1);
          for (; k > 0 && best[k - 1].score < score; --k) best[k] = best[k - 1];
          best[k] = {score, first + 2 * j, y};
          kept = std::min(kept + 1, kPointsPerCell);
          if (kept == kPointsPerCell) weakest = best[kPointsPerCell - 1].score;
        }
      }
      for (int k = 0; k < kept; ++k) points.push_back({best[k].x, best[k].y, k});
    }
  return points;
}

// The points of a level ranked below `ranks` in their cells, on the level `down` times halved
// below it (w x h), each pixel once.
std::vector<EdgePoint> Coarser(const std::vector<EdgePoint>& points, int ranks, int down, int w, int h) {
  std::vector<EdgePoint> out;
  std::vector<char> taken(size_t(w) * size_t(h), 0);
  for (const EdgePoint& p : points) {
    const int x = p.x >> down, y = p.y >> down;
    if (x >= w || y >= h || p.rank >= ranks) continue;
    char& seen = taken[size_t(y) * size_t(w) + size_t(x)];
    if (!seen) out.push_back({x, y, p.rank});
    seen = 1;
  }
  return out;
}

// Points of the current frame's level with their grey values and their places in the level's
// pixels, gathered once for all the shifts tried: first those whose partners lie inside
// previous for every shift tried, then the others, nearer the border.
struct LevelPoints {
  std::vector<int> x, y, index, value;
  size_t inner = 0;
};

LevelPoints Gather(const Grey& current, const std::vector<EdgePoint>& points, int u, int v, int reach) {
  LevelPoints out;
  const auto add = [&](const EdgePoint& p) {
    out.x.push_back(p.x);
    out.y.push_back(p.y);
    out.index.push_back(p.y * current.w + p.x);
    out.value.push_back(At(current, p.x, p.y));
  };
  const auto inner = [&](const EdgePoint& p) {
    return p.x - u - reach >= 0 && p.x - u + reach < current.w && p.y - v - reach >= 0 && p.y - v + reach < current.h;
  };
  for (const EdgePoint& p : points)
    if (inner(p)) add(p);
  out.inner = out.x.size();
  for (const EdgePoint& p : points)
    if (!inner(p)) add(p);
  return out;
}

// The mean truncated difference between current's points and previous's pixels (u, v) away; a
// point whose partner lies outside counts as fully different, so that a shift gains nothing by
// pushing the hard parts off the picture.
int64_t ShiftCost(const Grey& previous, const LevelPoints& points, int u, int v) {
  constexpr int kCap = 80;  // twenty grey levels: the ball or a player costs no more than that
  const int16_t* pixels = previous.v.data();
  const ptrdiff_t offset = ptrdiff_t(v) * previous.w + u;
  int cost = 0;  // at most kCap for each of a few thousand points
  for (size_t i = 0; i < points.inner; ++i) cost += std::min(kCap, std::abs(pixels[points.index[i] - offset] - points.value[i]));
  for (size_t i = points.inner, n = points.index.size(); i < n; ++i) {
    const bool inside = unsigned(points.x[i] - u) < unsigned(previous.w) && unsigned(points.y[i] - v) < unsigned(previous.h);
    cost += inside ? std::min(kCap, std::abs(pixels[points.index[i] - offset] - points.value[i])) : kCap;
  }
  return cost;
}

// The best whole shift within reach of (u, v) on one level.
void SearchShift(const Grey& previous, const Grey& current, const std::vector<EdgePoint>& edges, int reach, int* u,
                 int* v) {
  const LevelPoints points = Gather(current, edges, *u, *v, reach);
  int64_t best = INT64_MAX;
  int bu = *u, bv = *v;
  for (int dv = -reach; dv <= reach; ++dv)
    for (int du = -reach; du <= reach; ++du) {
      // Ties go to the smaller shift, so a featureless picture stays put.
      const int64_t cost = ShiftCost(previous, points, *u + du, *v + dv);
      if (cost < best || (cost == best && std::abs(*u + du) + std::abs(*v + dv) < std::abs(bu) + std::abs(bv))) {
        best = cost;
        bu = *u + du;
        bv = *v + dv;
      }
    }
  *u = bu;
  *v = bv;
}

struct Refined {
  double dx = 0, dy = 0;
  double confidence = 0;
};

// A point of the current frame's level with its value and gradient, and its place in the
// level's pixels.
struct FinePoint {
  int x, y, index;
  float value, gx, gy;
};

std::vector<FinePoint> FinePoints(const Grey& current, const std::vector<EdgePoint>& points) {
  std::vector<FinePoint> out;
  out.reserve(points.size());
  const int w = current.w;
  for (const EdgePoint& p : points) {
    if (p.x < 1 || p.y < 1 || p.x + 1 >= w || p.y + 1 >= current.h) continue;
    const int index = p.y * w + p.x;
    const int16_t* c = &current.v[size_t(index)];
    out.push_back({p.x, p.y, index, float(c[0]), 0.5f * float(c[1] - c[-1]), 0.5f * float(c[w] - c[-w])});
  }
  return out;
}

// previous's values at the points moved back by (dx, dy), bilinear between the four nearest
// pixels; a translation moves every point by the same fraction, so the four weights are the
// same for all. False for a point whose four pixels are not all inside.
void SampleMoved(const Grey& previous, const std::vector<FinePoint>& points, double dx, double dy,
                 std::vector<float>& residual, std::vector<char>& inside) {
  const double fx = std::floor(-dx), fy = std::floor(-dy);
  const int ix = int(fx), iy = int(fy), w = previous.w;
  const float ax = float(-dx - fx), ay = float(-dy - fy);
  const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
  const ptrdiff_t offset = ptrdiff_t(iy) * w + ix;
  const int16_t* pixels = previous.v.data();
  for (size_t i = 0; i < points.size(); ++i) {
    const FinePoint& p = points[i];
    inside[i] = unsigned(p.x + ix) < unsigned(w - 1) && unsigned(p.y + iy) < unsigned(previous.h - 1);
    if (!inside[i]) continue;
    const int16_t* q = pixels + (p.index + offset);
    residual[i] = w00 * q[0] + w10 * q[1] + w01 * q[w] + w11 * q[w + 1] - p.value;
  }
}

// Gauss-Newton steps on the translation, each point weighted by Tukey's biweight of its residual
// against the points' median, so that what moves on its own drops out. The gradient is the
// current frame's at the point.
Refined RefineShift(const Grey& previous, const Grey& current, const std::vector<EdgePoint>& points, double dx,
                    double dy) {
  const std::vector<FinePoint> usable = FinePoints(current, points);
  Refined out{dx, dy, 0};
  if (usable.size() < 16 || previous.w != current.w || previous.h != current.h) return out;
  std::vector<float> residual(usable.size()), magnitudes;
  magnitudes.reserve(usable.size());
  std::vector<char> inside(usable.size());
  double hxx = 0, hxy = 0, hyy = 0, weights = 0, inliers = 0, counted = 0;
  for (int iteration = 0; iteration < 12; ++iteration) {
    SampleMoved(previous, usable, out.dx, out.dy, residual, inside);
    magnitudes.clear();
    for (size_t i = 0; i < usable.size(); ++i)
      if (inside[i]) magnitudes.push_back(std::fabs(residual[i]));
    if (magnitudes.size() < 16) return {dx, dy, 0};
    std::nth_element(magnitudes.begin(), magnitudes.begin() + magnitudes.size() / 2, magnitudes.end());
    // Noise and the interpolation leave a few grey levels even where all is well. While the
    // start may still be half a pixel out, every edge differs by much of its contrast, and a
    // tight weight would leave only the weak edges: the first steps weigh generously.
    const double floor = iteration < 3 ? 64.0 / (1 << iteration) : 8.0;
    const double scale = std::max(floor, 1.4826 * magnitudes[magnitudes.size() / 2]);
    const double c = 4.685 * scale;
    double bx = 0, by = 0;
    hxx = hxy = hyy = weights = inliers = counted = 0;
    for (size_t i = 0; i < usable.size(); ++i) {
      if (!inside[i]) continue;
      ++counted;
      const double r = residual[i];
      if (std::fabs(r) >= c) continue;
      const double t = 1 - (r / c) * (r / c), w = t * t;
      const double gx = usable[i].gx, gy = usable[i].gy;
      ++inliers;
      weights += w;
      hxx += w * gx * gx;
      hxy += w * gx * gy;
      hyy += w * gy * gy;
      bx += w * gx * r;
      by += w * gy * r;
    }
    const double det = hxx * hyy - hxy * hxy;
    if (!(det > 0)) return {dx, dy, 0};
    const double sx = (hyy * bx - hxy * by) / det, sy = (hxx * by - hxy * bx) / det;
    // A step of more than a pixel means the start was not near enough for the gradients to hold.
    out.dx += std::clamp(sx, -1.0, 1.0);
    out.dy += std::clamp(sy, -1.0, 1.0);
    if (iteration >= 3 && std::fabs(sx) < 0.004 && std::fabs(sy) < 0.004) break;
  }
  // The weakest direction's mean squared gradient: edges in one direction only cannot tell the
  // motion along them.
  const double trace = hxx + hyy, gap = std::sqrt((hxx - hyy) * (hxx - hyy) + 4 * hxy * hxy);
  const double weakest = (trace - gap) / 2 / std::max(1.0, weights);
  constexpr double kEnoughGradient = 16.0 * 16.0;  // four grey levels a pixel, squared
  out.confidence = (inliers / counted) * std::min(1.0, weakest / kEnoughGradient);
  return out;
}

}  // namespace

CameraShift EstimateCameraShift(const MotionFrame& before, const MotionFrame& after) {
  if (before.levels.empty() || before.width != after.width || before.height != after.height ||
      before.factor != after.factor || before.levels.size() != after.levels.size())
    return {};
  // The edges of the finest level serve every level: on a coarser one they are still near edges.
  const std::vector<EdgePoint> points = EdgePoints(after.levels[0]);
  // Whole pixels, coarsest level first: a wide search there, then one pixel each way on every
  // finer level. The wide search tries 49 shifts, and the strongest half of the edges is
  // enough for it to find the whole pixel.
  int u = 0, v = 0;
  for (size_t i = before.levels.size(); i-- > 0;) {
    const bool coarsest = i + 1 == before.levels.size();
    u *= 2;
    v *= 2;
    const MotionLevel& level = after.levels[i];
    const int ranks = coarsest ? kPointsPerCell / 2 : kPointsPerCell;
    SearchShift(before.levels[i], level, i ? Coarser(points, ranks, int(i), level.w, level.h) : points,
                coarsest ? 3 : 1, &u, &v);
  }
  // The fraction on the finest level, whose pixels average the frame's: gradients there hold
  // over the whole of a pixel's step, where a sharp edge at full size has them only at the edge.
  const Refined fine = RefineShift(before.levels[0], after.levels[0], points, u, v);
  if (fine.confidence <= 0) return {};
  return {float(before.factor * fine.dx), float(before.factor * fine.dy), float(fine.confidence)};
}

CameraShift EstimateCameraShift(const ImageBuffer& previous, const ImageBuffer& current) {
  if (!SameSize(&previous, &current)) return {};
  return EstimateCameraShift(PrepareMotionFrame(previous), PrepareMotionFrame(current));
}

namespace {

struct Weights {
  uint16_t w00, w10, w01, w11;
};

ZELVARO_WIDEST
void BlendRow(uint8_t* __restrict out, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, size_t n,
              Weights w) {
  for (size_t i = 0; i < n; ++i)
    out[i] = uint8_t(uint16_t(w.w00 * a[i] + w.w10 * b[i] + w.w01 * c[i] + w.w11 * d[i] + 128) >> 8);
}


// previous moved by shift over the area, current's pixels where the moved picture would come
// from outside previous, and with `everywhere` current's pixels over the rest of out too.
void Bring(const ImageBuffer& previous, const ImageBuffer& current, CameraShift shift, ImageBuffer& out, int x0, int x1,
           int y0, int y1, bool everywhere) {
  if (!SameSize(&previous, &current)) return;
  const int W = previous.m_nWidth, H = previous.m_nHeight;
  if (out.m_nWidth != W || out.m_nHeight != H || out.bytes.size() != previous.bytes.size()) out = ImageBuffer(W, H);
  // The rows and columns written.
  const int c0 = everywhere ? 0 : std::clamp(x0, 0, W), c1 = everywhere ? W : std::clamp(x1, 0, W);
  const int r0 = everywhere ? 0 : std::clamp(y0, 0, H), r1 = everywhere ? H : std::clamp(y1, 0, H);
  if (c0 >= c1 || r0 >= r1) return;
  // Source pixel (x - dx, y - dy) lies between columns x - ix - 1 and x - ix with weight ax on
  // the first, and rows likewise, the same weights for every pixel. A motion the size of the
  // frame, or none that is a number, moves nothing into it.
  int ix = 0, iy = 0, ax = 0, ay = 0, xFrom = 0, xTo = 0, yFrom = 0, yTo = 0;
  if (std::fabs(shift.dx) < W && std::fabs(shift.dy) < H) {
    ix = int(std::floor(shift.dx));
    iy = int(std::floor(shift.dy));
    // Sixteenths of a pixel each way: the four weights then sum to 256 and the blend of a byte
    // stays within 16 bits, which the compiler widens over many bytes at once.
    ax = int(std::lround((shift.dx - ix) * 16));
    ay = int(std::lround((shift.dy - iy) * 16));
    // Columns and rows asked for whose four source pixels all lie inside previous.
    // (The pixel before is read only with a weight on it.)
    xFrom = std::clamp(std::max(x0, ax ? ix + 1 : ix), 0, W);
    xTo = std::clamp(std::min(x1, W + ix), 0, W);
    yFrom = std::clamp(std::max(y0, ay ? iy + 1 : iy), 0, H);
    yTo = std::clamp(std::min(y1, H + iy), 0, H);
  }
  const Weights weights{uint16_t((16 - ax) * (16 - ay)), uint16_t(ax * (16 - ay)), uint16_t((16 - ax) * ay),
                        uint16_t(ax * ay)};
  for (int y = r0; y < r1; ++y) {
    uint8_t* o = out.Pixel(0, y);
    const uint8_t* own = current.Pixel(0, y);
    if (y < yFrom || y >= yTo || xFrom >= xTo) {
      std::memcpy(o + 3 * size_t(c0), own + 3 * size_t(c0), 3 * size_t(c1 - c0));
      continue;
    }
    std::memcpy(o + 3 * size_t(c0), own + 3 * size_t(c0), 3 * size_t(xFrom - c0));
    std::memcpy(o + 3 * size_t(xTo), own + 3 * size_t(xTo), 3 * size_t(c1 - xTo));
    // Row y - iy with weight 1 - ay and row y - iy - 1 with weight ay (which is only read when ay
    // is not 0, as is column x - ix - 1 with ax).
    // Byte i of the output row reads byte i - 3 ix of the source rows (and the pixel before):
    // one run of bytes, which the compiler widens.
    const uint8_t* a = previous.Pixel(0, y - iy) - 3 * ptrdiff_t(ix);
    const uint8_t* b = previous.Pixel(0, std::max(0, y - iy - 1)) - 3 * ptrdiff_t(ix);
    const ptrdiff_t from = 3 * ptrdiff_t(xFrom), left = ax ? 3 : 0;
    BlendRow(o + from, a + from, a + from - left, b + from, b + from - left, size_t(3 * (xTo - xFrom)), weights);
  }
}

}  // namespace

void BringOnto(const ImageBuffer& previous, const ImageBuffer& current, CameraShift shift, ImageBuffer& out, int x0,
               int x1, int y0, int y1) {
  Bring(previous, current, shift, out, x0, x1, y0, y1, true);
}

void BringOntoWithin(const ImageBuffer& previous, const ImageBuffer& current, CameraShift shift, ImageBuffer& out,
                     int x0, int x1, int y0, int y1) {
  Bring(previous, current, shift, out, x0, x1, y0, y1, false);
}

float MedianCameraJump(const std::vector<CameraShift>& shifts) {
  std::vector<float> lengths;
  for (const CameraShift& s : shifts)
    if (s.confidence >= kMinCameraConfidence) lengths.push_back(std::hypot(s.dx, s.dy));
  if (lengths.empty()) return 0;
  std::sort(lengths.begin(), lengths.end());
  const size_t n = lengths.size();
  return n % 2 ? lengths[n / 2] : (lengths[n / 2 - 1] + lengths[n / 2]) / 2;
}
