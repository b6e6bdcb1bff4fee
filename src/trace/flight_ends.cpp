// When the ball left the hand and when it reached the plate. The nodes only say that the ball
// was in flight from the first node's frame to the last one's; the clip frames just outside
// them say more: the ball of the release frame touches the hand and is no candidate, yet its
// pixels are there where the track leads back to, and a high-rate clip has frames between the
// presented ones. Each end is bounded by the outermost clip frame that still shows the ball
// and the next one that shows neither the ball nor anything that could hide it.
#include <algorithm>
#include <climits>
#include <cmath>

#include "detect/stabilize.h"
#include "trace/trace.h"
#include "workspace/media.h"
#include "video/video.h"
#include "workspace/frame_times.h"
#include "workspace/clip_clock.h"

namespace {

// Clip frames beyond this are none a clip has (about 100 days at 240 frames per second).
constexpr double kLatestClipFrame = 2e9;

// Presented frame (fractional) of a clip frame, and the clip frame of a presented one.
double PresentedOf(const Workspace& ws, int clipFrame) { return ClipClock(ws).Presented(clipFrame); }
int ClipFrameOf(const Workspace& ws, float presented) { return ClipClock(ws).NearestClipFrame(presented); }

double SecondsOfClipFrame(const Workspace& ws, int clipFrame) {
  return FrameTimeSeconds(ws, PresentedOf(ws, clipFrame));
}

bool Changed(const uint8_t* a, const uint8_t* b, int difference) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(a[c]) - int(b[c])) > difference) return true;
  return false;
}

bool White(const uint8_t* p, const SightTest& t) {
  const int R = p[0], G = p[1], B = p[2];
  return R + G + B >= 3 * t.intensity + 3 && (B - G) * (B - G) + (R - B) * (R - B) < t.colorDiff * t.colorDiff;
}

// The track near one end: x and y as a quadratic (a line with fewer than four nodes) in the
// frame, fitted to the five nodes nearest that end, for the places the ball would be in the
// frames beyond it.
struct Track {
  double f0 = 0;
  double x[3] = {0, 0, 0}, y[3] = {0, 0, 0};
  CurvePoint At(double frame) const {
    const double d = frame - f0;
    return {float(x[0] + x[1] * d + x[2] * d * d), float(y[0] + y[1] * d + y[2] * d * d)};
  }
};

// Least squares of v against the powers of d up to `order` (1 or 2), by the normal equations.
void Fit(const std::vector<double>& d, const std::vector<double>& v, int order, double* c) {
  const int n = order + 1;
  double A[3][4] = {};
  for (size_t i = 0; i < d.size(); ++i) {
    const double p[3] = {1, d[i], d[i] * d[i]};
    for (int r = 0; r < n; ++r) {
      for (int k = 0; k < n; ++k) A[r][k] += p[r] * p[k];
      A[r][3] += p[r] * v[i];
    }
  }
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(A[r][col]) > std::fabs(A[pivot][col])) pivot = r;
    std::swap(A[col], A[pivot]);
    if (A[col][col] == 0) return;  // nodes in one frame: no track beyond them
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double k = A[r][col] / A[col][col];
      for (int j = col; j < 4; ++j) A[r][j] -= k * A[col][j];
    }
  }
  for (int r = 0; r < n; ++r) c[r] = A[r][3] / A[r][r];
}

Track TrackNear(const std::vector<CandidateRecord>& nodes, bool atStart) {
  const size_t n = std::min<size_t>(5, nodes.size());
  Track t;
  t.f0 = atStart ? nodes.front().Frame : nodes.back().Frame;
  std::vector<double> d, x, y;
  for (size_t i = 0; i < n; ++i) {
    const CandidateRecord& r = atStart ? nodes[i] : nodes[nodes.size() - 1 - i];
    d.push_back(r.Frame - t.f0);
    x.push_back(r.X);
    y.push_back(r.Y);
  }
  const int order = n >= 4 ? 2 : 1;
  Fit(d, x, order, t.x);
  Fit(d, y, order, t.y);
  return t;
}

// The part of a frame a look needs, kept while the reference frame is not decoded yet.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Box BoxAround(int width, int height, CurvePoint at, const SightTest& t) {
  const int cx = int(std::floor(at.x)), cy = int(std::floor(at.y));
  return {std::clamp(cx - t.halfWidth, 0, width), std::clamp(cy - t.halfHeight, 0, height),
          std::clamp(cx + t.halfWidth + 1, 0, width), std::clamp(cy + t.halfHeight + 1, 0, height)};
}

ImageBuffer Cut(const ImageBuffer& image, const Box& b) {
  ImageBuffer part(b.x1 - b.x0, b.y1 - b.y0);
  for (int y = b.y0; y < b.y1; ++y) std::copy_n(image.Pixel(b.x0, y), 3 * size_t(b.x1 - b.x0), part.Pixel(0, y - b.y0));
  return part;
}

// The box's part of another frame whose picture the camera moved by (sx, sy) against the box's
// frame: pixel (x, y) of the part shows (x + sx, y + sy) there, the frame's edge repeated beyond.
ImageBuffer CutMoved(const ImageBuffer& image, const Box& b, int sx, int sy) {
  if (sx == 0 && sy == 0) return Cut(image, b);
  ImageBuffer part(b.x1 - b.x0, b.y1 - b.y0);
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const uint8_t* from = image.Pixel(std::clamp(x + sx, 0, image.m_nWidth - 1), std::clamp(y + sy, 0, image.m_nHeight - 1));
      std::copy_n(from, 3, part.Pixel(x - b.x0, y - b.y0));
    }
  return part;
}

// With stabilisation the nodes hold steady positions: where the camera put the picture of a
// clip frame against the first frame (nothing without it).
FrameOffset MovedBy(const Workspace& ws, int clipFrame) {
  return SteadyOffset(ws, int(std::lround(PresentedOf(ws, clipFrame))));
}

// One place to look at: a clip frame and where the track puts the ball in it.
struct Look {
  int clipFrame = 0;
  CurvePoint at;  // in the clip frame's own picture
  Box box;
  int referenceX = 0, referenceY = 0;  // the reference's picture moved against this frame's
  bool seen = false;
  ImageBuffer frame, reference;
  CurvePoint Local() const { return {at.x - float(box.x0), at.y - float(box.y0)}; }
};

bool Capture(MediaSource& clip, ImageBuffer& picture) {
  if (clip.CurrentPicture(picture)) return true;
  const std::vector<uint8_t> dib = clip.CurrentImage();
  return ConvertDib(dib.data(), dib.size(), picture);
}

// The white pixels of a ball about 4 pixels across, the white test seeing half of them.
constexpr int kFewBallPixels = 12;

// A catcher's glove meets the ball about a foot behind the plate's back point, rarely less than
// half a foot or more than two and a half.
constexpr double kGloveBehindPlate = 0.3, kGloveNearest = 0.15, kGloveFarthest = 0.8;

// The end was the catch: the plate came the glove's way earlier.
void MoveCatchToPlate(double speed, FlightEnd* end) {
  if (!(speed > 0)) return;
  end->caught = true;
  end->seconds -= kGloveBehindPlate / speed;
  end->earliest -= kGloveFarthest / speed;
  end->latest -= kGloveNearest / speed;
  end->latest = std::max(end->latest, end->seconds);
}

// The look past the plate that last saw the ball, when the first empty look after it finds the
// ball still there, where the track no longer goes: the ball had come to rest in the glove by
// then. 0 when the ball is gone.
size_t StillWhereLastSeen(const std::vector<Look>& looks, const std::vector<Sight>& sights,
                          const std::vector<BallBlob>& blobs, const SightTest& window, int ballPixels) {
  size_t empty = 1;
  while (empty < sights.size() && sights[empty] != Sight::Empty) ++empty;
  if (empty >= sights.size() || empty < 3 || sights[empty - 1] != Sight::Ball || sights[empty - 2] != Sight::Ball)
    return 0;
  const size_t seen = empty - 1;
  const Look& l = looks[empty];
  const BallBlob& last = blobs[seen];
  const BallBlob there = BallBlobAt(l.frame, l.reference, last.at.x - float(l.box.x0), last.at.y - float(l.box.y0), window);
  const float step = std::hypot(last.at.x - blobs[seen - 1].at.x, last.at.y - blobs[seen - 1].at.y);
  const float moved = std::hypot(there.at.x + float(l.box.x0) - last.at.x, there.at.y + float(l.box.y0) - last.at.y);
  return step > 2.0f && there.pixels >= std::max(4, ballPixels / 4) && moved < 0.5f * step ? seen : 0;
}

// An end node whose frame shows no ball there (a node the route put where the ball would be, or
// one on something else): the end is anywhere from a presented frame beyond it to the next node
// in, estimated as from the node.
void UnseenEndNode(const Workspace& ws, const std::vector<CandidateRecord>& nodes, int direction, FlightEnd* end) {
  if (nodes.size() < 2) return;
  const float inner = direction < 0 ? nodes[1].Frame : nodes[nodes.size() - 2].Frame;
  const double at = SecondsOfClipFrame(ws, ClipFrameOf(ws, inner));
  end->unseen = true;
  end->earliest = std::min(end->earliest, at);
  end->latest = std::max(end->latest, at);
}

}  // namespace

SightTest SightTestOf(const Workspace& ws, int ballPixels) {
  SightTest t;
  t.intensity = ws.m_nIntensityThreshold;
  t.colorDiff = ws.m_nColorDiffThreshold;
  t.difference = ws.m_nDifferenceThreshold;
  const int N = std::max(1, ws.m_nSearchWindowSize);
  t.halfHeight = N / 2 + 2;
  t.halfWidth = int(double(N) * double(ws.m_fWidthHeightRatio)) / 2 + 2;
  t.ballPixels = ballPixels;
  return t;
}

int BallPixelsAt(const ImageBuffer& frame, const ImageBuffer& reference, float x, float y, const SightTest& t) {
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  int count = 0;
  for (int j = cy - t.halfHeight; j <= cy + t.halfHeight; ++j)
    for (int i = cx - t.halfWidth; i <= cx + t.halfWidth; ++i) {
      if (!frame.Contains(i, j) || !reference.Contains(i, j)) continue;
      const uint8_t* p = frame.Pixel(i, j);
      count += White(p, t) && Changed(p, reference.Pixel(i, j), t.difference);
    }
  return count;
}

Sight SightAt(const ImageBuffer& frame, const ImageBuffer& reference, float x, float y, const SightTest& t) {
  // Half the ball's pixels: a ball half hidden still counts, a few stray bright pixels do not.
  const int ball = BallPixelsAt(frame, reference, x, y, t);
  if (ball >= std::max(3, (t.ballPixels + 1) / 2)) return Sight::Ball;
  // Covered: most of the ball's own square changed since the reference.
  const int r = std::max(1, int(std::lround(std::sqrt(double(t.ballPixels) / 3.14159265))));
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  int inside = 0, changed = 0;
  for (int j = cy - r; j <= cy + r; ++j)
    for (int i = cx - r; i <= cx + r; ++i) {
      if (!frame.Contains(i, j) || !reference.Contains(i, j)) continue;
      ++inside;
      changed += Changed(frame.Pixel(i, j), reference.Pixel(i, j), t.difference);
    }
  return inside > 0 && 2 * changed >= inside ? Sight::Covered : Sight::Empty;
}

Sight SightAllowingMixedColour(const ImageBuffer& frame, const ImageBuffer& reference, float x, float y,
                               const SightTest& t, bool* looser) {
  *looser = false;
  const Sight strict = SightAt(frame, reference, x, y, t);
  if (strict == Sight::Ball) return strict;
  SightTest loose = t;
  loose.colorDiff = 2 * t.colorDiff;
  if (SightAt(frame, reference, x, y, loose) != Sight::Ball) return strict;
  *looser = true;
  return Sight::Ball;
}

BallBlob BallBlobAt(const ImageBuffer& frame, const ImageBuffer& reference, float x, float y, const SightTest& t) {
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  BallBlob b;
  double sx = 0, sy = 0;
  for (int j = cy - t.halfHeight; j <= cy + t.halfHeight; ++j)
    for (int i = cx - t.halfWidth; i <= cx + t.halfWidth; ++i) {
      if (!frame.Contains(i, j) || !reference.Contains(i, j)) continue;
      const uint8_t* p = frame.Pixel(i, j);
      if (!White(p, t) || !Changed(p, reference.Pixel(i, j), t.difference)) continue;
      ++b.pixels;
      sx += i + 0.5, sy += j + 0.5;
    }
  if (b.pixels > 0) b.at = {float(sx / b.pixels), float(sy / b.pixels)};
  return b;
}

FlightEnd BoundFlightEnd(const Workspace& ws, const std::vector<Sight>& sights, int nodeClipFrame, int direction) {
  size_t held = 0, outer = 0;
  bool bounded = false;
  for (size_t i = 1; i < sights.size() && !bounded; ++i) {
    if (sights[i] == Sight::Ball) held = i;
    if (sights[i] == Sight::Empty) outer = i, bounded = true;
  }
  FlightEnd end;
  end.cutOff = end.unbounded = !bounded;
  // Unbounded: the moment may lie beyond every frame looked at, so up to two presented frames
  // further is allowed for.
  if (!bounded) outer = std::max<size_t>(sights.size(), 1) - 1 + 2 * ClipClock(ws).Stride();
  end.hidden = bounded && outer > held + 1;
  end.clipFrame = nodeClipFrame + direction * int(held);
  const auto at = [&](size_t i) { return SecondsOfClipFrame(ws, nodeClipFrame + direction * int(i)); };
  // A covered place is taken for the ball hidden in flight: the ball leaves the hand at the
  // hand's own speed, and before that the slower hand is nearer the release point than the
  // track's places a frame or more back, so what moves along those places and covers them is
  // the hand following the ball. The moment is then between the last covered frame and the
  // empty one; the range keeps every frame from the ball's last sight on.
  end.seconds = bounded ? (at(outer) + at(outer - 1)) / 2 : (at(outer) + at(held)) / 2;
  end.earliest = std::min(at(held), at(outer));
  end.latest = std::max(at(held), at(outer));
  return end;
}

FlightTiming TimingFromNodes(const Workspace& ws) {
  FlightTiming t;
  const std::vector<CandidateRecord>& nodes = ws.tables.vtrNodeInformation;
  if (nodes.size() < 2 || !(ws.m_fFrameRate > 0)) return t;
  // An imported table may hold any frames: a flight is timed only between clip frames there
  // can be, first before last.
  const float first = nodes.front().Frame, last = nodes.back().Frame;
  if (!(first >= 1 && last > first && (double(last) - 1) * ClipClock(ws).Stride() < kLatestClipFrame)) return t;
  t.nodes = int(nodes.size());
  t.firstNode = nodes.front().Frame;
  t.lastNode = nodes.back().Frame;
  // Nothing is known of the frames outside the nodes: each moment is anywhere within the
  // presented frame outside its node, estimated at its middle.
  auto fromNode = [&](float node, int direction) {
    FlightEnd e;
    e.clipFrame = ClipFrameOf(ws, node);
    const double a = SecondsOfClipFrame(ws, e.clipFrame);
    const double b = SecondsOfClipFrame(ws, e.clipFrame + direction * ClipClock(ws).Stride());
    e.earliest = std::min(a, b);
    e.latest = std::max(a, b);
    e.seconds = (a + b) / 2;
    return e;
  };
  t.release = fromNode(t.firstNode, -1);
  t.plate = fromNode(t.lastNode, +1);
  t.valid = t.plate.seconds > t.release.seconds;
  return t;
}

FlightTiming LookAtFlightEnds(const Workspace& ws, MediaSource& clip) {
  FlightTiming timing = TimingFromNodes(ws);
  if (!timing.valid || ws.m_nWidth <= 0 || ws.m_nHeight <= 0) return timing;
  // The ends are looked for beyond the nodes in flight: an end node that stands all but still
  // is the ball in the hand or in the glove.
  const std::vector<CandidateRecord> nodes = NodesInFlight(ws.tables.vtrNodeInformation);
  // Three presented frames beyond each end: the release frame lost to the hand, one frame in
  // which the hand may hide the ball, and the frame that bounds the moment; past the plate six,
  // for a route that stops short of it over the dirt or before the catcher. (Up to 192 clip
  // frames: beyond 2,000 frames a second an end that far is left unbounded.)
  const int reach = 3 * std::min(ClipClock(ws).Stride(), 64), plateReach = 2 * reach;
  const int firstClip = ClipFrameOf(ws, nodes.front().Frame), lastClip = ClipFrameOf(ws, nodes.back().Frame);
  // The reference: the middle node's frame, in which the ball is far from both ends.
  const int referenceClip = ClipFrameOf(ws, nodes[nodes.size() / 2].Frame);
  const Track starts = TrackNear(nodes, true), ends = TrackNear(nodes, false);
  const SightTest window = SightTestOf(ws, 0);

  std::vector<Look> release, plate;  // from the end node outward
  for (int i = 0; i <= reach && firstClip - i >= 1; ++i)
    release.push_back({firstClip - i, starts.At(PresentedOf(ws, firstClip - i))});
  for (int i = 0; i <= plateReach; ++i) plate.push_back({lastClip + i, ends.At(PresentedOf(ws, lastClip + i))});
  release[0].at = {nodes.front().X, nodes.front().Y};
  plate[0].at = {nodes.back().X, nodes.back().Y};

  const FrameOffset referenceMoved = MovedBy(ws, referenceClip);
  for (std::vector<Look>* looks : {&release, &plate})
    for (Look& l : *looks) {
      const FrameOffset moved = MovedBy(ws, l.clipFrame);
      l.at = {l.at.x + moved.dx, l.at.y + moved.dy};
      l.referenceX = int(std::lround(referenceMoved.dx - moved.dx));
      l.referenceY = int(std::lround(referenceMoved.dy - moved.dy));
      l.box = BoxAround(ws.m_nWidth, ws.m_nHeight, l.at, window);
    }
  // Past the plate each look keeps the place of the look before it too: a ball caught there
  // sits where it was last seen while the track runs on.
  for (size_t i = plate.size() - 1; i >= 1; --i) {
    Box& b = plate[i].box;
    const Box& before = plate[i - 1].box;
    b = {std::min(b.x0, before.x0), std::min(b.y0, before.y0), std::max(b.x1, before.x1), std::max(b.y1, before.y1)};
  }

  // One pass through the clip, keeping only the windows looked at; the frames between are
  // stepped over.
  std::vector<int> wanted = {referenceClip};
  for (std::vector<Look>* looks : {&release, &plate})
    for (const Look& l : *looks) wanted.push_back(l.clipFrame);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  ImageBuffer picture(ws.m_nWidth, ws.m_nHeight);
  bool referenceSeen = false;
  int onScreen = 1;
  for (int c : wanted) {
    if (c > onScreen && !clip.Step(c - onScreen)) break;  // the clip ends before c
    onScreen = c;
    if (!Capture(clip, picture)) return timing;
    for (std::vector<Look>* looks : {&release, &plate})
      for (Look& l : *looks) {
        if (l.clipFrame == c) l.frame = Cut(picture, l.box), l.seen = true;
        if (c == referenceClip) l.reference = CutMoved(picture, l.box, l.referenceX, l.referenceY);
      }
    referenceSeen |= c == referenceClip;
  }
  if (!referenceSeen) return timing;

  // The ball's speed near the plate as the nodes time the flight, for the way from the plate
  // to the glove.
  const double E = std::exp(double(Z_END - Z_START) * double(DRAG_FACTOR));
  const double nodeSpeed = double(DRAG_LENGTH) * (E - 1) / E / (timing.plate.seconds - timing.release.seconds);
  auto bound = [&](const std::vector<Look>& looks, int nodeClip, int direction, bool clipStartsWithin,
                   FlightEnd* end) {
    const Look& node = looks[0];
    if (!node.seen) return false;
    const CurvePoint n = node.Local();
    const SightTest t = SightTestOf(ws, BallPixelsAt(node.frame, node.reference, n.x, n.y, window));
    if (t.ballPixels < 3) {  // no ball to be seen at the node itself: the node alone tells
      UnseenEndNode(ws, nodes, direction, end);
      return false;
    }
    std::vector<Sight> sights = {Sight::Ball};
    std::vector<bool> mixed = {false};  // seen by the looser colour test alone
    std::vector<BallBlob> blobs = {BallBlobAt(node.frame, node.reference, n.x, n.y, window)};
    blobs[0].at = {blobs[0].at.x + float(node.box.x0), blobs[0].at.y + float(node.box.y0)};
    for (size_t i = 1; i < looks.size() && looks[i].seen; ++i) {
      const CurvePoint p = looks[i].Local();
      bool looser = false;
      const Sight sight = SightAllowingMixedColour(looks[i].frame, looks[i].reference, p.x, p.y, t, &looser);
      SightTest blobTest = window;
      if (looser) blobTest.colorDiff = 2 * window.colorDiff;
      sights.push_back(sight);
      mixed.push_back(looser);
      BallBlob b = BallBlobAt(looks[i].frame, looks[i].reference, p.x, p.y, blobTest);
      b.at = {b.at.x + float(looks[i].box.x0), b.at.y + float(looks[i].box.y0)};  // in the frame's pixels
      blobs.push_back(b);
    }
    // The sights stop short at the clip's first or last frame: a flight unbounded there goes
    // on beyond the clip. Unbounded within the clip, its place stayed covered.
    const bool atEdge = sights.size() < looks.size() || clipStartsWithin;
    // Where the flight stops before the last look (the hand still holds the ball, or the glove
    // has it), that frame bounds the end as an empty one would.
    std::vector<CurvePoint> track;
    for (size_t i = 0; i < sights.size(); ++i) track.push_back(looks[i].at);
    bool caught = false;
    if (const size_t stop = FlightStopsAt(sights, blobs, track, t.ballPixels, direction < 0, &caught)) {
      sights.resize(stop + 1);
      sights[stop] = Sight::Empty;
    } else if (direction > 0) {
      if (const size_t still = StillWhereLastSeen(looks, sights, blobs, window, t.ballPixels)) {
        sights.resize(still + 1);
        sights[still] = Sight::Empty;
        caught = true;
      }
    }
    *end = BoundFlightEnd(ws, sights, nodeClip, direction);
    if (end->cutOff && !atEdge) end->cutOff = false;
    end->stillFlying = end->unbounded && !end->cutOff && sights.back() == Sight::Ball && sights.size() > 1;
    // A ball last seen with the colour of what stands behind it mixed in went out of sight
    // before the catcher: into the glove, as one seen at rest there.
    const size_t last = size_t(std::abs(end->clipFrame - nodeClip));
    const bool intoTheGlove = direction > 0 && !end->unbounded && last < mixed.size() && mixed[last];
    if (direction > 0 && (caught || intoTheGlove)) MoveCatchToPlate(nodeSpeed, end);
    // A ball of a few pixels drops out of the white test before it is gone: its end may lie
    // a presented frame further out.
    if (t.ballPixels < kFewBallPixels) {
      end->faint = true;
      const double further = SecondsOfClipFrame(ws, end->clipFrame + direction * 2 * ClipClock(ws).Stride());
      end->earliest = std::min(end->earliest, further);
      end->latest = std::max(end->latest, further);
    }
    return true;
  };
  const bool releaseLooked = bound(release, firstClip, -1, firstClip - reach < 1, &timing.release);
  const bool plateLooked = bound(plate, lastClip, +1, false, &timing.plate);
  timing.fromClipFrames = releaseLooked && plateLooked;
  timing.valid = timing.plate.seconds > timing.release.seconds;
  return timing;
}

void TimeFlightOnTheVideo(Workspace& ws, bool keepPlace) {
  ws.UpdateData(true);
  // The clip's own clock as far as the passes have decoded it: a clip of varying rate is timed
  // by its frames' time stamps.
  if (ws.m_pMedia) KeepFrameTimes(ws, ws.m_pMedia->FrameTimes());
  ws.m_flightTiming = TimingFromNodes(ws);
  if (!ws.m_flightTiming.valid || !ws.m_bVideoOpen || !ws.m_pMedia) return;
  // The open video itself, read from its start: a second decoder would hold frames of its own
  // (a hundred megabytes and more for a 4K clip).
  MediaSource& clip = *ws.m_pMedia;
  const bool ended = ws.m_bStepFailed;
  if (clip.Rewind() && clip.Step(1)) ws.m_flightTiming = LookAtFlightEnds(ws, clip);
  if (!keepPlace) return;
  // Back to the frame on screen, and past the clip's end again when it was there.
  const long long place = ClipClock(ws).ClipFrame(ws.m_nFrameNumber);
  ws.m_hr = clip.Rewind() && clip.Step(int(std::min<long long>(place, INT_MAX))) ? S_OK : E_FAIL;
  if (ended) clip.Step(1);
}

void CmdTimeFlight(Workspace& ws) { TimeFlightOnTheVideo(ws, true); }

FlightTiming CurrentFlightTiming(const Workspace& ws) {
  const std::vector<CandidateRecord>& nodes = ws.tables.vtrNodeInformation;
  const FlightTiming& t = ws.m_flightTiming;
  if (t.valid && !nodes.empty() && t.nodes == int(nodes.size()) && t.firstNode == nodes.front().Frame &&
      t.lastNode == nodes.back().Frame)
    return t;
  return TimingFromNodes(ws);
}
