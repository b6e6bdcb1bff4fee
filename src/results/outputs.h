// The files of an analysis: the eight tables, the four slots' bitmaps, the trajectory plot,
// the 3D table as CSV, report.html and summary.json. `analyze`, `batch` and the window's "Save Results..."
// write them through the same code; the plot needs Qt's painting, so this layer sits above the
// engine and below both front ends.
#pragma once

#include <string>
#include <vector>

#include "workspace/workspace.h"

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

// The eight tables, the four slots as bitmaps, trajectory.png, 3d_coordinate.csv, report.html
// and, last, summary.json, each through a temporary of its own, in that order; the first that fails
// stops the writing and is named in error.
bool WriteAnalysisOutputs(Workspace& ws, const std::string& folder, AnalysisSummary* summary,
                          std::string* error);

// summary.json's text: UTF-8 JSON whatever bytes the video's name holds.
std::string SummaryJson(const Workspace& ws, const AnalysisSummary& summary);
