// The pieces of `zelvaro analyze`: its options, the workspace it runs on, the analysis of one
// clip, and the outputs.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "results/outputs.h"
#include "runs/runs.h"
#include "trace/trace.h"
#include "workspace/workspace.h"

class HeadlessFrontend;

struct AnalyzeOptions {
  std::string video;
  std::string out;  // default: <video stem>.zelvaro beside the video
  std::vector<std::pair<std::string, std::string>> sets;
  bool quiet = false;
  bool verbose = false;  // the failure boxes too
  bool json = false;     // summary.json's text on stdout instead of the result line
  // When the settings are fitted to the clip (the analysis's FitWhen).
  using Fit = FitWhen;
  Fit fit = Fit::WhenNeeded;
};

// --fit and --no-fit into options.fit; false for any other word.
bool ParseFitOption(const std::string& word, AnalyzeOptions::Fit* fit);

// "NAME=VALUE" of a --set into sets; false with the reason.
bool ParseSetOption(const std::string& value, std::vector<std::pair<std::string, std::string>>* sets,
                    std::string* error);

// Attaches ui to ws, initialises it as at start-up and applies the --set values, then checks
// the whole (CheckParameters). False with the reason, which is bad usage.
bool PrepareWorkspace(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options, std::string* error);

// What one analysis came to.
struct ClipAnalysis {
  int code = 1;       // the exit code: 0 reconstructed, 3 no route found or timing unusable, 1 not read or not written
  std::string error;  // code 1: what went wrong, in one line ("cannot open the video ...")
  RunResult run;
  int frames = 0;       // the presented frames of the clip, as the analysis counted them
  float frameRate = 0;  // the clip's m_fFrameRate when the analysis ended
  double seconds = 0;
  FlightSpeeds speeds;
  std::vector<std::string> warnings;
  bool outOfMemory = false;  // code 1: an allocation failed
  bool timingUnusable = false;  // code 3: a route, but the clip's clock times nothing
  std::string fitted;  // what the fit did, in one line ("" when it did not run)
  std::string followed;  // that the ball was followed by its motion ("" when not)
};

// What an analysis that ran out of memory came to: code 1, "out of memory".
ClipAnalysis OutOfMemory();

// The analysis of options.video into options.out without a word on stderr (the boxes go to
// ui's stream when it echoes them); progress, when given, receives each step's numbers.
ClipAnalysis AnalyzeClip(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options,
                         const std::function<void(const PassProgress&)>& progress = nullptr);

// The line a person reads at the end of an analysis, without a line break: the speeds with
// their range, the flight's time, the frames with the ball and the results folder; or that no
// route was found and what to try; or what went wrong.
std::string ResultLine(const ClipAnalysis& clip, const std::string& video, const std::string& folder,
                       AnalyzeOptions::Fit fit);

// AnalyzeClip with its progress (unless quiet) and its messages on stderr, and its result line
// (or with json, summary.json's text) on stdout: 0, 3 or 1.
int Analyze(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options);

// SIGINT, SIGTERM and SIGHUP remove the temporaries being written, then end the process as the
// signal would.
void EndCleanlyOnSignals();

