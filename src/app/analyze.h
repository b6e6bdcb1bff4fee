// The pieces of `zelvaro analyze`: its options, the workspace it runs on, the analysis of one
// clip, and the outputs.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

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
  // When the settings are fitted to the clip: only when the first run finds no route or a
  // doubtful flight (then it runs again), before the first run, or never.
  enum class Fit { WhenNeeded, First, Never } fit = Fit::WhenNeeded;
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
};

// What an analysis that ran out of memory came to: code 1, "out of memory".
ClipAnalysis OutOfMemory();

// The automatic run of options.video with the fit as options.fit asks: the defaults first, and
// where they find no route or a doubtful flight the settings fitted to the clip and a second
// run (the first run's flight made again when the second is no better). fitted receives the
// fit's one line ("" when it did not run).
RunResult RunWithFit(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options, std::string* fitted);

// The analysis of options.video into options.out without a word on stderr (the boxes go to
// ui's stream when it echoes them); progress, when given, receives each step's numbers.
ClipAnalysis AnalyzeClip(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options,
                         const std::function<void(const PassProgress&)>& progress = nullptr);

// AnalyzeClip with its progress (unless quiet) and its messages on stderr: 0, 3 or 1.
int Analyze(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options);

// SIGINT, SIGTERM and SIGHUP remove the temporaries being written, then end the process as the
// signal would.
void EndCleanlyOnSignals();

// The plot's application object (Qt's offscreen platform) with its fonts, made once for the
// process; the first plot makes it, and a batch makes it before its jobs start.
void PreparePlotting();

// The files an analysis writes into its folder, summary.json last.
std::vector<std::string> AnalysisOutputNames();

struct AnalysisSummary {
  std::string video;
  int frames = 0;
  double seconds = 0;
  std::vector<std::string> warnings;
  bool timingUnusable = false;  // a route, but nothing to time it by
};

// The eight tables, the four slots as bitmaps, trajectory.png, 3d_coordinate.csv and, last,
// summary.json, each through a temporary of its own, in that order; the first that fails
// stops the writing and is named in error.
bool WriteAnalysisOutputs(Workspace& ws, const std::string& folder, AnalysisSummary* summary,
                          std::string* error);

// The flight's milliseconds in the clip's time base (for a clip of varying rate, its frames'
// own time stamps); 0 without a flight.
int FlightMilliseconds(const Workspace& ws);
// When the flight's milliseconds are no flight time (0 or less, or more than three times off
// what the frames between its ends take at the clip's rate): what the summary says; else "".
std::string FlightTimeWarning(const Workspace& ws, int flightMs);

// The warnings about the reconstruction that other settings might lift (too few nodes, gaps, a
// turn back, a speed no pitcher throws; not a flight cut off by the clip's ends).
int FlightDoubts(const Workspace& ws, int clipFrames);

// What makes this reconstruction doubtful (nothing when there is none).
std::vector<std::string> AnalysisWarnings(const Workspace& ws, int clipFrames);

// summary.json's text: UTF-8 JSON whatever bytes the video's name holds.
std::string SummaryJson(const Workspace& ws, const AnalysisSummary& summary);
