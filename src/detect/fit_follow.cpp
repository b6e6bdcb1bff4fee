// The fit's second look: from the part of the flight the white blobs showed, outward along the
// ball's own steps until the ball is gone. A ball flying away from a camera behind the pitcher
// starts over the pale stands (white itself, so nothing new is white there) and ends a few
// pixels across, with too few of them white after compression; in both it is still the bright
// thing that is where it was neither a look before nor a look after.
#include <algorithm>
#include <cmath>

#include "detect/fit.h"
#include "video/video.h"
#include "workspace/media.h"
#include "workspace/workspace.h"

namespace {

// A pixel of the ball stands this much brighter (mean of its channels) than the same pixel a
// look before and a look after, and is at least this bright.
constexpr int kBrighterThan = 25;
constexpr int kBrightAtLeast = 110;
// Looks in a row without the ball that end the following: one, for past a gap the glove that
// caught the ball moves it on much as it flew.
constexpr int kMisses = 1;

int Brightness(const ImageBuffer& image, int x, int y) {
  const uint8_t* p = image.Pixel(x, y);
  return (p[0] + p[1] + p[2]) / 3;
}

// The step from a to b per clip frame.
struct Pace {
  double x = 0, y = 0;
};
Pace PaceOf(const BallSighting2D& a, const BallSighting2D& b) {
  const double frames = std::max(1, std::abs(b.frame - a.frame));
  return {(b.x - a.x) / frames, (b.y - a.y) / frames};
}

// The next step keeps the way and, within a factor of 2.5, the pace of the one before.
bool KeepsTheWay(Pace before, Pace next) {
  const double u = std::hypot(before.x, before.y), v = std::hypot(next.x, next.y);
  if (u < 1e-6 || v < 1e-6) return false;
  return (before.x * next.x + before.y * next.y) / (u * v) >= 0.7 && v < 2.5 * u && u < 2.5 * v;
}

}  // namespace

std::optional<BallSighting2D> BrightMovingBlob(const GreyPatch* before, const GreyPatch& now, const GreyPatch* after,
                                               double px, double py, double radius) {
  const int x0 = std::max(now.x0, int(std::floor(px - radius))), x1 = std::min(now.x0 + now.width - 1, int(std::ceil(px + radius)));
  const int y0 = std::max(now.y0, int(std::floor(py - radius))), y1 = std::min(now.y0 + now.height - 1, int(std::ceil(py + radius)));
  if (x0 > x1 || y0 > y1 || (!before && !after)) return std::nullopt;
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  // 1: a pixel of the ball's kind within the radius; -1 once labelled.
  std::vector<int8_t> mark(size_t(w) * size_t(h), 0);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      if (std::hypot(x + 0.5 - px, y + 0.5 - py) > radius) continue;
      const int b = now.At(x, y);
      if (b < kBrightAtLeast) continue;
      if (before && b - before->At(x, y) < kBrighterThan) continue;
      if (after && b - after->At(x, y) < kBrighterThan) continue;
      mark[size_t(y - y0) * w + (x - x0)] = 1;
    }
  int bestCount = 0;
  double bestX = 0, bestY = 0, bestDistance = 0;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (mark[size_t(start)] != 1) continue;
    int count = 0;
    double sx = 0, sy = 0;
    stack.assign(1, start);
    mark[size_t(start)] = -1;
    while (!stack.empty()) {
      const int k = stack.back();
      stack.pop_back();
      const int i = k % w, j = k / w;
      ++count, sx += i, sy += j;
      for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
          const int ni = i + di, nj = j + dj;
          if (ni < 0 || nj < 0 || ni >= w || nj >= h || mark[size_t(nj) * w + ni] != 1) continue;
          mark[size_t(nj) * w + ni] = -1;
          stack.push_back(nj * w + ni);
        }
    }
    const double cx = x0 + sx / count + 0.5, cy = y0 + sy / count + 0.5;
    const double distance = std::hypot(cx - px, cy - py);
    if (count > bestCount || (count == bestCount && distance < bestDistance))
      bestCount = count, bestX = cx, bestY = cy, bestDistance = distance;
  }
  // A lone pixel is the encoder's.
  if (bestCount < 2) return std::nullopt;
  BallSighting2D s;
  s.frame = now.frame;
  s.x = bestX, s.y = bestY;
  s.diameter = 2.0 * std::sqrt(bestCount / M_PI);
  return s;
}

std::vector<BallSighting2D> FollowFlight(const std::vector<GreyPatch>& looks, std::vector<BallSighting2D> run) {
  if (run.size() < 2 || looks.empty()) return run;
  const auto lookAt = [&](int frame) -> long {
    for (size_t i = 0; i < looks.size(); ++i)
      if (looks[i].frame == frame) return long(i);
    return -1;
  };
  // One way along the flight: sign +1 after the last sighting, -1 before the first.
  const auto follow = [&](int sign) {
    std::vector<BallSighting2D> found;
    BallSighting2D last = sign > 0 ? run.back() : run.front();
    // The pace is forward in time either way.
    Pace pace = sign > 0 ? PaceOf(run[run.size() - 2], run.back()) : PaceOf(run.front(), run[1]);
    long at = lookAt(last.frame);
    if (at < 0) return found;
    int missed = 0;
    for (long i = at + sign; i >= 0 && i < long(looks.size()) && missed < kMisses; i += sign) {
      const GreyPatch& now = looks[size_t(i)];
      const double frames = std::abs(now.frame - last.frame);
      const double px = last.x + pace.x * frames * sign, py = last.y + pace.y * frames * sign;
      const double radius = std::max(last.diameter, 3.0) + 0.5 * std::hypot(pace.x, pace.y) * frames + 2;
      const GreyPatch* before = i > 0 ? &looks[size_t(i - 1)] : nullptr;
      const GreyPatch* after = i + 1 < long(looks.size()) ? &looks[size_t(i + 1)] : nullptr;
      const std::optional<BallSighting2D> s = BrightMovingBlob(before, now, after, px, py, radius);
      Pace next;
      if (s) next = sign > 0 ? PaceOf(last, *s) : PaceOf(*s, last);
      if (!s || !KeepsTheWay(pace, next)) {
        ++missed;
        continue;
      }
      missed = 0;
      found.push_back(*s);
      last = *s;
      pace = next;
    }
    return found;
  };
  std::vector<BallSighting2D> before = follow(-1), after = follow(+1);
  std::reverse(before.begin(), before.end());
  before.insert(before.end(), run.begin(), run.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

std::vector<GreyPatch> ReadGreyPatches(Workspace& ws, int gap, int x0, int y0, int width, int height, int lastFrame) {
  std::vector<GreyPatch> looks;
  if (!ws.m_bVideoOpen || !ws.m_pMedia || gap < 1) return looks;
  x0 = std::max(0, x0), y0 = std::max(0, y0);
  width = std::min(width, ws.m_nWidth - x0), height = std::min(height, ws.m_nHeight - y0);
  if (width <= 0 || height <= 0) return looks;
  MediaSource& media = *ws.m_pMedia;
  ImageBuffer frame(ws.m_nWidth, ws.m_nHeight);
  media.SetReadAhead(gap);
  int at = 1;
  bool ok = media.Rewind() && media.Step(1);
  while (ok && CaptureFrame(ws, frame)) {
    GreyPatch p;
    p.frame = at, p.x0 = x0, p.y0 = y0, p.width = width, p.height = height;
    p.values.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) p.values[size_t(y) * width + x] = uint8_t(Brightness(frame, x0 + x, y0 + y));
    looks.push_back(std::move(p));
    if (lastFrame > 0 && at + gap > lastFrame) break;
    ok = media.Step(gap);
    at += gap;
  }
  return looks;
}
