// The speed the drag model gives along the flight.
#include <cmath>

#include "trace/trace.h"

float DragTimeOffset(float t0, float t1) {
  const float E = std::exp((Z_END - Z_START) * DRAG_FACTOR);
  return (t0 * E - t1) / ((1.0f - E) * DRAG_LENGTH) * DRAG_LENGTH;
}

float DragSpeedAtFrame(const std::vector<PlanePoint>& spline, float frame) {
  if (spline.size() < 2) return NAN;
  const float t0 = FRAME_TIME * spline.front().Frame;
  const float t1 = FRAME_TIME * spline.back().Frame;
  if (!(t1 > t0)) return NAN;
  return DRAG_LENGTH / (FRAME_TIME * frame + DragTimeOffset(t0, t1));
}
