// The analysis's report: the warnings by kind with their sentences, the flight's time and
// speeds, and the settings with their origins, read from the workspace after a run.
#include <cmath>
#include <cstdio>

#include "analysis/analysis.h"
#include "workspace/clip_clock.h"
#include "workspace/frame_times.h"
#include "workspace/media.h"

namespace {

// A clip of varying rate: the flight's seconds between the spline's ends by the frames' own
// time stamps; NaN for any other clip, whose time base is its rate.
double VariableRateFlightSeconds(const Workspace& ws) {
  const std::vector<PlanePoint>& spline = ws.tables.vtrSplineCoordinate;
  if (!ws.m_bVariableFrameRate || spline.size() < 2) return NAN;
  return FrameTimeSeconds(ws, spline.back().Frame) - FrameTimeSeconds(ws, spline.front().Frame);
}

}  // namespace

bool AnalysisWarning::CutByClip() const {
  return code == WarningCode::Flight &&
         (flight == FlightWarningCode::StartsInFirstFrame || flight == FlightWarningCode::EndsInLastFrame);
}

int FlightMilliseconds(const Workspace& ws) {
  if (ws.tables.vtr3DCoordinate.empty()) return 0;
  const double seconds = VariableRateFlightSeconds(ws);
  return std::isfinite(seconds) ? int(std::lround(seconds * 1000)) : ws.tables.vtr3DCoordinate.back().mSec;
}

std::string FlightTimeWarning(const Workspace& ws, int flightMs) {
  const std::vector<PlanePoint>& spline = ws.tables.vtrSplineCoordinate;
  if (spline.size() < 2 || !(ws.m_fFrameRate > 0)) return "";
  // What the frames between the flight's ends take at the clip's rate. Stamps of a varying
  // rate differ from it by a factor of two or so; more is no clock.
  const double byRate = (spline.back().Frame - spline.front().Frame) * ClipClock(ws).Stride() /
                        double(ws.m_fFrameRate) * 1000;
  if (flightMs > 0 && byRate > 0 && flightMs <= 3 * byRate && 3.0 * flightMs >= byRate) return "";
  char text[300];
  std::snprintf(text, sizeof text,
                "The flight takes %d ms by the clip's clock, where its frames take %.0f ms at its rate of %.4g frames "
                "per second: the clip's timing is unusable.",
                flightMs, byRate, double(ws.m_fFrameRate));
  return text;
}

bool TimingUnusable(const Workspace& ws, std::string* why) {
  if (ws.tables.vtr3DCoordinate.empty()) return false;
  const std::string flightTime = FlightTimeWarning(ws, FlightMilliseconds(ws));
  if (why) *why = flightTime;
  return ClipTimingUnusable(ws) || !flightTime.empty();
}

std::vector<AnalysisWarning> AnalysisWarningsOf(const Workspace& ws, int clipFrames) {
  // The clip's timing first: it makes every time and speed doubtful, found or not.
  std::vector<AnalysisWarning> warnings;
  if (!ws.m_strFrameRateWarning.empty()) warnings.push_back({WarningCode::FrameRate, {}, ws.m_strFrameRateWarning});
  if (const std::string stamps = FrameTimesWarning(ws); !stamps.empty())
    warnings.push_back({stamps == VariableRateWarning(ws) ? WarningCode::VariableRate : WarningCode::FrameTimes, {}, stamps});
  if (const double degrees = ws.m_pMedia ? ws.m_pMedia->IgnoredRotation() : 0; degrees != 0) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "The clip asks for its picture to be turned by %.4g degrees, which is no multiple of 90: its "
                  "frames are analysed as stored, unturned.",
                  degrees);
    warnings.push_back({WarningCode::Rotation, {}, text});
  }
  if (ws.tables.vtr3DCoordinate.empty()) return warnings;
  FlightFacts facts;
  facts.nodes = &ws.tables.vtrNodeInformation;
  facts.spline = &ws.tables.vtrSplineCoordinate;
  facts.pitcher = ws.m_fPitcherMark;
  facts.catcher = ws.m_fCatcherMark;
  facts.clipFrames = clipFrames;
  const FlightTiming timing = CurrentFlightTiming(ws);
  facts.timing = &timing;
  const FlightSpeeds speeds = ReleaseAndPlateSpeeds(ws);
  if (speeds.valid) facts.releaseMetresPerSecond = speeds.release;
  for (FlightWarning& w : FlightWarningsOf(facts))
    warnings.push_back({WarningCode::Flight, w.code, std::move(w.sentence)});
  return warnings;
}

std::vector<std::string> AnalysisWarnings(const Workspace& ws, int clipFrames) {
  std::vector<std::string> sentences;
  for (AnalysisWarning& w : AnalysisWarningsOf(ws, clipFrames)) sentences.push_back(std::move(w.sentence));
  return sentences;
}

int FlightDoubts(const Workspace& ws, int clipFrames) {
  int doubts = 0;
  // A flight cut off by the clip's own ends stays so whatever the settings.
  for (const AnalysisWarning& w : AnalysisWarningsOf(ws, clipFrames)) doubts += !w.CutByClip();
  return doubts;
}

bool PlausibleSpeeds(const FlightSpeeds& speeds) {
  const double mph = double(speeds.release) * kMphPerMetrePerSecond;
  return speeds.valid && mph >= kSlowestPitchMph && mph <= kFastestPitchMph;
}

void ReadReport(const Workspace& ws, AnalysisReport& report) {
  report.frameRate = ws.m_fFrameRate;
  report.flightMs = report.run.outcome == RunOutcome::Reconstructed ? FlightMilliseconds(ws) : 0;
  report.speeds = ReleaseAndPlateSpeeds(ws);
  report.warnings = AnalysisWarningsOf(ws, report.frames);
  report.settings = SettingsChanged(ws);
}

std::string AnalysisReport::Tried() const {
  std::string tried = "the settings in use";
  if (fit.ran && fit.changed) tried += ", then the settings fitted to the clip (" + fit.summary + ")";
  else if (fit.ran) tried += "; the fit found nothing to change: " + fit.summary;
  return tried;
}
