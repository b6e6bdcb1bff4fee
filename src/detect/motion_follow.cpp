#include "detect/motion_follow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace {

constexpr size_t kMostSpots = 12;
// A blob must stand out of the background by this much (grey levels, after the ring's share).
constexpr float kLeastStrength = 4.0f;

// The median of n (2 to 4) values: of an even count the mean of the middle two.
inline float Median(const int* v, size_t n) {
  if (n == 2) return 0.5f * float(v[0] + v[1]);
  const int low = std::min({v[0], v[1], v[2], n == 4 ? v[3] : v[2]});
  const int high = std::max({v[0], v[1], v[2], n == 4 ? v[3] : v[2]});
  const int sum = v[0] + v[1] + v[2] + (n == 4 ? v[3] : 0);
  return n == 4 ? 0.5f * float(sum - low - high) : float(sum - low - high);
}

// The buffers of one frame's spots, kept from frame to frame: a clip's frames are all of one
// size, so nothing is allocated again.
struct Scratch {
  std::vector<float> res, grey, colour, score, blob, innerGrey, innerColour, outerGrey, outerColour;
  std::vector<double> rows, column;
};
Scratch& ScratchSpace() {
  static thread_local Scratch scratch;
  return scratch;
}

// Per pixel of picture t: its change of brightness against the background, and its change in
// colour (the ball is nearly colourless, a moving arm or glove is not), into s.grey and
// s.colour. False with fewer than two neighbours to make the background from.
bool ChangeOf(const RegionFrames& frames, size_t t, int gap, Scratch& s) {
  const std::vector<ImageBuffer>& p = frames.pictures;
  const uint8_t* others[4];
  size_t n = 0;
  for (long long d : {-2LL * gap, -1LL * gap, 1LL * gap, 2LL * gap}) {
    const long long i = (long long)t + d;
    if (i >= 0 && i < (long long)p.size()) others[n++] = p[size_t(i)].bytes.data();
  }
  if (n < 2) return false;
  const uint8_t* now = p[t].bytes.data();
  const size_t pixels = size_t(p[t].m_nWidth) * size_t(p[t].m_nHeight);
  // The change of each byte first, in one flat loop the compiler can widen: with four
  // neighbours the median is half of their sum less the lowest and the highest.
  s.res.resize(3 * pixels);
  float* res = s.res.data();
  if (n == 4) {
    const uint8_t *a = others[0], *b = others[1], *c = others[2], *d = others[3];
    for (size_t i = 0; i < 3 * pixels; ++i) {
      const int low = std::min(std::min(a[i], b[i]), std::min(c[i], d[i]));
      const int high = std::max(std::max(a[i], b[i]), std::max(c[i], d[i]));
      res[i] = float(now[i]) - 0.5f * float(a[i] + b[i] + c[i] + d[i] - low - high);
    }
  } else {
    for (size_t i = 0; i < 3 * pixels; ++i) {
      int v[4];
      for (size_t k = 0; k < n; ++k) v[k] = others[k][i];
      res[i] = float(now[i]) - Median(v, n);
    }
  }
  s.grey.resize(pixels);
  s.colour.resize(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const float r = res[3 * i], g = res[3 * i + 1], b = res[3 * i + 2];
    s.grey[i] = (r + g + b) / 3.0f;
    s.colour[i] = std::fabs(r - b) + std::fabs(g - b);
  }
  return true;
}

// The means over the (2r + 1)-square boxes centred on every pixel of two w x h fields at once
// (their sums run side by side), the fields taken as 0 outside: sums along each row, then a
// running sum of those rows down the field.
void BoxMeans(const std::vector<float>& a, const std::vector<float>& b, int w, int h, int r, Scratch& s,
              std::vector<float>& outA, std::vector<float>& outB) {
  const size_t W = size_t(w), N = W * size_t(h);
  s.rows.resize(2 * N);
  double* rowsA = s.rows.data();
  double* rowsB = rowsA + N;
  // Four rows at a time: their running sums are eight chains the processor runs side by side.
  for (int y0 = 0; y0 < h; y0 += 4) {
    const int rows = std::min(4, h - y0);
    const float* in[8];
    double* out[8];
    for (int k = 0; k < 8; ++k) {
      const int y = y0 + std::min(k % 4, rows - 1);
      in[k] = (k < 4 ? a.data() : b.data()) + size_t(y) * W;
      out[k] = (k < 4 ? rowsA : rowsB) + size_t(y) * W;
    }
    double sum[8] = {};
    for (int x = 0; x <= std::min(r, w - 1); ++x)
      for (int k = 0; k < 8; ++k) sum[k] += in[k][x];
    for (int x = 0; x < w; ++x) {
      for (int k = 0; k < 8; ++k) out[k][x] = sum[k];
      if (x + r + 1 < w)
        for (int k = 0; k < 8; ++k) sum[k] += in[k][x + r + 1];
      if (x - r >= 0)
        for (int k = 0; k < 8; ++k) sum[k] -= in[k][x - r];
    }
  }
  s.column.assign(2 * W, 0.0);
  double* accA = s.column.data();
  double* accB = accA + W;
  const auto add = [&](int y, double sign) {
    const double* ra = rowsA + size_t(y) * W;
    const double* rb = rowsB + size_t(y) * W;
    for (size_t x = 0; x < W; ++x) accA[x] += sign * ra[x], accB[x] += sign * rb[x];
  };
  for (int y = 0; y <= std::min(r, h - 1); ++y) add(y, 1);
  outA.resize(N);
  outB.resize(N);
  const double area = double(2 * r + 1) * double(2 * r + 1);
  for (int y = 0; y < h; ++y) {
    float* oa = &outA[size_t(y) * W];
    float* ob = &outB[size_t(y) * W];
    for (size_t x = 0; x < W; ++x) oa[x] = float(accA[x] / area), ob[x] = float(accB[x] / area);
    if (y + r + 1 < h) add(y + r + 1, 1);
    if (y - r >= 0) add(y - r, -1);
  }
}

// The centroid of the bright part joined to the peak at (x, y), weighted by the brightening:
// a whole ball's centre, where the blob's peak may lie anywhere on it. False when it has none.
bool BrightCentroid(const std::vector<float>& score, int w, int h, int x, int y, float scale, float* cx,
                    float* cy) {
  const int R = std::max(2, int(12 * scale));
  const int xa = std::max(0, x - R), xb = std::min(w, x + R + 1);
  const int ya = std::max(0, y - R), yb = std::min(h, y + R + 1);
  const auto value = [&](int i, int j) { return score[size_t(j) * size_t(w) + size_t(i)]; };
  float peak = value(x, y);
  if (peak <= 0)
    for (int j = ya; j < yb; ++j)
      for (int i = xa; i < xb; ++i) peak = std::max(peak, value(i, j));
  const float cut = 0.4f * std::max(peak, 1.0f);
  const int ww = xb - xa;
  std::vector<uint8_t> seen(size_t(ww) * size_t(yb - ya), 0);
  std::vector<std::pair<int, int>> stack{{x, y}};
  double sum = 0, sx = 0, sy = 0;
  while (!stack.empty()) {
    const auto [i, j] = stack.back();
    stack.pop_back();
    if (i < xa || i >= xb || j < ya || j >= yb) continue;
    uint8_t& s = seen[size_t(j - ya) * size_t(ww) + size_t(i - xa)];
    if (s || (value(i, j) <= cut && !(i == x && j == y))) continue;
    s = 1;
    const double weight = std::max(0.0f, value(i, j));
    sum += weight;
    sx += weight * (i + 0.5);
    sy += weight * (j + 0.5);
    stack.insert(stack.end(), {{i + 1, j}, {i - 1, j}, {i, j + 1}, {i, j - 1}});
  }
  if (!(sum > 0)) return false;
  *cx = float(sx / sum);
  *cy = float(sy / sum);
  return true;
}

struct Point {
  int index;
  float x, y, strength;
  bool darker = false;
};

// Where the last six points of the path put value at index p.
float Predict(const std::vector<Point>& path, int p, float Point::*value) {
  const size_t n = std::min<size_t>(6, path.size());
  double t[6], v[6];
  for (size_t k = 0; k < n; ++k) {
    const Point& q = path[path.size() - n + k];
    t[k] = q.index;
    v[k] = q.*value;
  }
  return float(PredictAlong(t, v, n, p));
}

// The path grown picture by picture in one direction (+1 later, -1 earlier): the spot nearest
// the prediction within a gate that widens with the speed and with each picture missed.
std::vector<Point> Grow(const std::vector<std::vector<MovingSpot>>& spots,
                        const std::vector<std::vector<MovingSpot>>& others, std::vector<Point> path, int direction,
                        float scale) {
  if (direction < 0) std::reverse(path.begin(), path.end());
  const int n = int(spots.size());
  int p = path.back().index, missed = 0;
  while (missed <= 2) {
    p += direction;
    if (p < 0 || p >= n) break;
    const float px = Predict(path, p, &Point::x), py = Predict(path, p, &Point::y);
    const Point& a = path[path.size() - 1];
    const Point& b = path[path.size() - 2];
    const float speed = std::hypot(a.x - b.x, a.y - b.y) / float(std::abs(a.index - b.index));
    const float gate = (2.0f * scale + 0.3f * speed) * (1.0f + 0.5f * float(missed));
    const MovingSpot* best = nullptr;
    float nearest = gate;
    for (const auto* list : {&spots, &others}) {
      if (size_t(p) >= list->size()) continue;
      for (const MovingSpot& s : (*list)[size_t(p)]) {
        const float d = std::hypot(s.x - px, s.y - py);
        if (d <= nearest) {
          nearest = d;
          best = &s;
        }
      }
    }
    if (best) {
      path.push_back({p, best->x, best->y, best->strength, best->darker});
      missed = 0;
    } else {
      ++missed;
    }
  }
  if (direction < 0) std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

namespace {

// The spots of one score (the brightening, or the darkening, less the change in colour).
std::vector<MovingSpot> SpotsOf(const std::vector<float>& score, const RegionFrames& frames, int w, int h,
                                float scale, const SpotArea& area, bool darker, Scratch& scratch) {
  // A blob the ball's size: the box's mean less a share of the mean around it, so that a wide
  // brightening (a moving arm, a shadow) stands out less than a small one. The boxes of the
  // change of brightness and of colour are the caller's (scratch), the same for both signs.
  const int c0 = std::max(0, area.c0 - frames.x0), c1 = std::min(w, area.c1 - frames.x0);
  const int r0 = std::max(0, area.r0 - frames.y0), r1 = std::min(h, area.r1 - frames.y0);
  if (c0 >= c1 || r0 >= r1) return {};
  const float sign = darker ? -1.0f : 1.0f;
  const int aw = c1 - c0, ah = r1 - r0;
  std::vector<float>& blob = scratch.blob;
  blob.resize(size_t(aw) * size_t(ah));
  for (int y = r0; y < r1; ++y)
    for (int x = c0; x < c1; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      const float inner = sign * scratch.innerGrey[i] - 0.5f * scratch.innerColour[i];
      const float outer = sign * scratch.outerGrey[i] - 0.5f * scratch.outerColour[i];
      blob[size_t(y - r0) * size_t(aw) + size_t(x - c0)] = inner - 0.3f * outer;
    }
  // The peaks: highest in their 5 x 5 neighbourhood within the area.
  std::vector<std::tuple<float, int, int>> peaks;
  for (int y = 0; y < ah; ++y)
    for (int x = 0; x < aw; ++x) {
      const float v = blob[size_t(y) * size_t(aw) + size_t(x)];
      if (!(v > kLeastStrength)) continue;
      bool highest = true;
      for (int j = std::max(0, y - 2); j <= std::min(ah - 1, y + 2) && highest; ++j)
        for (int i = std::max(0, x - 2); i <= std::min(aw - 1, x + 2); ++i)
          if (blob[size_t(j) * size_t(aw) + size_t(i)] > v) {
            highest = false;
            break;
          }
      if (highest) peaks.emplace_back(v, y, x);
    }
  std::sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) > std::get<0>(b);
    return std::make_pair(std::get<1>(a), std::get<2>(a)) < std::make_pair(std::get<1>(b), std::get<2>(b));
  });
  if (peaks.size() > kMostSpots) peaks.resize(kMostSpots);
  std::vector<MovingSpot> out;
  for (const auto& [v, y, x] : peaks) {
    float cx = 0, cy = 0;
    if (!BrightCentroid(score, w, h, x + c0, y + r0, scale, &cx, &cy)) continue;
    out.push_back({cx + float(frames.x0), cy + float(frames.y0), v, darker});
  }
  return out;
}

}  // namespace

double PredictAlong(const double* t, const double* v, size_t n, double at) {
  if (n == 0) return 0;
  const int degree = n >= 5 ? 2 : 1;
  // Normal equations for powers of (t - t[0]), solved with partial pivoting.
  double m[3][4] = {};
  for (size_t k = 0; k < n; ++k) {
    const double d = t[k] - t[0];
    const double pw[3] = {1, d, d * d};
    for (int a = 0; a <= degree; ++a) {
      for (int b = 0; b <= degree; ++b) m[a][b] += pw[a] * pw[b];
      m[a][3] += pw[a] * v[k];
    }
  }
  const int size = degree + 1;
  for (int c = 0; c < size; ++c) {
    int pivot = c;
    for (int r = c + 1; r < size; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    std::swap(m[c], m[pivot]);
    if (std::fabs(m[c][c]) < 1e-12) return v[n - 1];
    for (int r = 0; r < size; ++r) {
      if (r == c) continue;
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
    }
  }
  const double d = at - t[0];
  double value = 0, pw = 1;
  for (int a = 0; a < size; ++a, pw *= d) value += m[a][3] / m[a][a] * pw;
  return value;
}

MovingSpots FindMovingSpots(const RegionFrames& frames, size_t t, int gap, float scale, const SpotArea& area) {
  if (t >= frames.pictures.size() || gap < 1) return {};
  const int w = frames.pictures[t].m_nWidth, h = frames.pictures[t].m_nHeight;
  for (const ImageBuffer& other : frames.pictures)
    if (other.m_nWidth != w || other.m_nHeight != h || other.bytes.size() != size_t(w) * size_t(h) * 3) return {};
  Scratch& s = ScratchSpace();
  if (!ChangeOf(frames, t, gap, s)) return {};
  const int r = std::max(1, int(std::lround(1.5 * scale)));
  BoxMeans(s.grey, s.colour, w, h, r, s, s.innerGrey, s.innerColour);
  BoxMeans(s.grey, s.colour, w, h, 3 * r, s, s.outerGrey, s.outerColour);
  MovingSpots spots;
  std::vector<float>& score = s.score;
  score.resize(s.grey.size());
  for (size_t i = 0; i < score.size(); ++i) score[i] = s.grey[i] - 0.5f * s.colour[i];
  spots.brighter = SpotsOf(score, frames, w, h, scale, area, false, s);
  for (size_t i = 0; i < score.size(); ++i) score[i] = -s.grey[i] - 0.5f * s.colour[i];
  spots.darker = SpotsOf(score, frames, w, h, scale, area, true, s);
  return spots;
}

std::vector<FollowedSpot> FollowSpots(const std::vector<std::vector<MovingSpot>>& spots, float scale,
                                      int frameWidth, const std::vector<std::vector<MovingSpot>>& darker) {
  // Seeds: three pictures in a row whose spots move steadily (little change of velocity).
  struct Seed {
    float strength;
    std::vector<Point> path;
  };
  std::vector<Seed> seeds;
  const float fastest = 0.08f * float(frameWidth);
  for (size_t p = 0; p + 2 < spots.size(); ++p)
    for (const MovingSpot& a : spots[p])
      for (const MovingSpot& b : spots[p + 1]) {
        const float speed = std::hypot(b.x - a.x, b.y - a.y);
        if (speed < 0.5f || speed > fastest) continue;
        for (const MovingSpot& c : spots[p + 2]) {
          const float change = std::hypot(c.x - 2 * b.x + a.x, c.y - 2 * b.y + a.y);
          if (change > 1.5f * scale + 0.15f * speed) continue;
          const int i = int(p);
          seeds.push_back({a.strength + b.strength + c.strength,
                           {{i, a.x, a.y, a.strength}, {i + 1, b.x, b.y, b.strength}, {i + 2, c.x, c.y, c.strength}}});
        }
      }
  std::stable_sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.strength > b.strength; });
  if (seeds.size() > 30) seeds.resize(30);
  std::vector<Point> best;
  float bestStrength = 0;
  for (const Seed& seed : seeds) {
    std::vector<Point> path = Grow(spots, darker, Grow(spots, darker, seed.path, +1, scale), -1, scale);
    float strength = 0;
    for (const Point& q : path) strength += q.strength;
    if (path.size() > best.size() || (path.size() == best.size() && strength > bestStrength)) {
      best = std::move(path);
      bestStrength = strength;
    }
  }
  // A ball that stops well short of its steps in the later half of the path has come to rest
  // in the glove, and moves with the glove from then on: the path ends at the catch. (In flight
  // the ball's steps shrink by a few percent a frame as it flies away.)
  for (size_t i = std::max<size_t>(4, best.size() / 2); i < best.size(); ++i) {
    const auto step = [&](size_t k) {
      return std::hypot(best[k].x - best[k - 1].x, best[k].y - best[k - 1].y) /
             float(best[k].index - best[k - 1].index);
    };
    float before[3] = {step(i - 1), step(i - 2), step(i - 3)};
    std::sort(before, before + 3);
    if (before[1] > 2.0f && step(i) < 0.7f * before[1]) {
      best.resize(i + 1);
      break;
    }
  }
  // A spot or two beyond a gap at either end is more likely the hand or the glove than the ball:
  // the ball in flight is seen in picture after picture.
  const auto endRun = [&](bool front) {
    size_t n = 1;
    while (n < best.size()) {
      const Point& a = front ? best[n - 1] : best[best.size() - n];
      const Point& b = front ? best[n] : best[best.size() - n - 1];
      if (std::abs(a.index - b.index) > 1) break;
      ++n;
    }
    return n;
  };
  while (best.size() >= 3 && endRun(true) < 3 && endRun(true) < best.size()) best.erase(best.begin(), best.begin() + ptrdiff_t(endRun(true)));
  while (best.size() >= 3 && endRun(false) < 3 && endRun(false) < best.size()) best.resize(best.size() - endRun(false));
  // A ball at the release may be darker than the pale stands behind it; at the path's far end
  // a darker spot is more likely the glove's shadow than the ball.
  while (!best.empty() && best.back().darker) best.pop_back();
  std::vector<FollowedSpot> out;
  for (const Point& q : best) out.push_back({q.index, {q.x, q.y, q.strength, q.darker}});
  return out;
}
