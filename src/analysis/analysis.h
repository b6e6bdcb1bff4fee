// The analysis of one clip, the same for every front end: `analyze`, `batch`, the window's
// automatic run and the sheet's Fit to Clip call it. It runs the automatic run's passes with
// the defaults (or the user's settings), decides in one place whether the settings are fitted
// to the clip (no route, a doubtful flight, the route's signs, the camera's shake), runs again
// with the fit and keeps the better flight, and tells what it came to in a report.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runs/runs.h"
#include "trace/trace.h"
#include "workspace/parameters.h"
#include "workspace/workspace.h"

// When the settings are fitted to the clip: where the first run finds no route, a doubtful
// flight or signs that the settings cut it short (then it runs again), before the first run,
// or never.
enum class FitWhen { WhenNeeded, First, Never };

// The analysis's options, by the stage they steer. The settings of detection and tracing are
// the workspace's members: they are read and written through the parameter registry
// (SetParameter, SettingsChanged), never copied here.
struct AnalysisOptions {
  struct {
    FitWhen when = FitWhen::WhenNeeded;
  } fit;
  struct {
    // Nothing shows the frames after the trajectory: the fine-tune pass need not decode them.
    bool endPastTrajectory = false;
    // The later passes read the frames the analysis pass kept instead of decoding them again.
    bool fromKeptFrames = false;
  } passes;
  struct {
    bool askConfigure = false;  // the window's "Do You Want to Configure the Analysis?" before the first run
  } questions;
};

// Each frame of a pass; abort true ends the analysis as Esc does.
struct AnalysisCallbacks {
  std::function<void(const PassProgress&)> progress;
  std::function<bool()> abort;
};

// A warning about the analysis: its kind, and the sentence that tells it.
enum class WarningCode {
  FrameRate,     // the container's rate was doubtful, another was taken
  VariableRate,  // the frames do not come at one rate
  FrameTimes,    // the frames' time stamps go back, repeat or jump: they are no clock
  Rotation,      // the clip asks for a turn that is no multiple of 90 degrees, left undone
  Flight,        // one of the flight's own (flight below)
};
struct AnalysisWarning {
  WarningCode code = WarningCode::Flight;
  FlightWarningCode flight = FlightWarningCode::FewNodes;  // when code is Flight
  std::string sentence;
  // The clip's own ends cut the flight: no setting lifts this one.
  bool CutByClip() const;
};

// What the fit did in the analysis: nothing ran when `ran` is false.
struct FitNote {
  bool ran = false;
  std::string why;      // "the defaults found no route", ...
  bool changed = false;  // the fit changed settings and the clip was run again
  bool firstKept = false;  // the fitted settings did no better: the first run's flight stands
  std::string summary;  // the fit's own: "window 42, region ... (a ball of ...)"
  // The one line: why it ran, then what it did.
  std::string Line() const;
};

// What an analysis came to. It starts as "not run".
struct AnalysisReport {
  RunResult run;          // the outcome and the tables' figures
  int frames = 0;         // the presented frames of the clip the analysis pass went through
  float frameRate = 0;    // the clip's rate when the analysis ended
  int flightMs = 0;       // the flight's milliseconds in the clip's time base
  FlightSpeeds speeds;    // with their ranges and the timed flight they come from
  std::vector<AnalysisWarning> warnings;
  FitNote fit;
  std::vector<SettingChange> settings;  // those that differ from the defaults, with their origins
  // What was tried, for a run that found no route: "the defaults, then the settings fitted to
  // the clip (...)".
  std::string Tried() const;
};

// The analysis of video: the run (opening it as a dropped file) with the fit as options ask.
// The run asks no question but the configure one when options ask it, and does not end the
// run: the amend question, "Completed" and the viewer are the window's, after the report.
AnalysisReport AnalyzeVideo(Workspace& ws, const std::string& video, const AnalysisOptions& options,
                            const AnalysisCallbacks& callbacks = {});

// "the ball was followed by its motion, ...", in one line, where its route stands; else "".
std::string FollowedNote(const Workspace& ws);

// Fills the report's figures from the workspace after a run (the speeds, the warnings, the
// settings, the flight time): the window's amend and hand runs end with a report too.
void ReadReport(const Workspace& ws, AnalysisReport& report);

// The warnings about the analysis of ws: the clip's timing first, then the flight's.
std::vector<AnalysisWarning> AnalysisWarningsOf(const Workspace& ws, int clipFrames);
// Their sentences.
std::vector<std::string> AnalysisWarnings(const Workspace& ws, int clipFrames);
// The warnings other settings might lift (all but a flight cut off by the clip's ends).
int FlightDoubts(const Workspace& ws, int clipFrames);

// The flight's milliseconds in the clip's time base (for a clip of varying rate, its frames'
// own time stamps); 0 without a flight.
int FlightMilliseconds(const Workspace& ws);
// When the flight's milliseconds are no flight time (0 or less, or more than three times off
// what the frames between its ends take at the clip's rate): what the summary says; else "".
std::string FlightTimeWarning(const Workspace& ws, int flightMs);
// A flight that the clip's clock cannot time: stamps out of line with no rate to fall back on,
// or a flight time no clock gives (why, when not null, is FlightTimeWarning's sentence). Such a
// flight has a route but no time and no speeds, in the window as on the command line.
bool TimingUnusable(const Workspace& ws, std::string* why = nullptr);

// Whether a release speed is one a pitcher throws.
bool PlausibleSpeeds(const FlightSpeeds& speeds);
