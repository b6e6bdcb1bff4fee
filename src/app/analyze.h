// The pieces of `zelvaro analyze`: its options, the parameter check, and the output folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

// Whether the folder exists as a writable folder or could be made in the nearest folder above
// it that exists; nothing is created.
bool CheckOutputFolder(const std::string& folder, std::string* error);

// Creates the folder (or checks an existing one) and removes an earlier summary.json, so the
// folder never claims a result this run did not produce.
bool PrepareOutputFolder(const std::string& folder, std::string* error);

struct AnalysisSummary {
  std::string video;
  int frames = 0;
  double seconds = 0;
};

// The eight tables, the four slots as bitmaps, 3d_coordinate.csv, trajectory.png and, last,
// summary.json.
bool WriteAnalysisOutputs(Workspace& ws, const std::string& folder, AnalysisSummary* summary,
                          std::string* error);

// The drag model's speed at a spline frame, in metres per second.
struct DragSpeeds {
  bool valid = false;
  float release = 0;  // at the first sample
  float plate = 0;    // at the last sample
};
DragSpeeds ReleaseAndPlateSpeeds(const Workspace& ws);

std::string SummaryJson(const Workspace& ws, const AnalysisSummary& summary);
