#include "detect/camera_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "detect/scan.h"

namespace {

// Grey values are r + 2g + b (0 .. 1020): a quarter of a grey level apart, with no division.
struct Grey {
  int w = 0, h = 0;
  std::vector<int16_t> v;
  int At(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

int GreyOf(const uint8_t* p) { return p[0] + 2 * p[1] + p[2]; }

Grey HalveFrame(const ImageBuffer& frame) {
  Grey g{frame.m_nWidth / 2, frame.m_nHeight / 2, {}};
  g.v.resize(size_t(g.w) * size_t(g.h));
  for (int y = 0; y < g.h; ++y) {
    const uint8_t* a = frame.Pixel(0, 2 * y);
    const uint8_t* b = frame.Pixel(0, 2 * y + 1);
    int16_t* out = &g.v[size_t(y) * size_t(g.w)];
    for (int x = 0; x < g.w; ++x, a += 6, b += 6)
      out[x] = int16_t((a[0] + 2 * a[1] + a[2] + a[3] + 2 * a[4] + a[5] + b[0] + 2 * b[1] + b[2] + b[3] +
                        2 * b[4] + b[5] + 2) >> 2);
  }
  return g;
}

Grey Halve(const Grey& in) {
  Grey g{in.w / 2, in.h / 2, {}};
  g.v.resize(size_t(g.w) * size_t(g.h));
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      g.v[size_t(y) * size_t(g.w) + size_t(x)] = int16_t(
          (in.At(2 * x, 2 * y) + in.At(2 * x + 1, 2 * y) + in.At(2 * x, 2 * y + 1) + in.At(2 * x + 1, 2 * y + 1) + 2) >> 2);
  return g;
}

// The level smoothed by [1 2 1] / 4 along rows and columns: a sharp edge then spans a few
// pixels, so that the costs of neighbouring shifts differ and the gradients reach past a
// pixel's step. The outermost rows and columns stay as they are.
Grey Smooth(const Grey& in) {
  if (in.w < 3 || in.h < 3) return in;
  Grey rows = in, out = in;
  for (int y = 0; y < in.h; ++y) {
    const int16_t* a = &in.v[size_t(y) * size_t(in.w)];
    int16_t* o = &rows.v[size_t(y) * size_t(in.w)];
    for (int x = 1; x + 1 < in.w; ++x) o[x] = int16_t((a[x - 1] + 2 * a[x] + a[x + 1] + 2) >> 2);
  }
  for (int y = 1; y + 1 < in.h; ++y) {
    const int16_t* a = &rows.v[size_t(y - 1) * size_t(in.w)];
    const int16_t* b = a + in.w;
    const int16_t* c = b + in.w;
    int16_t* o = &out.v[size_t(y) * size_t(in.w)];
    for (int x = 0; x < in.w; ++x) o[x] = int16_t((a[x] + 2 * b[x] + c[x] + 2) >> 2);
  }
  return out;
}

// Half size first, then halved until the coarsest level is below 160 pixels wide: its search
// over whole pixels reaches about a twentieth of the frame's width.
std::vector<Grey> Pyramid(const ImageBuffer& frame) {
  std::vector<Grey> levels{Smooth(HalveFrame(frame))};
  while (levels.back().w >= 160 && levels.back().h >= 64) levels.push_back(Smooth(Halve(levels.back())));
  return levels;
}

struct EdgePoint {
  int x, y;
};

// The pixels of the strongest edges of the level, the best few of each of 8 x 6 cells, so that
// every part of the picture has its say and no single long line decides alone.
std::vector<EdgePoint> EdgePoints(const Grey& g, int perCell) {
  constexpr int kCellsX = 8, kCellsY = 6;
  constexpr int kMinEdge = 24;  // six grey levels across two pixels
  std::vector<EdgePoint> points;
  struct Scored {
    int score, x, y;
  };
  std::vector<Scored> cell;
  // Large levels are looked at on every other pixel: the cells still fill.
  const int step = g.w > 400 ? 2 : 1;
  for (int cy = 0; cy < kCellsY; ++cy)
    for (int cx = 0; cx < kCellsX; ++cx) {
      const int x0 = std::max(1, g.w * cx / kCellsX), x1 = std::min(g.w - 1, g.w * (cx + 1) / kCellsX);
      const int y0 = std::max(1, g.h * cy / kCellsY), y1 = std::min(g.h - 1, g.h * (cy + 1) / kCellsY);
      cell.clear();
      for (int y = y0; y < y1; y += step)
        for (int x = x0; x < x1; x += step) {
          const int score = std::abs(g.At(x + 1, y) - g.At(x - 1, y)) + std::abs(g.At(x, y + 1) - g.At(x, y - 1));
          if (score >= kMinEdge) cell.push_back({score, x, y});
        }
      if (int(cell.size()) > perCell) {
        std::nth_element(cell.begin(), cell.begin() + perCell, cell.end(),
                         [](const Scored& a, const Scored& b) { return a.score > b.score; });
        cell.resize(size_t(perCell));
      }
      for (const Scored& s : cell) points.push_back({s.x, s.y});
    }
  return points;
}

// Grey values of a level or of the full frame, computed where they are asked for.
struct LevelSampler {
  const Grey& g;
  int Width() const { return g.w; }
  int Height() const { return g.h; }
  double At(int x, int y) const { return g.At(x, y); }
};
struct FrameSampler {
  const ImageBuffer& f;
  int Width() const { return f.m_nWidth; }
  int Height() const { return f.m_nHeight; }
  double At(int x, int y) const { return GreyOf(f.Pixel(x, y)); }
};

// The mean truncated difference between current's points and previous's pixels (u, v) away; a
// point whose partner lies outside counts as fully different, so that a shift gains nothing by
// pushing the hard parts off the picture.
template <class Sampler>
int64_t ShiftCost(const Sampler& previous, const Sampler& current, const std::vector<EdgePoint>& points, int u, int v) {
  constexpr int kCap = 80;  // twenty grey levels: the ball or a player costs no more than that
  int64_t cost = 0;
  for (const EdgePoint& p : points) {
    const int x = p.x - u, y = p.y - v;
    if (x < 0 || y < 0 || x >= previous.Width() || y >= previous.Height()) {
      cost += kCap;
      continue;
    }
    cost += std::min(kCap, int(std::abs(previous.At(x, y) - current.At(p.x, p.y))));
  }
  return cost;
}

// The best whole shift within reach of (u, v) on one level.
template <class Sampler>
void SearchShift(const Sampler& previous, const Sampler& current, const std::vector<EdgePoint>& points, int reach,
                 int* u, int* v) {
  int64_t best = INT64_MAX;
  int bu = *u, bv = *v;
  for (int dv = -reach; dv <= reach; ++dv)
    for (int du = -reach; du <= reach; ++du) {
      // Ties go to the smaller shift, so a featureless picture stays put.
      const int64_t cost = ShiftCost(previous, current, points, *u + du, *v + dv);
      if (cost < best || (cost == best && std::abs(*u + du) + std::abs(*v + dv) < std::abs(bu) + std::abs(bv))) {
        best = cost;
        bu = *u + du;
        bv = *v + dv;
      }
    }
  *u = bu;
  *v = bv;
}

template <class Sampler>
bool Bilinear(const Sampler& s, double x, double y, double* value) {
  const double fx = std::floor(x), fy = std::floor(y);
  if (!(fx >= 0 && fy >= 0 && fx + 1 < s.Width() && fy + 1 < s.Height())) return false;
  const int ix = int(fx), iy = int(fy);
  const double ax = x - fx, ay = y - fy;
  *value = (1 - ay) * ((1 - ax) * s.At(ix, iy) + ax * s.At(ix + 1, iy)) +
           ay * ((1 - ax) * s.At(ix, iy + 1) + ax * s.At(ix + 1, iy + 1));
  return true;
}

struct Refined {
  double dx = 0, dy = 0;
  double confidence = 0;
};

// Gauss-Newton steps on the translation, each point weighted by Tukey's biweight of its residual
// against the points' median, so that what moves on its own drops out. The gradient is the
// current frame's at the point.
template <class Sampler>
Refined RefineShift(const Sampler& previous, const Sampler& current, const std::vector<EdgePoint>& points, double dx,
                    double dy) {
  struct Point {
    int x, y;
    double value, gx, gy;
  };
  std::vector<Point> usable;
  for (const EdgePoint& p : points) {
    if (p.x < 1 || p.y < 1 || p.x + 1 >= current.Width() || p.y + 1 >= current.Height()) continue;
    usable.push_back({p.x, p.y, current.At(p.x, p.y), (current.At(p.x + 1, p.y) - current.At(p.x - 1, p.y)) / 2,
                      (current.At(p.x, p.y + 1) - current.At(p.x, p.y - 1)) / 2});
  }
  Refined out{dx, dy, 0};
  if (usable.size() < 16) return out;
  std::vector<double> residual(usable.size()), magnitudes;
  std::vector<char> inside(usable.size());
  double hxx = 0, hxy = 0, hyy = 0, weights = 0, inliers = 0, counted = 0;
  for (int iteration = 0; iteration < 20; ++iteration) {
    magnitudes.clear();
    for (size_t i = 0; i < usable.size(); ++i) {
      double value = 0;
      inside[i] = Bilinear(previous, usable[i].x - out.dx, usable[i].y - out.dy, &value);
      residual[i] = value - usable[i].value;
      if (inside[i]) magnitudes.push_back(std::fabs(residual[i]));
    }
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
      ++inliers;
      weights += w;
      hxx += w * usable[i].gx * usable[i].gx;
      hxy += w * usable[i].gx * usable[i].gy;
      hyy += w * usable[i].gy * usable[i].gy;
      bx += w * usable[i].gx * r;
      by += w * usable[i].gy * r;
    }
    const double det = hxx * hyy - hxy * hxy;
    if (!(det > 0)) return {dx, dy, 0};
    const double sx = (hyy * bx - hxy * by) / det, sy = (hxx * by - hxy * bx) / det;
    // A step of more than a pixel means the start was not near enough for the gradients to hold.
    out.dx += std::clamp(sx, -1.0, 1.0);
    out.dy += std::clamp(sy, -1.0, 1.0);
    if (iteration >= 3 && std::fabs(sx) < 0.002 && std::fabs(sy) < 0.002) break;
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

CameraShift EstimateCameraShift(const ImageBuffer& previous, const ImageBuffer& current) {
  if (!SameSize(&previous, &current) || previous.m_nWidth < 32 || previous.m_nHeight < 32) return {};
  const std::vector<Grey> before = Pyramid(previous), after = Pyramid(current);
  // Whole pixels, coarsest level first: a wide search there, then one pixel each way on every
  // finer level.
  int u = 0, v = 0;
  for (size_t i = before.size(); i-- > 0;) {
    const bool coarsest = i + 1 == before.size();
    const std::vector<EdgePoint> points = EdgePoints(after[i], coarsest ? 24 : 40);
    u *= 2;
    v *= 2;
    SearchShift(LevelSampler{before[i]}, LevelSampler{after[i]}, points, coarsest ? 4 : 1, &u, &v);
  }
  // The fraction on the half size, whose pixels average two by two: gradients there hold over
  // the whole of a pixel's step, where a sharp edge at full size has them only at the edge.
  const Refined half = RefineShift(LevelSampler{before[0]}, LevelSampler{after[0]}, EdgePoints(after[0], 80), u, v);
  if (half.confidence <= 0) return {};
  return {float(2 * half.dx), float(2 * half.dy), float(half.confidence)};
}

void BringOnto(const ImageBuffer& previous, const ImageBuffer& current, CameraShift shift, ImageBuffer& out) {
  if (!SameSize(&previous, &current)) return;
  const int W = previous.m_nWidth, H = previous.m_nHeight;
  if (out.m_nWidth != W || out.m_nHeight != H || out.bytes.size() != previous.bytes.size()) out = ImageBuffer(W, H);
  if (!(std::fabs(shift.dx) < W && std::fabs(shift.dy) < H)) {
    out.bytes = current.bytes;
    return;
  }
  // Source pixel (x - dx, y - dy) lies between columns x - ix - 1 and x - ix with weight ax on
  // the first, and rows likewise: weights in 256ths, the same for every pixel.
  const int ix = int(std::floor(shift.dx)), iy = int(std::floor(shift.dy));
  const int ax = int(std::lround((shift.dx - ix) * 256)), ay = int(std::lround((shift.dy - iy) * 256));
  const int w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay), w01 = (256 - ax) * ay, w11 = ax * ay;
  // Columns and rows whose four source pixels all lie inside previous.
  const int xFrom = std::clamp(ix + 1, 0, W), xTo = std::clamp(W + ix, 0, W);
  const int yFrom = std::clamp(iy + 1, 0, H), yTo = std::clamp(H + iy, 0, H);
  for (int y = 0; y < H; ++y) {
    uint8_t* o = out.Pixel(0, y);
    if (y < yFrom || y >= yTo || xFrom >= xTo) {
      std::memcpy(o, current.Pixel(0, y), 3 * size_t(W));
      continue;
    }
    std::memcpy(o, current.Pixel(0, y), 3 * size_t(xFrom));
    std::memcpy(o + 3 * size_t(xTo), current.Pixel(xTo, y), 3 * size_t(W - xTo));
    // Row y - iy with weight 1 - ay and row y - iy - 1 with weight ay (which is only read when ay
    // is not 0, as is column x - ix - 1 with ax).
    const uint8_t* r0 = previous.Pixel(0, y - iy);
    const uint8_t* r1 = previous.Pixel(0, std::max(0, y - iy - 1));
    for (int x = xFrom; x < xTo; ++x) {
      const size_t a = 3 * size_t(x - ix), b = ax ? a - 3 : a;
      for (int c = 0; c < 3; ++c)
        o[3 * x + c] = uint8_t((w00 * r0[a + c] + w10 * r0[b + c] + w01 * r1[a + c] + w11 * r1[b + c] + 32768) >> 16);
    }
  }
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
