// Both passes over the built-in sample clip, read from its file, against its truth.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/script.h"
#include "detect/detect.h"
#include "support/fixtures.h"
#include "trace/sample_truth.h"

namespace {

// The sample's ball in frames whose ball lies wholly in the default search region.
std::vector<BallSighting> BallInRegion(const SampleOptions& options, const Workspace& ws) {
  const PositionRect& r = ws.m_fSearchRegion;
  const int c0 = FractionToPixel(options.width, r.fLeft), c1 = FractionToPixel(options.width, r.fRight);
  const int r0 = FractionToPixel(options.height, r.fBottom), r1 = FractionToPixel(options.height, r.fTop);
  std::vector<BallSighting> inside;
  for (const BallSighting& b : SampleBallPath(options))
    if (b.x - b.radius >= c0 && b.x + b.radius <= c1 && b.y - b.radius >= r0 && b.y + b.radius <= r1)
      inside.push_back(b);
  return inside;
}

// Whether the N x Ww window centred on the row holds the ball's centre.
bool Holds(const Workspace& ws, const CandidateRecord& row, const BallSighting& b) {
  const double halfWidth = WindowWidth(ws.m_nSearchWindowSize, ws.m_fWidthHeightRatio) / 2.0;
  return row.Frame == float(b.frame) && std::fabs(row.X - b.x) <= halfWidth &&
         std::fabs(row.Y - b.y) <= ws.m_nSearchWindowSize / 2.0;
}

}  // namespace

TEST(SampleClip, TheAnalysisPassHoldsTheBallAndTheFineTunePassFindsItAgain) {
  TempDir dir;
  const SampleOptions options;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("sample.avi"), options, &error)) << error;
  TestWorkspace t;
  std::ostringstream out, err;
  ASSERT_EQ(RunScriptText(t.ws, "open \"" + dir.File("sample.avi") + "\"\npass analysis\n", out, err), 0)
      << err.str();
  const std::vector<BallSighting> ball = BallInRegion(options, t.ws);
  ASSERT_GE(ball.size(), 12u);
  for (const BallSighting& b : ball) {
    bool found = false;
    for (const CandidateRecord& row : t.ws.tables.vtrCandidateInformation) found |= Holds(t.ws, row, b);
    EXPECT_TRUE(found) << "no candidate on the ball in frame " << b.frame;
  }

  // A spline built from the truth: a row every 0.05 frame, straight between the frames.
  std::vector<PlanePoint>& spline = t.ws.tables.vtrSplineCoordinate;
  spline.clear();
  for (size_t i = 0; i + 1 < ball.size(); ++i)
    for (int k = 0; k < 20; ++k) {
      const double s = k / 20.0;
      spline.push_back({float(ball[i].x + s * (ball[i + 1].x - ball[i].x)),
                        float(ball[i].y + s * (ball[i + 1].y - ball[i].y)), float(ball[i].frame + s)});
    }
  spline.push_back({float(ball.back().x), float(ball.back().y), float(ball.back().frame)});
  ASSERT_EQ(RunScriptText(t.ws, "pass fine-tune\n", out, err), 0) << err.str();
  const std::vector<CandidateRecord>& found = t.ws.tables.vtrCandidateInformation;
  EXPECT_EQ(found.size(), ball.size());
  for (const BallSighting& b : ball) {
    bool hit = false;
    for (const CandidateRecord& row : found) hit |= Holds(t.ws, row, b);
    EXPECT_TRUE(hit) << "the fine-tune pass missed the ball in frame " << b.frame;
  }
}
