// Analysing the built-in sample clip and measuring the result against its truth.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/analyze.h"
#include "support/fixtures.h"
#include "trace/sample_truth.h"

struct Accuracy {
  int framesInRegion = 0;     // presented frames whose ball lies wholly inside the search region
  int framesFound = 0;        // of those, frames with a node whose window holds the ball's centre
  int nodesAway = 0;          // nodes with no ball in their window
  double meanOffset = 0;      // mean distance from a found node to the ball's true centre, pixels
  float firstSplineFrame = 0, lastSplineFrame = 0;
  int firstBallFrame = 0, lastBallFrame = 0;  // presented frames
};

// The nodes of ws against the ball's path (in the clip's frames; the analysis presented every
// stride-th of them).
Accuracy Measure(const Workspace& ws, const std::vector<BallSighting>& path, int stride = 1);

struct Analysed {
  int code = -1;
  Accuracy accuracy;
  FlightSpeeds speeds;
  int stride = 1;
  float frameRate = 0;
  float firstNode = 0, lastNode = 0;  // frames of the first and last node
};

// Writes the sample into dir as sample.avi, sets the given --set values in ws, and gives the
// options that analyse it into dir/out quietly, fitted as `fit` says.
AnalyzeOptions SampleAnalysis(const SampleOptions& sample, const TempDir& dir, Workspace& ws,
                              const std::vector<std::pair<std::string, std::string>>& sets, AnalyzeOptions::Fit fit);

// Writes the sample into dir as sample.avi, analyses it into dir/out with the given --set
// values (fitted to the clip as `fit` says: when needed, first as --fit does, or never as --no-fit
// does), and measures the nodes.
Analysed AnalyseSample(const SampleOptions& sample, const TempDir& dir,
                       const std::vector<std::pair<std::string, std::string>>& sets = {},
                       AnalyzeOptions::Fit fit = AnalyzeOptions::Fit::WhenNeeded);
