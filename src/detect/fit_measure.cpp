// The fit's eyes: the moving white blobs of a frame, and the one run of them that flies.
#include <algorithm>
#include <cmath>

#include "detect/fit.h"

namespace {

bool IsWhite(const uint8_t* p, int intensity, int colourDiffSquared) {
  const int r = p[0], g = p[1], b = p[2];
  const int mean = (r + g + b) / 3;
  const int diff = (b - g) * (b - g) + (r - b) * (r - b);
  return mean > intensity && diff < colourDiffSquared;
}

struct Blob {
  int area = 0, fresh = 0;
  long long sumX = 0, sumY = 0;
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};

// A ball's blob: round (its box nearly square and well filled), largely new (a ball that
// moved less than its size still overlaps its old place), and small beside the frame. A white
// shirt, a line or a patch of sky fails one of these.
bool LooksLikeABall(const Blob& b, int gridWidth, int gridHeight, int minArea) {
  const int w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
  if (b.area < minArea || 10 * b.fresh < 3 * b.area) return false;
  if (w > std::max(gridWidth, gridHeight) / 6 || h > std::max(gridWidth, gridHeight) / 6) return false;
  if (2 * w < h || 2 * h < w) return false;
  return 20 * b.area >= 9 * w * h;
}

}  // namespace

std::vector<BallSighting2D> MovingWhiteBlobs(const ImageBuffer& previous, const ImageBuffer& current, int frame,
                                             int q, int intensity, int colourDiff, int slack, int minArea) {
  std::vector<BallSighting2D> found;
  if (q < 1 || current.m_nWidth != previous.m_nWidth || current.m_nHeight != previous.m_nHeight ||
      current.size() != size_t(current.m_nWidth) * size_t(current.m_nHeight) * 3 || current.size() != previous.size())
    return found;
  const int gw = current.m_nWidth / q, gh = current.m_nHeight / q;
  if (gw <= 0 || gh <= 0) return found;
  const int diff2 = colourDiff * colourDiff;
  // 0 not white, 1 white and already white before, 2 white and new; -1 once labelled.
  std::vector<int8_t> grid(size_t(gw) * size_t(gh), 0);
  const auto whiteBefore = [&](int i, int j) {
    for (int y = std::max(0, j - slack); y <= std::min(gh - 1, j + slack); ++y)
      for (int x = std::max(0, i - slack); x <= std::min(gw - 1, i + slack); ++x)
        if (IsWhite(previous.Pixel(x * q, y * q), intensity, diff2)) return true;
    return false;
  };
  for (int j = 0; j < gh; ++j)
    for (int i = 0; i < gw; ++i)
      if (IsWhite(current.Pixel(i * q, j * q), intensity, diff2)) grid[size_t(j) * gw + i] = whiteBefore(i, j) ? 1 : 2;
  std::vector<int> stack;
  for (int start = 0; start < gw * gh; ++start) {
    if (grid[size_t(start)] <= 0) continue;
    Blob blob;
    stack.assign(1, start);
    if (grid[size_t(start)] == 2) ++blob.fresh;
    grid[size_t(start)] = -1;
    while (!stack.empty()) {
      const int k = stack.back();
      stack.pop_back();
      const int i = k % gw, j = k / gw;
      ++blob.area;
      blob.sumX += i;
      blob.sumY += j;
      blob.x0 = std::min(blob.x0, i), blob.x1 = std::max(blob.x1, i);
      blob.y0 = std::min(blob.y0, j), blob.y1 = std::max(blob.y1, j);
      const int next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= gw || n[1] >= gh) continue;
        int8_t& cell = grid[size_t(n[1]) * gw + n[0]];
        if (cell <= 0) continue;
        if (cell == 2) ++blob.fresh;
        cell = -1;
        stack.push_back(n[1] * gw + n[0]);
      }
    }
    if (!LooksLikeABall(blob, gw, gh, minArea)) continue;
    BallSighting2D s;
    s.frame = frame;
    // A grid cell stands for the q x q pixels from its sample point up and to the right.
    s.x = (double(blob.sumX) / blob.area) * q + q * 0.5;
    s.y = (double(blob.sumY) / blob.area) * q + q * 0.5;
    s.diameter = 2.0 * std::sqrt(double(blob.area) / M_PI) * q;
    found.push_back(s);
  }
  return found;
}

namespace {

double Distance(const BallSighting2D& a, const BallSighting2D& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// b can follow a on one flight: the same size within a half, moved (not standing), and not
// farther than a few of its sizes per look between them.
bool CanFollow(const BallSighting2D& a, const BallSighting2D& b, int looks) {
  const double small = std::min(a.diameter, b.diameter), large = std::max(a.diameter, b.diameter);
  if (large > 1.6 * small) return false;
  const double d = Distance(a, b);
  return d >= 0.25 * small && d <= 5.0 * large * looks;
}

// The turn from the move a -> b to the move b -> c is gentle.
bool Steady(const BallSighting2D& a, const BallSighting2D& b, const BallSighting2D& c) {
  const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
  const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
  return lengths > 0 && (ux * vx + uy * vy) / lengths >= 0.7;
}

// The move a -> b and the move b -> c, each per look, differ by less than threefold: a ball's
// pace across the picture changes slowly, a run of flickers jumps.
bool SteadyPace(const BallSighting2D& a, const BallSighting2D& b, const BallSighting2D& c) {
  const double u = Distance(a, b) / std::max(1, b.frame - a.frame);
  const double v = Distance(b, c) / std::max(1, c.frame - b.frame);
  return v < 3 * u && u < 3 * v;
}

// Each node keeps only its own best run, so a stray blob taken as a ball's predecessor can
// bar the ball's true one: a run that turns there ends, though it would go on steadily from
// the one before. Here each step a -> b keeps its own best run, which no other step can bar.
std::vector<BallSighting2D> LongestRunBySteps(const std::vector<std::vector<BallSighting2D>>& looks) {
  struct Step {
    size_t from, to;  // sightings, as indexes into `all`
    int length = 2;
    double way = 0;    // the ground its run covers, pixels
    long before = -1;  // the step this one follows on its best run
  };
  // Of two runs as long, the one that covers more ground: a flight against a flicker that
  // crawls a pixel a look.
  const auto longer = [](int length, double way, const Step& than) {
    return length > than.length || (length == than.length && way > than.way);
  };
  std::vector<std::pair<size_t, size_t>> all;  // look, index
  std::vector<size_t> firstOfLook(looks.size() + 1, 0);
  for (size_t l = 0; l < looks.size(); ++l) {
    firstOfLook[l] = all.size();
    for (size_t i = 0; i < looks[l].size(); ++i) all.emplace_back(l, i);
  }
  firstOfLook[looks.size()] = all.size();
  auto at = [&](size_t k) -> const BallSighting2D& { return looks[all[k].first][all[k].second]; };
  std::vector<Step> steps;
  std::vector<std::vector<size_t>> into(all.size());  // the steps that end at each sighting
  for (size_t n = 0; n < all.size(); ++n) {
    const size_t look = all[n].first;
    for (size_t back = 1; back <= 2 && back <= look; ++back)
      for (size_t p = firstOfLook[look - back]; p < firstOfLook[look - back + 1]; ++p) {
        if (!CanFollow(at(p), at(n), int(back))) continue;
        const double move = Distance(at(p), at(n));
        Step step{p, n, 2, move};
        for (size_t e : into[p])
          if (longer(steps[e].length + 1, steps[e].way + move, step) && Steady(at(steps[e].from), at(p), at(n)) &&
              SteadyPace(at(steps[e].from), at(p), at(n)))
            step.length = steps[e].length + 1, step.way = steps[e].way + move, step.before = long(e);
        into[n].push_back(steps.size());
        steps.push_back(step);
      }
  }
  long best = -1;
  for (size_t e = 0; e < steps.size(); ++e)
    if (best < 0 || longer(steps[e].length, steps[e].way, steps[size_t(best)])) best = long(e);
  std::vector<BallSighting2D> flight;
  if (best < 0 || steps[size_t(best)].length < 3) return flight;
  flight.push_back(at(steps[size_t(best)].to));
  for (long e = best; e >= 0; e = steps[size_t(e)].before) flight.push_back(at(steps[size_t(e)].from));
  std::reverse(flight.begin(), flight.end());
  return flight;
}

std::vector<BallSighting2D> LongestRunByNodes(const std::vector<std::vector<BallSighting2D>>& looks) {
  struct Node {
    size_t look, index;
    int length = 1;
    long before = -1;  // the node this one follows on its best run
  };
  std::vector<Node> nodes;
  std::vector<size_t> firstOfLook(looks.size() + 1, 0);
  for (size_t l = 0; l < looks.size(); ++l) {
    firstOfLook[l] = nodes.size();
    for (size_t i = 0; i < looks[l].size(); ++i) nodes.push_back({l, i});
  }
  firstOfLook[looks.size()] = nodes.size();
  auto at = [&](const Node& n) -> const BallSighting2D& { return looks[n.look][n.index]; };
  // A run may skip one look (the ball passing something white, or hidden a moment).
  for (size_t k = 0; k < nodes.size(); ++k) {
    Node& n = nodes[k];
    for (size_t back = 1; back <= 2 && back <= n.look; ++back)
      for (size_t j = firstOfLook[n.look - back]; j < firstOfLook[n.look - back + 1]; ++j) {
        const Node& p = nodes[j];
        if (p.length + 1 <= n.length || !CanFollow(at(p), at(n), int(back))) continue;
        if (p.before >= 0 && !Steady(at(nodes[size_t(p.before)]), at(p), at(n))) continue;
        n.length = p.length + 1;
        n.before = long(j);
      }
  }
  long best = -1;
  for (size_t k = 0; k < nodes.size(); ++k)
    if (best < 0 || nodes[k].length > nodes[size_t(best)].length) best = long(k);
  std::vector<BallSighting2D> flight;
  if (best < 0 || nodes[size_t(best)].length < 3) return flight;
  for (long k = best; k >= 0; k = nodes[size_t(k)].before) flight.push_back(at(nodes[size_t(k)]));
  std::reverse(flight.begin(), flight.end());
  return flight;
}

}  // namespace

std::vector<BallSighting2D> LongestFlight(const std::vector<std::vector<BallSighting2D>>& looks) {
  std::vector<BallSighting2D> flight = LongestRunByNodes(looks);
  // The runs by steps are the surer; the one by nodes stands where they find none longer.
  std::vector<BallSighting2D> bySteps = LongestRunBySteps(looks);
  return bySteps.size() > flight.size() ? bySteps : flight;
}
