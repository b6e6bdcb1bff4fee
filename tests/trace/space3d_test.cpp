/*
 * Checks the conversion of spline samples into points in space with times. ConvertTo3D takes depth
 * and time from a sample's frame, and X and Y from its pixels, scaled by the height of the pitcher
 * mark. The first and last samples fix the two ends of the depth range, so these tests vary mostly
 * the frames. CmdGet3D applies the same conversion to the workspace tables and keeps the old
 * result on failure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/fixtures.h"
#include "trace/trace.h"
#include "runs/buttons.h"

namespace {

TEST(Get3D, ConstantsInSinglePrecision) {
  EXPECT_EQ(FRAME_TIME, 0.0333667025f);
  EXPECT_EQ(Z_START, 1.4752f);
  EXPECT_EQ(Z_END, 18.44f);
  // This factor and the length below are reciprocals: 0.005224161 * 191.4183 is 1, so they have to
  // change together.
  EXPECT_EQ(DRAG_FACTOR, 0.005224161f);
  EXPECT_EQ(DRAG_LENGTH, 191.4183f);
}

// Samples one per frame from frame 100 to 115, x and y on a line.
std::vector<PlanePoint> Samples(float first = 100, float last = 115) {
  std::vector<PlanePoint> spline;
  // The end is inclusive, so 100 to 115 gives 16 samples. Whole frame numbers are exact in a
  // float, so the loop does not drift.
  for (float f = first; f <= last; f += 1) spline.push_back({124.8f + f - first, 62.4f, f});
  return spline;
}

TEST(Get3D, DragLawThroughBothEnds) {
  std::vector<SpacePoint> points;
  ASSERT_TRUE(ConvertTo3D(Samples(), DefaultPitcherMark(), 240, FRAME_TIME, &points));
  ASSERT_EQ(points.size(), 16u);
  // Five frames cover 5.82, then 5.65, then 5.49 in depth: drag slows the ball. Times are
  // truncated, not rounded: 5 * 33.367 = 166.8 gives 166.
  const struct {
    int row;
    float z;
    int ms;
  } expected[] = {{0, 1.4752f, 0}, {5, 7.2988f, 166}, {10, 12.9504f, 333}, {15, 18.4400f, 500}};
  for (const auto& e : expected) {
    EXPECT_NEAR(points[size_t(e.row)].Z, e.z, 2e-4) << e.row;
    EXPECT_EQ(points[size_t(e.row)].mSec, e.ms) << e.row;
  }
  // Truncating multiples of 33.367 makes neighbouring times differ by 33 or 34.
  for (size_t i = 1; i < points.size(); ++i) {
    const int step = points[i].mSec - points[i - 1].mSec;
    EXPECT_TRUE(step == 33 || step == 34) << i;
    EXPECT_GT(points[i].Z, points[i - 1].Z);
  }
  // Half the default pitcher mark on 240 rows is 62.4 pixels: one unit.
  EXPECT_NEAR(points[0].X, 2.0, 1e-5);
  EXPECT_NEAR(points[0].Y, 1.0, 1e-5);
}

// Two is the smallest number of samples accepted, and their frames need not be whole.
TEST(Get3D, TwoSamplesAreTheTwoEnds) {
  std::vector<SpacePoint> points;
  ASSERT_TRUE(ConvertTo3D({{0, 0, 40}, {0, 0, 55.5f}}, DefaultPitcherMark(), 240, FRAME_TIME, &points));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].Z, Z_START, 2e-4);
  EXPECT_NEAR(points[1].Z, Z_END, 2e-4);
  EXPECT_EQ(points[0].mSec, 0);
}

TEST(Get3D, FailsWithoutChangingTheTable) {
  // Half the mark's height is the unit of length, so a mark without height would mean dividing by
  // zero.
  const PositionRect flat = {0.3f, 0.3f, 0.25f, 0.25f};
  const struct {
    const char* name;
    std::vector<PlanePoint> spline;
    PositionRect pitcher;
  } cases[] = {
      {"no samples", {}, DefaultPitcherMark()},
      {"one sample", {{1, 2, 30}}, DefaultPitcherMark()},
      {"the last sample in the first one's frame", {{1, 2, 30}, {3, 4, 31}, {5, 6, 30}}, DefaultPitcherMark()},
      {"the last sample before the first", {{1, 2, 30}, {3, 4, 29}}, DefaultPitcherMark()},
      {"a sample whose frame is no number", {{1, 2, 30}, {3, 4, NAN}, {5, 6, 40}}, DefaultPitcherMark()},
      {"a sample far before the others", {{1, 2, 30}, {3, 4, -500}, {5, 6, 40}}, DefaultPitcherMark()},
      {"a pitcher mark of no height", Samples(), flat},
      {"a sample whose X is no number", {{1, 2, 30}, {NAN, 4, 35}, {5, 6, 40}}, DefaultPitcherMark()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker row: one unusable sample, even in the middle, must reject the whole conversion
    // before anything is written.
    std::vector<SpacePoint> points = {{1, 2, 3, 4}};
    EXPECT_FALSE(ConvertTo3D(c.spline, c.pitcher, 240, FRAME_TIME, &points));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].mSec, 4);
  }
}

TEST(Get3DCommand, ConvertsTheSplineTableAndReportsTheResult) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  // No video is open here to supply the height that the scale needs.
  ws.m_nHeight = 240;
  ws.tables.vtrSplineCoordinate = Samples();
  EXPECT_TRUE(CmdGet3D(ws));
  EXPECT_EQ(ws.tables.vtr3DCoordinate.size(), 16u);
  ws.tables.vtrSplineCoordinate = {{1, 2, 3}};
  EXPECT_FALSE(CmdGet3D(ws));
  EXPECT_EQ(ws.tables.vtr3DCoordinate.size(), 16u);
  ws.tables.vtrSplineCoordinate = Samples(0, 3);
  FindButton("Get 3D")->command(ws);
  EXPECT_EQ(ws.tables.vtr3DCoordinate.size(), 4u);
}

}  // namespace
