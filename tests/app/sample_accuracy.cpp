/*
 * Runs the analysis on a generated clip whose ball path is known and scores the nodes it found
 * against that path. AnalyseSample prepares a fresh workspace through SampleAnalysis, analyses,
 * and only then calls Measure, which reads the tables the analysis left in the workspace. Path and
 * nodes are matched by presented frame number, so the stride the analysis settled on has to be
 * passed along.
 */
#include "sample_accuracy.h"

#include <gtest/gtest.h>

#include <cmath>

#include "detect/stabilize.h"
#include "workspace/parameters.h"

namespace {

// The ball lies wholly inside the search region, where a window can be placed around it: its
// left and bottom edges need one clean column and row inside the region, for the window's border.
bool InsideRegion(const Workspace& ws, const BallSighting& b) {
  const PositionRect& r = ws.m_fSearchRegion;
  // The edges are cut to whole pixels. With a width of 640 and fLeft 0.25 the region starts at
  // 160, so a ball of radius 9 passes at x = 170 and fails at 169.
  const double c0 = int(double(ws.m_nWidth) * double(r.fLeft)), c1 = int(double(ws.m_nWidth) * double(r.fRight));
  const double r0 = int(double(ws.m_nHeight) * double(r.fBottom)), r1 = int(double(ws.m_nHeight) * double(r.fTop));
  return b.x - b.radius >= c0 + 1 && b.x + b.radius <= c1 && b.y - b.radius >= r0 + 1 && b.y + b.radius <= r1;
}

}  // namespace

// The stride must be at least 1, as frames are divided by it.
Accuracy Measure(const Workspace& ws, const std::vector<BallSighting>& path, int stride) {
  const int N = ws.m_nSearchWindowSize, Ww = int(double(N) * double(ws.m_fWidthHeightRatio));
  // The presented frames only, numbered as the analysis numbers them.
  std::vector<BallSighting> seen;
  for (BallSighting b : path)
    if ((b.frame - 1) % stride == 0) {
      // With a stride of 8, clip frames 1, 9 and 17 become 1, 2 and 3.
      b.frame = (b.frame - 1) / stride + 1;
      seen.push_back(b);
    }
  // A node where its frame shows it (stabilised, the tables hold steady positions).
  auto shown = [&](const CandidateRecord& node) {
    const FrameOffset offset = SteadyOffset(ws, int(node.Frame));
    return std::pair<double, double>(node.X + offset.dx, node.Y + offset.dy);
  };
  auto holds = [&](const CandidateRecord& node, const BallSighting& b) {
    const auto [x, y] = shown(node);
    return std::fabs(b.x - x) <= Ww / 2.0 && std::fabs(b.y - y) <= N / 2.0;
  };
  Accuracy a;
  double offsets = 0;
  for (const BallSighting& b : seen) {
    if (!InsideRegion(ws, b)) continue;
    if (a.framesInRegion++ == 0) a.firstBallFrame = b.frame;
    a.lastBallFrame = b.frame;
    // The search stops at the first node that holds the ball, so a frame with several counts once
    // and framesFound cannot exceed framesInRegion.
    for (const CandidateRecord& node : ws.tables.vtrNodeInformation)
      if (node.Frame == float(b.frame) && holds(node, b)) {
        ++a.framesFound;
        offsets += std::hypot(shown(node).first - b.x, shown(node).second - b.y);
        break;
      }
  }
  for (const CandidateRecord& node : ws.tables.vtrNodeInformation) {
    bool near = false;
    // Compared with the whole path, also outside the region, so a node on the ball near the edge
    // is not counted as away.
    for (const BallSighting& b : seen) near |= node.Frame == float(b.frame) && holds(node, b);
    a.nodesAway += !near;
  }
  // Without a found frame there is no mean; NAN makes any upper bound a test puts on it fail,
  // where 0 would look perfect.
  a.meanOffset = a.framesFound ? offsets / a.framesFound : NAN;
  if (!ws.tables.vtrSplineCoordinate.empty()) {
    a.firstSplineFrame = ws.tables.vtrSplineCoordinate.front().Frame;
    a.lastSplineFrame = ws.tables.vtrSplineCoordinate.back().Frame;
  }
  return a;
}

AnalyzeOptions SampleAnalysis(const SampleOptions& sample, const TempDir& dir, Workspace& ws,
                              const std::vector<std::pair<std::string, std::string>>& sets, AnalyzeOptions::Fit fit) {
  AnalyzeOptions options;
  options.video = dir.File("sample.avi");
  std::string error;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(WriteSampleClip(options.video, sample, &error)) << error;
  for (const auto& [name, value] : sets) EXPECT_TRUE(SetParameter(ws, name, value, &error)) << error;
  options.out = dir.File("out");
  options.quiet = true;
  options.fit = fit;
  return options;
}

Analysed AnalyseSample(const SampleOptions& sample, const TempDir& dir,
                       const std::vector<std::pair<std::string, std::string>>& sets, AnalyzeOptions::Fit fit) {
  // The workspace ends with this call, so everything a test needs is copied into the result.
  TestWorkspace t;
  const AnalyzeOptions options = SampleAnalysis(sample, dir, t.ws, sets, fit);
  Analysed result;
  result.code = Analyze(t.ws, t.ui, options);
  result.stride = t.ws.m_nFrameStride;
  result.frameRate = t.ws.m_fFrameRate;
  result.accuracy = Measure(t.ws, SampleBallPath(sample), result.stride);
  result.speeds = ReleaseAndPlateSpeeds(t.ws);
  if (!t.ws.tables.vtrNodeInformation.empty()) {
    result.firstNode = t.ws.tables.vtrNodeInformation.front().Frame;
    result.lastNode = t.ws.tables.vtrNodeInformation.back().Frame;
  }
  return result;
}
