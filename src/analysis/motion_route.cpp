// The route followed by the ball's motion, where the white test's route falls short of it: the
// search region cut out of each presented frame as the analysis pass captures it, its spots
// found once the frames after it are there, the spots followed along one smooth path, and that
// path made the nodes as a hand-made route is.
#include <algorithm>
#include <cmath>
#include <new>

#include "analysis/motion_route.h"

#include "analysis/analysis.h"
#include "detect/detect.h"
#include "detect/motion_follow.h"
#include "trace/trace.h"
#include "video/video.h"
#include "workspace/clip_clock.h"
#include "workspace/commands.h"
#include "workspace/media.h"

namespace {

bool Capture(MediaSource& clip, ImageBuffer& picture) {
  if (clip.CurrentPicture(picture)) return true;
  const std::vector<uint8_t> dib = clip.CurrentImage();
  return ConvertDib(dib.data(), dib.size(), picture);
}

}  // namespace

// Frames wider than 2560 pixels are followed at half their size, in 2 x 2 blocks (a ball there
// is 20 pixels across and more).
int BlockSide(int width) { return width > 2560 ? 2 : 1; }

int FollowGap(const Workspace& ws) {
  // Frames about a thirtieth of a second away, where a ball in flight has moved on by more than
  // its size.
  return std::max(1, int(std::lround(double(StrideForRate(ws.m_fFrameRate)) / ClipClock(ws).Stride())));
}

RegionCut CutFor(const Workspace& ws, const PositionRect& region) {
  RegionCut cut;
  cut.block = BlockSide(ws.m_nWidth);
  const int W = ws.m_nWidth / cut.block, H = ws.m_nHeight / cut.block;
  if (W < 32 || H < 32) return cut;
  cut.scale = float(W) / 1280.0f;
  const PixelRegion r = RegionPixels(region, W, H);
  cut.area = {std::max(r.c0, 0), std::min(r.c1, W), std::max(r.r0, 0), std::min(r.r1, H)};
  if (cut.area.c0 >= cut.area.c1 || cut.area.r0 >= cut.area.r1) return cut;
  // A margin for the spots' blobs and their bright parts.
  const int blob = std::max(1, int(std::lround(1.5 * cut.scale)));
  const int margin = 3 * blob + int(12 * cut.scale) + 2;
  cut.x0 = std::max(0, cut.area.c0 - margin);
  cut.y0 = std::max(0, cut.area.r0 - margin);
  cut.w = std::min(W, cut.area.c1 + margin) - cut.x0;
  cut.h = std::min(H, cut.area.r1 + margin) - cut.y0;
  return cut;
}

bool SpotCollector::Add(const ImageBuffer& picture) {
  if (broken_ || cut_.w <= 0 || cut_.h <= 0 || picture.m_nWidth != width_ || picture.m_nHeight != height_ ||
      cut_.block * (cut_.x0 + cut_.w) > width_ || cut_.block * (cut_.y0 + cut_.h) > height_ ||
      picture.bytes.size() != size_t(width_) * size_t(height_) * 3)
    return broken_ = true, false;
  ImageBuffer part(cut_.w, cut_.h);
  if (cut_.block == 1) {
    for (int y = 0; y < cut_.h; ++y)
      std::copy_n(picture.Pixel(cut_.x0, cut_.y0 + y), 3 * size_t(cut_.w), part.Pixel(0, y));
  } else {
    // Blocks of 2 x 2: the mean of two pixels of two rows, rounded.
    for (int y = 0; y < cut_.h; ++y) {
      const uint8_t* a = picture.Pixel(2 * cut_.x0, 2 * (cut_.y0 + y));
      const uint8_t* b = a + 3 * size_t(width_);
      uint8_t* out = part.Pixel(0, y);
      for (int x = 0; x < cut_.w; ++x, a += 6, b += 6, out += 3)
        for (int c = 0; c < 3; ++c) out[c] = uint8_t((a[c] + a[c + 3] + b[c] + b[c + 3] + 2) >> 2);
    }
  }
  // The frame before is done with (its job only reads the ring and the spots): this one's
  // job takes over, while the pass captures the next frame.
  worker_.Wait();
  if (failed_) return broken_ = true, false;
  next_ = std::move(part);
  worker_.Start([this] { Take(); });
  return true;
}

void SpotCollector::Take() {
  // Out of memory here leaves the clip unfollowed, as if its frames had not all come.
  try {
    ring_.pictures.push_back(std::move(next_));
    // A frame's spots want the frames 2 gap after it: the one that far back has them all now.
    const size_t added = first_ + ring_.pictures.size();
    if (added > size_t(2 * gap_)) SpotsOf(added - 1 - size_t(2 * gap_));
    // And 2 gap before it: the ring keeps no more than the next frame's spots will want.
    while (ring_.pictures.size() > size_t(4 * gap_ + 1)) {
      ring_.pictures.erase(ring_.pictures.begin());
      ++first_;
    }
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

void SpotCollector::Finish() {
  worker_.Wait();
  if (broken_ || failed_) return;
  // The pass is over: the last frames' spots, with the frames there are after them.
  try {
    const size_t added = first_ + ring_.pictures.size();
    while (spots_.size() < added) SpotsOf(spots_.size());
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

void SpotCollector::SpotsOf(size_t frame) {
  spots_.push_back(FindMovingSpots(ring_, frame - first_, gap_, cut_.scale, cut_.area));
}

void SpotCollector::Restart(const Workspace& ws, const RegionCut& cut, int gap) {
  worker_.Wait();
  cut_ = cut;
  gap_ = std::max(1, gap);
  width_ = ws.m_nWidth;
  height_ = ws.m_nHeight;
  broken_ = false;
  failed_ = false;
  ring_ = RegionFrames{};
  ring_.x0 = cut.x0;
  ring_.y0 = cut.y0;
  first_ = 0;
  spots_.clear();
}

namespace {

// The spots of every presented frame of the open clip from its first frame on. Empty when the
// clip could not be read so.
std::vector<MovingSpots> ReadSpots(const Workspace& ws, MediaSource& clip, const RegionCut& cut) {
  SpotCollector collector;
  collector.Restart(ws, cut, FollowGap(ws));
  const int stride = ClipClock(ws).Stride();
  clip.SetReadAhead(stride);
  if (!clip.Rewind() || !clip.Step(1)) return {};
  ImageBuffer picture(ws.m_nWidth, ws.m_nHeight);
  do {
    if (!Capture(clip, picture) || !collector.Add(picture)) return {};
  } while (clip.Step(stride));
  collector.Finish();
  return collector.Spots();
}

// The white test's nodes and the followed path are the same ball where they meet: in the
// frames both have, the followed spot lies within about a ball's size of the node (a node is
// its window's centre, which may lie a few pixels off the ball's).
bool SameBall(const std::vector<CandidateRecord>& nodes, const std::vector<CandidateRecord>& path, float scale) {
  std::vector<float> apart;
  for (const CandidateRecord& n : nodes)
    for (const CandidateRecord& p : path)
      if (p.Frame == n.Frame) apart.push_back(std::hypot(p.X - n.X, p.Y - n.Y));
  if (apart.size() < 3) return false;
  std::sort(apart.begin(), apart.end());
  return apart[apart.size() / 2] <= std::max(6.0f, 6.0f * scale);
}

// A glove meets the ball about a foot behind the plate's back point, from half a foot to two
// and a half.
constexpr double kGloveBehindPlate = 0.3, kGloveNearest = 0.15, kGloveFarthest = 0.8;

// Where the nodes before the last predict the ball at the last node's frame: a line, or with
// five nodes and more a parabola, through the last six of them, in each coordinate.
bool PredictLast(const std::vector<CandidateRecord>& path, float* x, float* y) {
  const size_t n = std::min<size_t>(6, path.size() - 1);
  if (n < 3) return false;
  double t[6], vx[6], vy[6];
  for (size_t k = 0; k < n; ++k) {
    const CandidateRecord& node = path[path.size() - 1 - n + k];
    t[k] = node.Frame, vx[k] = node.X, vy[k] = node.Y;
  }
  *x = float(PredictAlong(t, vx, n, path.back().Frame));
  *y = float(PredictAlong(t, vy, n, path.back().Frame));
  return true;
}

// The plate's moment from the followed path's end. The ball at rest in the glove stands still,
// so from the second frame after the catch on the background of its neighbours holds it and no
// spot shows it: the path's last node is the first frame of the ball at rest (or, where that
// frame showed nothing, the ball's last frame in flight). How far the ball got of the step the
// nodes before predict tells when in that step the glove met it.
bool PlateFromPath(const Workspace& ws, const FollowedRoute& route, FlightTiming* timing, bool* lastAtRest) {
  const std::vector<CandidateRecord>& path = route.nodes;
  // A clip that ends with the ball in flight keeps the looks' word on it.
  if (path.size() < 5 || route.strengths.size() != path.size() || !timing->valid || timing->plate.cutOff)
    return false;
  const CandidateRecord& last = path.back();
  const CandidateRecord& before = path[path.size() - 2];
  if (last.Frame - before.Frame != 1.0f) return false;
  float px = 0, py = 0;
  if (!PredictLast(path, &px, &py)) return false;
  const double sx = px - before.X, sy = py - before.Y;
  const double step = sx * sx + sy * sy;
  if (!(step > 1.0)) return false;
  const double part = std::clamp(((last.X - before.X) * sx + (last.Y - before.Y) * sy) / step, 0.0, 1.0);
  const ClipClock clock(ws);
  const double tBefore = clock.Seconds(before.Frame), tLast = clock.Seconds(last.Frame);
  const double frame = tLast - tBefore;
  // At rest the ball is in half the frames its background comes from: its spot stands out
  // half as far as in flight.
  std::vector<float> earlier(route.strengths.end() - 4, route.strengths.end() - 1);
  std::sort(earlier.begin(), earlier.end());
  const bool atRest = route.strengths.back() < 0.6f * earlier[1];
  // Short of its step the ball had stopped at the node; near the full step it may still have
  // been in flight there, the glove meeting it just after.
  *lastAtRest = atRest && part < 0.8;
  if (!(tBefore > timing->release.seconds)) return false;
  FlightEnd& plate = timing->plate;
  plate.unseen = plate.faint = plate.stillFlying = false;
  if (!atRest) {
    // Still in flight at the last node, then seen no more: caught in the next step, or hidden
    // by the batter or the glove for a frame or for several.
    const double flight = tLast - timing->release.seconds;
    const double speed = (Z_END - Z_START) / flight;
    plate.seconds = tLast + 0.5 * frame - kGloveBehindPlate / speed;
    // The last node may also be the ball the glove has just met and carries on.
    plate.earliest = tLast - 0.5 * frame - kGloveFarthest / speed;
    plate.latest = tLast + std::max(2 * frame, 0.25 * flight);
    plate.caught = false;
    plate.unbounded = true;
    timing->valid = plate.seconds > timing->release.seconds;
    return true;
  }
  const double catchAt = tBefore + part * frame;
  const double earliest = tBefore + std::max(0.0, part - 0.25) * frame;
  const double latest = tBefore + std::min(1.0, part + 0.25) * frame;
  const double flight = catchAt - timing->release.seconds;
  const double speed = (Z_END - Z_START + kGloveBehindPlate) / flight;
  plate.seconds = catchAt - kGloveBehindPlate / speed;
  plate.earliest = earliest - kGloveFarthest / speed;
  plate.latest = latest - kGloveNearest / speed;
  plate.caught = true;
  plate.unbounded = false;
  timing->valid = plate.seconds > timing->release.seconds;
  return true;
}

}  // namespace

FollowedRoute FollowBallByMotion(Workspace& ws, const PositionRect& region, const SpotCollector* analysed) {
  // The background of a frame's neighbours stands still only for a still camera: a clip the
  // user stabilises is not followed so.
  if (!ws.m_bVideoOpen || !ws.m_pMedia || ws.m_bStabilize) return {};
  const RegionCut cut = CutFor(ws, region);
  if (cut.w <= 0 || cut.h <= 0) return {};
  // The analysis pass's own spots where it found them in every frame, as this cut, at this
  // stride; else the clip read once more.
  const bool kept = analysed && analysed->Holds(cut, FollowGap(ws));
  const std::vector<MovingSpots> found = kept ? analysed->Spots() : ReadSpots(ws, *ws.m_pMedia, cut);
  if (found.size() < 6) return {};
  std::vector<std::vector<MovingSpot>> spots, darker;
  for (const MovingSpots& f : found) {
    spots.push_back(f.brighter);
    darker.push_back(f.darker);
  }
  FollowedRoute route;
  const float k = float(cut.block);
  for (const FollowedSpot& f : FollowSpots(spots, cut.scale, ws.m_nWidth / cut.block, darker)) {
    route.nodes.push_back({int32_t(route.nodes.size()), float(f.index + 1), k * f.spot.x, k * f.spot.y});
    route.strengths.push_back(f.spot.strength);
  }
  return route;
}

bool PreferFollowedRoute(const Workspace& ws, const FollowedRoute& route, bool doubtful) {
  const std::vector<CandidateRecord>& path = route.nodes;
  // Fewer nodes than a flight is made from with confidence.
  if (path.size() < 6) return false;
  const std::vector<CandidateRecord>& nodes = ws.tables.vtrNodeInformation;
  if (ws.tables.vtr3DCoordinate.empty() || nodes.empty()) return true;
  if (doubtful) return path.size() > nodes.size();
  return path.size() >= nodes.size() + 2 && SameBall(nodes, path, float(ws.m_nWidth) / 1280.0f);
}

namespace {

// The tables of a route of these nodes, each followed by the next.
void FillTables(TrackingTables& t, const std::vector<CandidateRecord>& path) {
  EmptyTables(t);
  t.vtrCandidateInformation = path;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const CandidateRecord& a = path[i];
    const CandidateRecord& b = path[i + 1];
    const float diff = b.Frame - a.Frame;
    t.vtrCandidateRelationship.push_back(
        {int32_t(i), int32_t(i), int32_t(i + 1), diff, (b.X - a.X) / diff, (b.Y - a.Y) / diff});
  }
  t.vtrBallTrajectory = t.vtrCandidateRelationship;
  t.vtrNodeInformation = path;
  t.vtrFineTuneNode = path;
}

}  // namespace

void UseFollowedRoute(Workspace& ws, const FollowedRoute& route) {
  std::vector<CandidateRecord> path = route.nodes;
  FillTables(ws.tables, path);
  ws.m_bFollowedByMotion = true;
  // The nodes make the timed ends, then the spline and the 3D flight, as hand-made ones do
  // (the ends are timed from the nodes alone).
  TimeFlightOnTheVideo(ws, false);
  bool lastAtRest = false;
  if (PlateFromPath(ws, route, &ws.m_flightTiming, &lastAtRest) && lastAtRest) {
    // The ball at rest in the glove timed the catch; the flight's nodes end before it.
    path.pop_back();
    FillTables(ws.tables, path);
    ws.m_flightTiming.nodes = int(path.size());
    ws.m_flightTiming.lastNode = path.back().Frame;
  }
  RemakeResults(ws);
}

void RemakeResults(Workspace& ws) {
  ws.m_bFineTune = true;
  ws.UpdateData(false);
  CmdMakeSpline(ws);
  CmdGet3D(ws);
  CmdResultPicture(ws);
  DisplayAsPrimary(ws, "Result Picture");
  ws.m_bFineTune = false;
  ws.UpdateData(false);
}

std::string FollowedNote(const Workspace& ws) {
  if (!ws.m_bFollowedByMotion || ws.tables.vtr3DCoordinate.empty()) return "";
  return "the ball was followed by its motion, where the white test's route missed it or much of its flight";
}
