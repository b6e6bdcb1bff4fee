// The sampled curve in space: across the picture scaled by the pitcher mark's height, along
// the pitch the distance law of a ball slowed by air drag, in time the clip's frame rate and the
// stride the video is stepped with.
#include <cmath>
#include <cstdint>

#include "trace/trace.h"

bool ConvertTo3D(const std::vector<PlanePoint>& spline, const PositionRect& pitcher, int height, float frameTime,
                 std::vector<SpacePoint>* points) {
  if (spline.size() < 2 || !(frameTime > 0)) return false;
  const float t0 = frameTime * spline.front().Frame;
  const float t1 = frameTime * spline.back().Frame;
  // A flight that takes no time, or runs backwards, has no drag law through both ends.
  if (!(t1 > t0)) return false;
  const float tau = DragTimeOffset(t0, t1);
  const float z0 = Z_START - DRAG_LENGTH * std::log(tau + t0);
  const float s = (pitcher.fTop - pitcher.fBottom) * float(height) * 0.5f;
  // A pitcher mark without height gives the picture no scale.
  if (s == 0.0f) return false;
  const float inverse = 1.0f / s;
  std::vector<SpacePoint> out;
  out.reserve(spline.size());
  for (const PlanePoint& p : spline) {
    const float t = frameTime * p.Frame;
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

bool CmdGet3D(Workspace& ws) {
  ws.UpdateData(true);
  const std::vector<PlanePoint> spline = ws.tables.vtrSplineCoordinate;
  return ConvertTo3D(spline, ws.m_fPitcherMark, ws.m_nHeight, SecondsPerFrame(ws), &ws.tables.vtr3DCoordinate);
}
