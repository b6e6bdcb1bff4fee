#include "detect/camera_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "detect/scan.h"

namespace {

using Grey = MotionLevel;

int At(const Grey& g, int x, int y) { return g.v[size_t(y) * size_t(g.w) + size_t(x)]; }

// The frame averaged over factor x factor blocks, in grey values r + 2g + b (0 .. 1020, a
// quarter of a grey level apart). The bytes of a block's rows are summed as they lie, which the
// compiler makes wide additions of; the grey mix is made once per summed pixel.
Grey Reduce(const ImageBuffer& frame, int factor) {
  Grey g{frame.m_nWidth / factor, frame.m_nHeight / factor, {}};
  g.v.resize(size_t(g.w) * size_t(g.h));
  const size_t bytes = 3 * size_t(g.w) * size_t(factor);
  std::vector<uint16_t> sums(bytes);
  int shift = 0;  // factor is a power of two: the block's mean is a shift
  while ((1 << shift) < factor * factor) ++shift;
  for (int y = 0; y < g.h; ++y) {
    std::fill(sums.begin(), sums.end(), uint16_t(0));
    for (int k = 0; k < factor; ++k) {
      const uint8_t* row = frame.Pixel(0, y * factor + k);
      for (size_t i = 0; i < bytes; ++i) sums[i] = uint16_t(sums[i] + row[i]);
    }
    int16_t* out = &g.v[size_t(y) * size_t(g.w)];
    const int round = 1 << shift >> 1;
    if (factor == 2) {  // the common case, spelt out: two pixels of three bytes
      for (int x = 0; x < g.w; ++x) {
        const uint16_t* p = &sums[6 * size_t(x)];
        out[x] = int16_t((p[0] + 2 * p[1] + p[2] + p[3] + 2 * p[4] + p[5] + round) >> shift);
      }
      continue;
    }
    for (int x = 0; x < g.w; ++x) {
      int total = 0;
      const uint16_t* p = &sums[3 * size_t(x) * size_t(factor)];
      for (int k = 0; k < factor; ++k, p += 3) total += p[0] + 2 * p[1] + p[2];
      out[x] = int16_t((total + round) >> shift);
    }
  }
  return g;
}

Grey Halve(const Grey& in) {
  Grey g{in.w / 2, in.h / 2, {}};
  g.v.resize(size_t(g.w) * size_t(g.h));
  for (int y = 0; y < g.h; ++y) {
    const int16_t* a = &in.v[size_t(2 * y) * size_t(in.w)];
    const int16_t* b = a + in.w;
    int16_t* out = &g.v[size_t(y) * size_t(g.w)];
    for (int x = 0; x < g.w; ++x) out[x] = int16_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
  }
  return g;
}

// The level smoothed by [1 2 1] / 4 along rows and columns: a sharp edge then spans a few
// pixels, so that the costs of neighbouring shifts differ and the gradients reach past a
// pixel's step. The outermost rows and columns are not smoothed across.
Grey Smooth(Grey in) {
  if (in.w < 3 || in.h < 3) return in;
  std::vector<int16_t> rows(in.v.size());
  for (int y = 0; y < in.h; ++y) {
    const int16_t* a = &in.v[size_t(y) * size_t(in.w)];
    int16_t* o = &rows[size_t(y) * size_t(in.w)];
    o[0] = a[0];
    o[in.w - 1] = a[in.w - 1];
    for (int x = 1; x + 1 < in.w; ++x) o[x] = int16_t((a[x - 1] + 2 * a[x] + a[x + 1] + 2) >> 2);
  }
  std::copy(rows.begin(), rows.begin() + in.w, in.v.begin());
  std::copy(rows.end() - in.w, rows.end(), in.v.end() - in.w);
  for (int y = 1; y + 1 < in.h; ++y) {
    const int16_t* a = &rows[size_t(y - 1) * size_t(in.w)];
    const int16_t* b = a + in.w;
    const int16_t* c = b + in.w;
    int16_t* o = &in.v[size_t(y) * size_t(in.w)];
    for (int x = 0; x < in.w; ++x) o[x] = int16_t((a[x] + 2 * b[x] + c[x] + 2) >> 2);
  }
  return in;
}

// The finest level keeps at least 256 columns where the frame has them (a quarter of a
// 1280-wide frame's, half of a 640-wide's; half of a smaller one's); the coarsest is below 160
// columns, and its search over whole pixels reaches about a thirtieth of the frame's width.
int FinestFactor(int width) {
  int factor = 2;
  while (width / (2 * factor) >= 256) factor *= 2;
  return factor;
}

struct EdgePoint {
  int x, y;
};

// The pixels of the strongest edges of the level, the best few of each of 8 x 6 cells, so that
// every part of the picture has its say and no single long line decides alone. Every other
// pixel of every other row is looked at: the cells still fill.
std::vector<EdgePoint> EdgePoints(const Grey& g, int perCell) {
  constexpr int kCellsX = 8, kCellsY = 6;
  constexpr int kMinEdge = 24;  // six grey levels across two pixels
  std::vector<EdgePoint> points;
  struct Scored {
    int score, x, y;
  };
  std::vector<Scored> cell;
  for (int cy = 0; cy < kCellsY; ++cy)
    for (int cx = 0; cx < kCellsX; ++cx) {
      const int x0 = std::max(1, g.w * cx / kCellsX), x1 = std::min(g.w - 1, g.w * (cx + 1) / kCellsX);
      const int y0 = std::max(1, g.h * cy / kCellsY), y1 = std::min(g.h - 1, g.h * (cy + 1) / kCellsY);
      cell.clear();
      for (int y = y0; y < y1; y += 2) {
        const int16_t* row = &g.v[size_t(y) * size_t(g.w)];
        for (int x = x0; x < x1; x += 2) {
          const int score = std::abs(row[x + 1] - row[x - 1]) + std::abs(row[x + g.w] - row[x - g.w]);
          if (score >= kMinEdge) cell.push_back({score, x, y});
        }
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

// The points of a level on the level `down` times halved below it (w x h), each pixel once.
std::vector<EdgePoint> Coarser(const std::vector<EdgePoint>& points, int down, int w, int h) {
  std::vector<EdgePoint> out;
  std::vector<char> taken(size_t(w) * size_t(h), 0);
  for (const EdgePoint& p : points) {
    const int x = p.x >> down, y = p.y >> down;
    if (x >= w || y >= h) continue;
    char& seen = taken[size_t(y) * size_t(w) + size_t(x)];
    if (!seen) out.push_back({x, y});
    seen = 1;
  }
  return out;
}

// Points of the current frame's level with their grey values and their places in the level's
// pixels, gathered once for all the shifts tried.
struct LevelPoints {
  std::vector<int> x, y, index;
  std::vector<int16_t> value;
};

LevelPoints Gather(const Grey& current, const std::vector<EdgePoint>& points) {
  LevelPoints out;
  for (const EdgePoint& p : points) {
    out.x.push_back(p.x);
    out.y.push_back(p.y);
    out.index.push_back(p.y * current.w + p.x);
    out.value.push_back(int16_t(At(current, p.x, p.y)));
  }
  return out;
}

// The mean truncated difference between current's points and previous's pixels (u, v) away; a
// point whose partner lies outside counts as fully different, so that a shift gains nothing by
// pushing the hard parts off the picture.
int64_t ShiftCost(const Grey& previous, const LevelPoints& points, int u, int v) {
  constexpr int kCap = 80;  // twenty grey levels: the ball or a player costs no more than that
  const int16_t* pixels = previous.v.data();
  const ptrdiff_t offset = ptrdiff_t(v) * previous.w + u;
  int64_t cost = 0;
  for (size_t i = 0, n = points.index.size(); i < n; ++i) {
    const bool inside = unsigned(points.x[i] - u) < unsigned(previous.w) && unsigned(points.y[i] - v) < unsigned(previous.h);
    cost += inside ? std::min(kCap, std::abs(pixels[points.index[i] - offset] - points.value[i])) : kCap;
  }
  return cost;
}

// The best whole shift within reach of (u, v) on one level.
void SearchShift(const Grey& previous, const Grey& current, const std::vector<EdgePoint>& edges, int reach, int* u,
                 int* v) {
  const LevelPoints points = Gather(current, edges);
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

// Grey values of a level, for the fractions.
struct LevelSampler {
  const Grey& g;
  int Width() const { return g.w; }
  int Height() const { return g.h; }
  double At(int x, int y) const { return ::At(g, x, y); }
};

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
  for (int iteration = 0; iteration < 12; ++iteration) {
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

uint64_t FrameFingerprint(const ImageBuffer& frame) {
  uint64_t h = 0xcbf29ce484222325ULL ^ (uint64_t(uint32_t(frame.m_nWidth)) << 32 | uint32_t(frame.m_nHeight));
  const size_t n = frame.bytes.size();
  const size_t step = std::max<size_t>(1, n / 8192) | 1;
  for (size_t i = 0; i < n; i += step) h = (h ^ frame.bytes[i]) * 0x100000001b3ULL;
  return h;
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

CameraShift EstimateCameraShift(const MotionFrame& before, const MotionFrame& after) {
  if (before.levels.empty() || before.width != after.width || before.height != after.height ||
      before.factor != after.factor || before.levels.size() != after.levels.size())
    return {};
  // The edges of the finest level serve every level: on a coarser one they are still near edges.
  const std::vector<EdgePoint> points = EdgePoints(after.levels[0], 24);
  // Whole pixels, coarsest level first: a wide search there, then one pixel each way on every
  // finer level.
  int u = 0, v = 0;
  for (size_t i = before.levels.size(); i-- > 0;) {
    const bool coarsest = i + 1 == before.levels.size();
    u *= 2;
    v *= 2;
    const MotionLevel& level = after.levels[i];
    SearchShift(before.levels[i], level, i ? Coarser(points, int(i), level.w, level.h) : points, coarsest ? 3 : 1, &u,
                &v);
  }
  // The fraction on the finest level, whose pixels average the frame's: gradients there hold
  // over the whole of a pixel's step, where a sharp edge at full size has them only at the edge.
  const Refined fine = RefineShift(LevelSampler{before.levels[0]}, LevelSampler{after.levels[0]}, points, u, v);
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

void BlendRow(uint8_t* __restrict out, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, size_t n,
              Weights w) {
  for (size_t i = 0; i < n; ++i)
    out[i] = uint8_t(uint16_t(w.w00 * a[i] + w.w10 * b[i] + w.w01 * c[i] + w.w11 * d[i] + 128) >> 8);
}

}  // namespace

void BringOnto(const ImageBuffer& previous, const ImageBuffer& current, CameraShift shift, ImageBuffer& out, int x0,
               int x1, int y0, int y1) {
  if (!SameSize(&previous, &current)) return;
  const int W = previous.m_nWidth, H = previous.m_nHeight;
  if (out.m_nWidth != W || out.m_nHeight != H || out.bytes.size() != previous.bytes.size()) out = ImageBuffer(W, H);
  if (!(std::fabs(shift.dx) < W && std::fabs(shift.dy) < H)) {
    out.bytes = current.bytes;
    return;
  }
  // Source pixel (x - dx, y - dy) lies between columns x - ix - 1 and x - ix with weight ax on
  // the first, and rows likewise, the same weights for every pixel.
  const int ix = int(std::floor(shift.dx)), iy = int(std::floor(shift.dy));
  // Sixteenths of a pixel each way: the four weights then sum to 256 and the blend of a byte
  // stays within 16 bits, which the compiler widens over many bytes at once.
  int ax = int(std::lround((shift.dx - ix) * 16)), ay = int(std::lround((shift.dy - iy) * 16));
  const uint16_t w00 = uint16_t((16 - ax) * (16 - ay)), w10 = uint16_t(ax * (16 - ay)), w01 = uint16_t((16 - ax) * ay),
                 w11 = uint16_t(ax * ay);
  // Columns and rows asked for whose four source pixels all lie inside previous.
  // (The pixel before is read only with a weight on it.)
  const int xFrom = std::clamp(std::max(x0, ax ? ix + 1 : ix), 0, W), xTo = std::clamp(std::min(x1, W + ix), 0, W);
  const int yFrom = std::clamp(std::max(y0, ay ? iy + 1 : iy), 0, H), yTo = std::clamp(std::min(y1, H + iy), 0, H);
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
    // Byte i of the output row reads byte i - 3 ix of the source rows (and the pixel before):
    // one run of bytes, which the compiler widens.
    const uint8_t* r0 = previous.Pixel(0, y - iy) - 3 * ptrdiff_t(ix);
    const uint8_t* r1 = previous.Pixel(0, std::max(0, y - iy - 1)) - 3 * ptrdiff_t(ix);
    const ptrdiff_t from = 3 * ptrdiff_t(xFrom), left = ax ? 3 : 0;
    BlendRow(o + from, r0 + from, r0 + from - left, r1 + from, r1 + from - left, size_t(3 * (xTo - xFrom)),
             {w00, w10, w01, w11});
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
