// The sampled curve in space: across the picture scaled by the pitcher mark's height, along
// the pitch the distance law of a ball slowed by air drag, in time the clip's frame rate and the
// stride the video is stepped with.
#include <cmath>
#include <cstdint>

#include "trace/trace.h"
#include "workspace/frame_times.h"

namespace {

// The depth law through Z_START at tRelease and Z_END at tPlate, at the time timeOf gives each
// sample's frame; milliseconds count from the first sample.
template <class TimeOf>
bool DepthsBetween(const std::vector<PlanePoint>& spline, const PositionRect& pitcher, int height, TimeOf timeOf,
                   float tRelease, float tPlate, std::vector<SpacePoint>* points) {
  // A flight that takes no time, or runs backwards, has no drag law through both ends.
  if (!(tPlate > tRelease)) return false;
  const float tau = DragTimeOffset(tRelease, tPlate);
  const float z0 = Z_START - DRAG_LENGTH * std::log(tau + tRelease);
  const float s = (pitcher.fTop - pitcher.fBottom) * float(height) * 0.5f;
  // A pitcher mark without height gives the picture no scale.
  if (s == 0.0f) return false;
  const float inverse = 1.0f / s;
  const float t0 = timeOf(spline.front().Frame);
  std::vector<SpacePoint> out;
  out.reserve(spline.size());
  for (const PlanePoint& p : spline) {
    const float t = timeOf(p.Frame);
    SpacePoint q;
    q.X = p.X * inverse;
    q.Y = p.Y * inverse;
    q.Z = DRAG_LENGTH * std::log(tau + t) + z0;
    const float ms = (t - t0) * 1000.0f;
    // The viewer draws every row: a value that is no finite number fails the whole table.
    if (!std::isfinite(q.X) || !std::isfinite(q.Y) || !std::isfinite(q.Z) ||
        !(ms > -2147483648.0f && ms < 2147483648.0f))
      return false;
    q.mSec = int32_t(ms);
    out.push_back(q);
  }
  *points = std::move(out);
  return true;
}

}  // namespace

bool ConvertTo3D(const std::vector<PlanePoint>& spline, const PositionRect& pitcher, int height, float frameTime,
                 std::vector<SpacePoint>* points) {
  if (spline.size() < 2 || !(frameTime > 0)) return false;
  const auto timeOf = [frameTime](float frame) { return frameTime * frame; };
  return DepthsBetween(spline, pitcher, height, timeOf, timeOf(spline.front().Frame), timeOf(spline.back().Frame),
                       points);
}

bool ConvertTo3DTimed(const Workspace& ws, const FlightTiming& timing, std::vector<SpacePoint>* points) {
  const std::vector<PlanePoint>& spline = ws.tables.vtrSplineCoordinate;
  if (spline.size() < 2 || !timing.valid) return false;
  const auto timeOf = [&ws](float frame) { return float(FrameTimeSeconds(ws, frame)); };
  return DepthsBetween(spline, ws.m_fPitcherMark, ws.m_nHeight, timeOf, float(timing.release.seconds),
                       float(timing.plate.seconds), points);
}

bool CmdGet3D(Workspace& ws) {
  ws.UpdateData(true);
  if (ws.m_bTimedFlight3D) {
    std::vector<SpacePoint> points;
    if (!ConvertTo3DTimed(ws, CurrentFlightTiming(ws), &points)) return false;
    ws.tables.vtr3DCoordinate = std::move(points);
    return true;
  }
  const std::vector<PlanePoint> spline = ws.tables.vtrSplineCoordinate;
  return ConvertTo3D(spline, ws.m_fPitcherMark, ws.m_nHeight, SecondsPerFrame(ws), &ws.tables.vtr3DCoordinate);
}
