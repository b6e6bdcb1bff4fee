// The pieces of `zelvaro analyze`: its options, the parameter check, and the output folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "trace/trace.h"
#include "workspace/workspace.h"

class HeadlessFrontend;

struct AnalyzeOptions {
  std::string video;
  std::string out;  // default: <video stem>.zelvaro beside the video
  std::vector<std::pair<std::string, std::string>> sets;
  bool quiet = false;
};

// Runs the analysis of an opened-by-name video into options.out: 0, 3 or 1 (the exit codes).
int Analyze(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options);

// Refuses parameters that no clip can use (a window that cannot hold a ball, fractions
// outside the frame, an element larger than any frame): the command line checks them once.
bool CheckAnalysisParameters(const Workspace& ws, std::string* error);

// The files an analysis writes into its folder, summary.json last.
std::vector<std::string> AnalysisOutputNames();

struct AnalysisSummary {
  std::string video;
  int frames = 0;
  double seconds = 0;
  std::vector<std::string> warnings;
};

// The eight tables, the four slots as bitmaps, trajectory.png, 3d_coordinate.csv and, last,
// summary.json, each through a temporary of its own, in that order; the first that fails
// stops the writing and is named in error.
bool WriteAnalysisOutputs(Workspace& ws, const std::string& folder, AnalysisSummary* summary,
                          std::string* error);

// The drag model's speeds with their range, in the clip's time base.
FlightSpeeds ReleaseAndPlateSpeeds(const Workspace& ws);

// What makes this reconstruction doubtful (nothing when there is none).
std::vector<std::string> AnalysisWarnings(const Workspace& ws, int clipFrames);

// summary.json's text: UTF-8 JSON whatever bytes the video's name holds.
std::string SummaryJson(const Workspace& ws, const AnalysisSummary& summary);
