// Where the ball stops being in flight near the flight's ends: the nodes of the flight, and the
// look at which the ball the sights follow is the hand's or the glove's.
#include <algorithm>
#include <cmath>

#include "trace/trace.h"

std::vector<CandidateRecord> NodesInFlight(const std::vector<CandidateRecord>& nodes) {
  const auto perFrame = [&](size_t a, size_t b) {
    const float frames = nodes[b].Frame - nodes[a].Frame;
    return frames > 0 ? std::hypot(nodes[b].X - nodes[a].X, nodes[b].Y - nodes[a].Y) / frames : 0.0f;
  };
  size_t first = 0, last = nodes.size();
  // Well under the pace of the next steps, which keep theirs (a flight's pace in the picture
  // changes by a few percent a frame): the hand still held the ball, or the glove had it.
  if (last - first >= 5 && perFrame(0, 1) < 0.7f * perFrame(1, 2) && perFrame(1, 2) > 0 &&
      perFrame(1, 2) < 1.5f * perFrame(2, 3))
    ++first;
  if (last - first >= 5 && perFrame(last - 2, last - 1) < 0.7f * perFrame(last - 3, last - 2) &&
      perFrame(last - 4, last - 3) > 0 && perFrame(last - 3, last - 2) < 1.5f * perFrame(last - 4, last - 3))
    --last;
  return {nodes.begin() + std::ptrdiff_t(first), nodes.begin() + std::ptrdiff_t(last)};
}

size_t FlightStopsAt(const std::vector<Sight>& sights, const std::vector<BallBlob>& blobs,
                     const std::vector<CurvePoint>& track, int ballPixels, bool atRelease, bool* caught) {
  *caught = false;
  const size_t n = std::min({sights.size(), blobs.size(), track.size()});
  // Some of a ball the glove half swallowed still shows.
  const int someOfTheBall = std::max(4, ballPixels / 4);
  // The looks that saw the ball in flight, the latest last.
  std::vector<size_t> flying = {0};
  for (size_t i = 1; i < n; ++i) {
    const bool ball = sights[i] == Sight::Ball;
    if (!ball && (atRelease || blobs[i].pixels < someOfTheBall)) continue;
    const size_t p = flying.back();
    // The step the ball would have taken since its last sight: as its own last step went when
    // there was one (the blobs are measured alike), else as the track goes, known less well.
    float ex = track[i].x - track[p].x, ey = track[i].y - track[p].y;
    float slack = 0.6f, margin = 1.5f;
    if (flying.size() >= 2) {
      const size_t q = flying[flying.size() - 2];
      const float k = float(i - p) / float(p - q);
      ex = k * (blobs[p].at.x - blobs[q].at.x), ey = k * (blobs[p].at.y - blobs[q].at.y);
      slack = 0.4f, margin = 1.0f;
    }
    const float step = std::sqrt(ex * ex + ey * ey);
    const float mx = blobs[i].at.x - blobs[p].at.x, my = blobs[i].at.y - blobs[p].at.y;
    if (atRelease) {
      // The hand moves its own way and still holds the ball (a step of a pixel or two, as at a
      // high rate, is too short to tell the two apart).
      if (step > 2.0f && std::hypot(mx - ex, my - ey) > slack * step + margin) return i;
    } else if (step > 2.0f && std::hypot(mx, my) < 0.5f * step) {
      *caught = true;  // left behind the track: at rest in the glove
      return i;
    }
    if (ball) flying.push_back(i);
  }
  return 0;
}
