// The fit's part of `analyze`: the run with the defaults, and where they fall short a fit and
// another run (or the fit first, or never).
#include <algorithm>
#include <map>

#include "app/analyze.h"
#include "app/headless.h"
#include "detect/fit.h"
#include "detect/fit_signs.h"
#include "video/video.h"
#include "workspace/parameters.h"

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

// The fit's one line: why it ran, then what it did.
std::string FitLine(const FitReport& report, const char* why) {
  std::string line = why ? std::string(why) + "; " : "";
  if (report.found && !report.applied.empty()) return line + "fitted to the clip: " + report.Summary();
  return line + "the fit changed nothing: " + report.Summary();
}

// The clip frames a run's nodes stand for: runs at different strides compare by this.
int FramesCovered(const RunResult& run, const Workspace& ws) {
  return run.outcome == RunOutcome::Reconstructed ? run.nodes * std::max(1, ws.m_nFrameStride) : 0;
}

}  // namespace

RunResult RunWithFit(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options, std::string* fitted) {
  const auto run = [&] {
    ui.answers = {BoxAnswer::No, BoxAnswer::No};
    ws.m_szVideoFile = options.video;
    ws.m_bFileDropped = true;
    return AutomaticRun(ws);
  };
  if (options.fit == AnalyzeOptions::Fit::First) {
    ws.m_szVideoFile = options.video;
    // A clip that does not open is reported by the run below, as without the fit.
    if (OpenVideo(ws) == S_OK && ws.m_bVideoOpen) *fitted = FitLine(FitToClip(ws), nullptr);
  }
  RunResult result = run();
  const int doubts = FlightDoubts(ws, result.frames);
  const bool reconstructed = result.outcome == RunOutcome::Reconstructed;
  // A flight without a doubt can still show that the settings cut it short or lost the ball
  // on its way; the defaults' own clips show neither, and keep their first run untouched.
  MisfitSigns signs = reconstructed && doubts == 0 ? FindMisfitSigns(ws) : MisfitSigns{};
  if (options.fit == AnalyzeOptions::Fit::WhenNeeded && !signs.Any()) LookBeforeTheRoute(ws, signs);
  const bool noRoute = result.outcome == RunOutcome::NoRoute;
  if (options.fit == AnalyzeOptions::Fit::WhenNeeded && (noRoute || (reconstructed && (doubts > 0 || signs.Any())))) {
    std::string why = signs.Text();
    if (noRoute) why = result.candidates == 0 ? "the defaults found no ball" : "the defaults found no route";
    else if (doubts > 0) why = "the defaults' flight is doubtful";
    const SettingsState before = SaveSettings(ws);
    const RunResult first = result;
    const int firstCoverage = FramesCovered(first, ws);
    const FitReport report = FitToClip(ws);
    *fitted = FitLine(report, why.c_str());
    if (report.found && !report.applied.empty()) {
      result = run();
      // A doubtful flight is still more than none, and one with fewer doubts more than one
      // with more: the first run's stands then, made again. A flight refitted for its signs
      // alone must also follow the ball through more of the clip.
      const bool worse = reconstructed && (result.outcome != RunOutcome::Reconstructed ||
                                           FlightDoubts(ws, result.frames) > doubts ||
                                           (doubts == 0 && FramesCovered(result, ws) <= firstCoverage));
      if (worse) {
        RestoreSettings(ws, before);
        *fitted += "; the fitted settings did no better, so the first run's flight stands";
        result = run();
      }
    }
  }
  return result;
}
