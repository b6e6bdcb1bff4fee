// The speed the drag model gives along the flight.
#include <cmath>

#include "trace/trace.h"
#include "workspace/clip_clock.h"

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

float SecondsPerFrame(const Workspace& ws) {
  const ClipClock clock(ws);
  return SecondsPerFrame(clock.Rate(), clock.Stride());
}

namespace {

// The drag law through depth Z_START and Z_END a flight of `seconds` apart: its speed at the
// release, L (E - 1) / T, and at the plate, E times less. Only the flight time matters.
double ReleaseSpeedOfFlight(double seconds) {
  const double E = std::exp(double(Z_END - Z_START) * double(DRAG_FACTOR));
  return seconds > 0 ? double(DRAG_LENGTH) * (E - 1) / seconds : NAN;
}

}  // namespace

FlightSpeeds SpeedsOfTiming(const FlightTiming& timing) {
  FlightSpeeds s;
  if (!timing.valid) return s;
  const double E = std::exp(double(Z_END - Z_START) * double(DRAG_FACTOR));
  const double T = timing.plate.seconds - timing.release.seconds;
  // Each end lies within its bounds, so the flight time within theirs.
  const double shortest = timing.plate.earliest - timing.release.latest;
  const double longest = timing.plate.latest - timing.release.earliest;
  s.releaseSeconds = timing.release.seconds;
  s.plateSeconds = timing.plate.seconds;
  s.flightSeconds = T;
  s.shortestFlight = shortest;
  s.longestFlight = longest;
  s.release = float(ReleaseSpeedOfFlight(T));
  s.releaseLow = float(ReleaseSpeedOfFlight(longest));
  s.releaseHigh = float(ReleaseSpeedOfFlight(shortest));  // NaN when the flight may take no time
  s.plate = float(s.release / E);
  s.plateLow = float(s.releaseLow / E);
  s.plateHigh = float(s.releaseHigh / E);
  s.valid = std::isfinite(s.release) && std::isfinite(s.plate);
  return s;
}

FlightSpeeds ReleaseAndPlateSpeeds(const Workspace& ws) {
  if (ws.tables.vtr3DCoordinate.empty()) return FlightSpeeds{};
  return SpeedsOfTiming(CurrentFlightTiming(ws));
}
