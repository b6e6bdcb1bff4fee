// The fit's part of the analysis: the run with the defaults, and where they fall short a fit
// and another run (or the fit first, or never). Every front end comes through here.
#include <algorithm>
#include <map>

#include "analysis/analysis.h"
#include "analysis/motion_route.h"
#include "detect/fit.h"
#include "detect/fit_signs.h"
#include "video/video.h"
#include "workspace/frame_times.h"
#include "workspace/media.h"
#include "workspace/parameters.h"
#include "workspace/clip_clock.h"

namespace {

// The settings as they were before a fit, to go back to.
struct SettingsState {
  std::vector<std::pair<std::string, std::string>> values;
  std::map<std::string, std::string> origins;
  bool strideSet = false;
};

SettingsState SaveSettings(const Workspace& ws) {
  SettingsState s;
  for (const ParameterInfo& p : Parameters()) {
    // The rate is the clip's (setting it would mark it overridden); strings are the window's.
    if (!p.settable || p.kind == ParameterKind::String || p.name == "m_fFrameRate") continue;
    std::string value;
    if (GetParameter(ws, p.name, &value)) s.values.emplace_back(std::string(p.name), value);
  }
  s.origins = ws.m_settingOrigins;
  s.strideSet = ws.m_bFrameStrideSet;
  return s;
}

void RestoreSettings(Workspace& ws, const SettingsState& s) {
  for (const auto& [name, value] : s.values) SetParameter(ws, name, value, nullptr);
  ws.m_settingOrigins = s.origins;
  ws.m_bFrameStrideSet = s.strideSet;
}

void NoteFit(FitNote& note, const FitReport& report, std::string why) {
  note.ran = true;
  note.why = std::move(why);
  note.changed = report.found && !report.applied.empty();
  note.summary = report.Summary();
}

// The clip frames a run's nodes stand for: runs at different strides compare by this.
int FramesCovered(const RunResult& run, const Workspace& ws) {
  return run.outcome == RunOutcome::Reconstructed ? run.nodes * ClipClock(ws).Stride() : 0;
}

// The route followed by the ball's motion stands when it has more nodes on the same ball than
// the run's (or the run's flight is doubtful, or it has none) and its pitch is one a pitcher
// throws; else the run's is made again as it was.
RunResult FollowWhereItFindsMore(Workspace& ws, const PositionRect& region, SpotCollector& analysed,
                                 RunResult result) {
  if (result.outcome != RunOutcome::NoRoute && result.outcome != RunOutcome::Reconstructed) return result;
  const bool doubtful = result.outcome == RunOutcome::Reconstructed && FlightDoubts(ws, result.frames) > 0;
  analysed.Finish();
  // The pass's spots stand for the clip's when they are every frame the pass went through.
  const bool whole = analysed.Spots().size() == size_t(std::max(result.frames, 0));
  const FollowedRoute followed = FollowBallByMotion(ws, region, whole ? &analysed : nullptr);
  if (!PreferFollowedRoute(ws, followed, doubtful)) return result;
  const TrackingTables before = ws.tables;
  const FlightTiming timing = ws.m_flightTiming;
  UseFollowedRoute(ws, followed);
  for (const AnalysisWarning& w : AnalysisWarningsOf(ws, result.frames))
    if (w.code == WarningCode::Flight && w.flight == FlightWarningCode::ImplausibleSpeed) {
      ws.tables = before;
      ws.m_flightTiming = timing;
      ws.m_bFollowedByMotion = false;
      RemakeResults(ws);
      return result;
    }
  const TrackingTables& t = ws.tables;
  result.outcome = t.vtr3DCoordinate.empty() ? RunOutcome::NoRoute : RunOutcome::Reconstructed;
  result.candidates = int(t.vtrCandidateInformation.size());
  result.nodes = int(t.vtrNodeInformation.size());
  result.firstFrame = t.vtrNodeInformation.front().Frame;
  result.lastFrame = t.vtrNodeInformation.back().Frame;
  result.flightMs = t.vtr3DCoordinate.empty() ? 0 : t.vtr3DCoordinate.back().mSec;
  return result;
}

}  // namespace

std::string FitNote::Line() const {
  if (!ran) return "";
  std::string line = why.empty() ? "" : why + "; ";
  line += changed ? "fitted to the clip: " + summary : "the fit changed nothing: " + summary;
  if (firstKept) line += "; the fitted settings did no better, so the first run's flight stands";
  return line;
}

AnalysisReport AnalyzeVideo(Workspace& ws, const std::string& video, const AnalysisOptions& options,
                            const AnalysisCallbacks& callbacks) {
  ws.m_bFineTuneEndsPastTrajectory = options.passes.endPastTrajectory;
  ws.m_bLaterPassesFromKeptFrames = options.passes.fromKeptFrames;
  ws.m_bFollowedByMotion = false;
  // The region as the user set it: a fit narrows it to where the white test saw the ball.
  const PositionRect region = ws.m_fSearchRegion;
  RunControl control;
  control.askConfigure = options.questions.askConfigure;
  control.offerFit = false;
  control.endRun = false;
  control.progress = callbacks.progress;
  control.abort = callbacks.abort;
  // The analysis pass's frames, cut for the follower and their spots found as it captures
  // them: the clip need not be read again for it.
  SpotCollector analysed;
  bool passBegins = true;
  if (options.fit.when != FitWhen::Never)
    control.analysisStep = [&](Workspace& w) {
      if (!w.m_pCurrentFrame) return;
      if (passBegins) analysed.Restart(w, CutFor(w, region), FollowGap(w));
      passBegins = false;
      analysed.Add(*w.m_pCurrentFrame);
    };
  const auto run = [&] {
    passBegins = true;
    ws.m_szVideoFile = video;
    ws.m_bFileDropped = true;
    RunResult result = AutomaticRun(ws, control);
    // The configure question is the first run's alone.
    control.askConfigure = false;
    return result;
  };
  AnalysisReport report;
  if (options.fit.when == FitWhen::First) {
    ws.m_szVideoFile = video;
    // A clip that does not open is reported by the run below, as without the fit.
    if (OpenVideo(ws) == S_OK && ws.m_bVideoOpen) NoteFit(report.fit, FitToClip(ws), "");
    // The window's controls show what the fit set: each step reads its settings back from them.
    ws.UpdateData(false);
  }
  RunResult result = run();
  const int doubts = FlightDoubts(ws, result.frames);
  const bool reconstructed = result.outcome == RunOutcome::Reconstructed;
  const bool mayFit = options.fit.when == FitWhen::WhenNeeded;
  // A flight without a doubt can still show that the settings cut it short or lost the ball
  // on its way; the defaults' own clips show neither, and keep their first run untouched.
  MisfitSigns signs = reconstructed && doubts == 0 ? FindMisfitSigns(ws) : MisfitSigns{};
  if (mayFit && !signs.Any()) LookBeforeTheRoute(ws, signs);
  const bool noRoute = result.outcome == RunOutcome::NoRoute;
  if (mayFit && (noRoute || (reconstructed && (doubts > 0 || signs.Any())))) {
    std::string why = signs.Text();
    if (noRoute) why = result.candidates == 0 ? "the defaults found no ball" : "the defaults found no route";
    else if (doubts > 0) why = "the defaults' flight is doubtful";
    const SettingsState before = SaveSettings(ws);
    const int firstCoverage = FramesCovered(result, ws);
    const FitReport fit = FitToClip(ws);
    ws.UpdateData(false);
    NoteFit(report.fit, fit, why);
    if (report.fit.changed) {
      result = run();
      // A doubtful flight is still more than none, and one with fewer doubts more than one
      // with more: the first run's stands then, made again. A flight refitted for its signs
      // alone must also follow the ball through more of the clip.
      const bool worse = reconstructed && (result.outcome != RunOutcome::Reconstructed ||
                                           FlightDoubts(ws, result.frames) > doubts ||
                                           (doubts == 0 && FramesCovered(result, ws) <= firstCoverage));
      if (worse) {
        RestoreSettings(ws, before);
        ws.UpdateData(false);
        report.fit.firstKept = true;
        result = run();
      }
    }
  }
  // Where the white test's route misses the ball or much of its flight, the ball's motion
  // may follow it further. Never fitting is the settings' own route, unhelped.
  if (options.fit.when != FitWhen::Never) result = FollowWhereItFindsMore(ws, region, analysed, result);
  // The frames' own clock, for a clip whose frames do not come at one rate.
  if (ws.m_pMedia) KeepFrameTimes(ws, ws.m_pMedia->FrameTimes());
  report.run = result;
  report.frames = result.frames;
  ReadReport(ws, report);
  return report;
}
