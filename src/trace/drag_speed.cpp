// The speed the drag model gives along the flight.
#include <cmath>

#include "trace/trace.h"

float DragTimeOffset(float t0, float t1) {
  const float E = std::exp((Z_END - Z_START) * DRAG_FACTOR);
  return (t0 * E - t1) / ((1.0f - E) * DRAG_LENGTH) * DRAG_LENGTH;
}

float DragSpeedAtFrame(const std::vector<PlanePoint>& spline, float frame, float frameTime) {
  if (spline.size() < 2) return NAN;
  const float t0 = frameTime * spline.front().Frame;
  const float t1 = frameTime * spline.back().Frame;
  if (!(t1 > t0)) return NAN;
  return DRAG_LENGTH / (frameTime * frame + DragTimeOffset(t0, t1));
}

float SecondsPerFrame(float framesPerSecond, int stride) {
  const float k = float(stride < 1 ? 1 : stride);
  const bool nearNominal = std::fabs(framesPerSecond - kDefaultFrameRate) <= 0.01f * kDefaultFrameRate;
  if (nearNominal || !(framesPerSecond > 0)) return k * FRAME_TIME;
  return float(double(k) / double(framesPerSecond));
}

float SecondsPerFrame(const Workspace& ws) { return SecondsPerFrame(ws.m_fFrameRate, ws.m_nFrameStride); }
