/*
 * Checks the path from nodes to a drawn curve. KnotVector and SplinePoint define a cubic curve
 * over the nodes; SampleSpline walks along it and keeps rows at even steps of frame time, ending
 * on the last node. GroundTrack gives those rows a second, straight path with the same frames, and
 * DrawSpline paints both with the nodes. The Make Spline tests press the button and look at the
 * tables, the picture and the status text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/fixtures.h"
#include "support/memory_media.h"
#include "trace/trace.h"
#include "runs/buttons.h"

namespace {

// A ball flying right and up over frames 10 to 15, one node per frame.
std::vector<CandidateRecord> Flight(int n = 6, float firstFrame = 10) {
  std::vector<CandidateRecord> nodes;
  for (int i = 0; i < n; ++i)
    nodes.push_back({i, firstFrame + float(i), 100.0f + 8.0f * float(i), 50.0f + 3.0f * float(i) - 0.2f * float(i * i)});
  return nodes;
}

// For n nodes there are n + 4 knots: four zeros, the whole numbers between, and n - 3 four times.
// The fourfold ends make the curve start at the first node instead of near it.
TEST(Spline, KnotVectors) {
  EXPECT_EQ(KnotVector(6), (std::vector<int>{0, 0, 0, 0, 1, 2, 3, 3, 3, 3}));
  EXPECT_EQ(KnotVector(4), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(KnotVector(5), (std::vector<int>{0, 0, 0, 0, 1, 2, 2, 2, 2}));
}

TEST(Spline, FourNodesAreOneBezierSpan) {
  const std::vector<CandidateRecord> nodes = {{0, 1, 0, 0}, {1, 2, 10, 40}, {2, 3, 30, 40}, {3, 4, 40, 0}};
  const std::vector<int> knots = KnotVector(4);
  for (float t : {0.0f, 0.25f, 0.5f, 0.9f}) {
    const float u = 1 - t;
    // The cubic Bezier formula written out with the nodes as control points. At t = 0.5 it gives x
    // = 3.75 + 11.25 + 5 = 20 and y = 15 + 15 = 30.
    const float bx = u * u * u * 0 + 3 * u * u * t * 10 + 3 * u * t * t * 30 + t * t * t * 40;
    const float by = 3 * u * u * t * 40 + 3 * u * t * t * 40;
    const CurvePoint p = SplinePoint(nodes, knots, t);
    EXPECT_NEAR(p.x, bx, 1e-4) << t;
    EXPECT_NEAR(p.y, by, 1e-4) << t;
  }
  // The parameter range is [0, 1): at its end every basis function is zero.
  const CurvePoint end = SplinePoint(nodes, knots, 1.0f);
  // The end of the range therefore yields the origin and not the last node, so the closing row of
  // a sampled curve cannot come from evaluating the curve there.
  EXPECT_EQ(end.x, 0);
}

// A cubic needs four nodes. With fewer, no curve point is evaluated, and runs starts at -1 to show
// that the 0 is really written.
TEST(Spline, FewerThanFourNodesGiveTheLastNodeOnly) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const auto nodes = Flight(n);
    long long runs = -1;
    const auto rows = SampleSpline(nodes, {}, &runs);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].X, nodes.back().X);
    EXPECT_EQ(rows[0].Y, nodes.back().Y);
    EXPECT_EQ(rows[0].Frame, nodes.back().Frame);
    EXPECT_EQ(runs, 0);
  }
}

TEST(Spline, SamplesEvery005FrameFromFirstNodeToLast) {
  // These counts give one, three and nine curve spans.
  for (int n : {4, 6, 12}) {
    SCOPED_TRACE(n);
    const auto nodes = Flight(n);
    const auto rows = SampleSpline(nodes);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows.front().X, nodes.front().X);
    EXPECT_EQ(rows.front().Y, nodes.front().Y);
    EXPECT_EQ(rows.front().Frame, nodes.front().Frame);
    EXPECT_EQ(rows.back().X, nodes.back().X);
    EXPECT_EQ(rows.back().Frame, nodes.back().Frame);
    float target = nodes.front().Frame;
    // The last row is left out because it is the last node itself and need not lie on the 0.05
    // grid. The other rows are at or just after their target, by at most 0.01 frame.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      EXPECT_GE(rows[i].Frame, target) << i;
      EXPECT_LE(rows[i].Frame - target, 0.01f) << i;
      if (i > 0) {
        EXPECT_GT(rows[i].Frame, rows[i - 1].Frame);
      }
      target += 0.05f;
    }
    // Samples reach all the way to the last node's frame.
    const float span = nodes.back().Frame - nodes.front().Frame;
    // Six nodes span 5 frames: 5 / 0.05 + 1 = 101 rows, give or take two.
    EXPECT_NEAR(double(rows.size()), span / 0.05 + 1, 2.0);
  }
}

// Segments are tried in node order and the frame is interpolated in the first one that holds x.
// For 110 that is halfway from 100 to 120, so frame 11, although node 3 has the same X at frame
// 15. For 140 only the last segment fits: 16 + 4 * 30 / 40 = 19.
TEST(Spline, FrameOfX) {
  // Doubles back in x after the third node; nodes 3 and 4 share their X.
  const std::vector<CandidateRecord> nodes = {
      {0, 10, 100, 0}, {1, 12, 120, 0}, {2, 13, 130, 0}, {3, 15, 110, 0}, {4, 16, 110, 0}, {5, 20, 150, 0}};
  struct Case {
    float x, frame;
  } cases[] = {
      {100, 10},   // the first node
      {110, 11},   // the first segment holding x wins over the way back
      {120, 12},   // a node's own X
      {125, 12.5f},
      {140, 19.0f},  // only the last segment holds it
      {150, 20},
      {99.9f, 10},   // before the first node: the nearer end
      {150.5f, 20},  // past the last node
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FrameOfX(nodes, c.x), c.frame) << c.x;
  // NAN compares false with any number, so it lies in no segment and beyond neither end; it has to
  // come back as NAN and not as an end's frame.
  EXPECT_TRUE(std::isnan(FrameOfX(nodes, NAN)));
}

// Sampling waits for a frame to reach the next target, so a frame that jumps, falls or stays could
// keep it waiting. At 3e7 neighbouring floats are 2 apart, so adding 0.05 changes nothing. The
// bound on runs proves that the walk ends, and the last row must still have the last node's frame.
TEST(Spline, SamplingEndsOnPathsWhoseFrameJumps) {
  const float nan = NAN;
  struct Case {
    const char* name;
    std::vector<CandidateRecord> nodes;
  } cases[] = {
      {"doubling back in x",
       {{0, 10, 100, 50}, {1, 11, 120, 52}, {2, 12, 140, 54}, {3, 13, 110, 56}, {4, 14, 160, 58}, {5, 15, 180, 60}}},
      {"two nodes with equal X",
       {{0, 10, 100, 50}, {1, 11, 110, 52}, {2, 12, 120, 54}, {3, 13, 120, 56}, {4, 14, 130, 58}, {5, 15, 140, 60}}},
      {"every node at one X", {{0, 10, 100, 50}, {1, 11, 100, 52}, {2, 12, 100, 54}, {3, 13, 100, 56}}},
      {"a node that is not a number", {{0, 10, 100, 50}, {1, 11, nan, 52}, {2, 12, 120, 54}, {3, 13, 130, 56}}},
      {"frames running backwards", {{0, 15, 100, 50}, {1, 14, 110, 52}, {2, 13, 120, 54}, {3, 12, 130, 56}}},
      {"frames beyond single-precision steps of 0.05",
       {{0, 3e7f, 100, 50}, {1, 3e7f + 8, 110, 52}, {2, 3e7f + 16, 120, 54}, {3, 3e7f + 24, 130, 56}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long long runs = 0;
    const auto rows = SampleSpline(c.nodes, {}, &runs);
    EXPECT_LT(runs, 1000000);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().Frame, c.nodes.back().Frame);
  }
}

// Position follows time and not the row number: frame 11 is a quarter of the way from 10 to 14, so
// X is 80 + 120 / 4 = 110, where halfway by row would be 140.
TEST(Spline, GroundTrackRunsEvenlyInFrameTime) {
  const std::vector<PlanePoint> spline = {{0, 0, 10}, {0, 0, 11}, {0, 0, 14}};
  const auto track = GroundTrack(spline, {80, 20}, {200, 80});
  ASSERT_EQ(track.size(), 3u);
  EXPECT_EQ(track[0].X, 80);
  EXPECT_EQ(track[0].Y, 20);
  EXPECT_EQ(track[0].Frame, 10);
  EXPECT_EQ(track[1].X, 110);
  EXPECT_EQ(track[1].Y, 35);
  EXPECT_EQ(track[2].X, 200);
  EXPECT_EQ(track[2].Y, 80);
  EXPECT_EQ(track[2].Frame, 14);
  // A single sample has no span of time: the track stays at its start.
  const auto one = GroundTrack({{5, 5, 12}}, {80, 20}, {200, 80});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].X, 80);
  EXPECT_EQ(one[0].Y, 20);
  EXPECT_EQ(one[0].Frame, 12);
}

TEST(Spline, DrawsSamplesTrackAndNodesInsideTheImageOnly) {
  ImageBuffer image(10, 8);
  const std::vector<PlanePoint> spline = {{1.9f, 2.5f, 0}, {-3, 2, 0}, {3, 3, 0}};
  const std::vector<PlanePoint> ground = {{3.2f, 3.7f, 0}, {10, 0, 0}, {4, NAN, 0}};
  // Converting 1e30 or NAN to an int is undefined in C++, so such points have to be dropped before
  // the conversion. Row 8 is just outside an image of 8 rows.
  const std::vector<CandidateRecord> nodes = {{0, 0, 3, 3}, {1, 0, -0.5f, 7.99f}, {2, 0, 1e30f, 1}, {3, 0, 5, 8}};
  DrawSpline(image, spline, ground, nodes);
  auto rgb = [&](int x, int y) {
    const uint8_t* p = image.Pixel(x, y);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Samples set the third byte, the ground track the second and nodes the first, leaving the other
  // two alone. That is why all three at one pixel give white.
  EXPECT_EQ(rgb(1, 2), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(rgb(3, 3), (std::vector<int>{255, 255, 255}));  // all three kinds mix
  EXPECT_EQ(rgb(0, 7), (std::vector<int>{255, 0, 0}));      // trunc(-0.5) is column 0
  int lit = 0;
  for (uint8_t b : image.bytes) lit += b != 0;
  // One sample pixel, three bytes at the shared pixel and one node pixel; a point drawn from
  // outside the image would raise the count.
  EXPECT_EQ(lit, 1 + 3 + 1);
}

TEST(MakeSplineCommand, FillsTablesAndThePicture) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  OpenMemoryVideo(ws, NumberedFrames(2, 320, 240));
  // A nonzero fill, so the check of pixel (0, 0) can tell a cleared picture from an untouched one.
  // The video must be opened first, as the picture is used right here.
  std::fill(ws.m_pSpline->bytes.begin(), ws.m_pSpline->bytes.end(), uint8_t(7));
  ws.tables.vtrNodeInformation = Flight();
  FindButton("Make Spline")->command(ws);
  const auto& spline = ws.tables.vtrSplineCoordinate;
  const auto& ground = ws.tables.vtrGroundCoordinate;
  ASSERT_GT(spline.size(), 50u);
  ASSERT_EQ(ground.size(), spline.size());
  // The default marks on 320 x 240.
  EXPECT_NEAR(ground.front().X, 81.4752, 1e-4);
  EXPECT_NEAR(ground.front().Y, 24.0, 1e-4);
  EXPECT_EQ(ground.front().Frame, spline.front().Frame);
  EXPECT_NEAR(ground.back().X, 208.0, 1e-4);
  EXPECT_NEAR(ground.back().Y, 84.0, 1e-4);
  EXPECT_EQ(ground.back().Frame, spline.back().Frame);
  const ImageBuffer& image = *ws.m_pSpline;
  EXPECT_EQ(image.Pixel(100, 50)[0], 255);  // first node, also a sample
  EXPECT_EQ(image.Pixel(100, 50)[2], 255);
  // The track starts at 80 pixels plus Z_START, 81.4752, which truncates to column 81.
  EXPECT_EQ(image.Pixel(81, 24)[1], 255);  // start of the ground track
  EXPECT_EQ(image.Pixel(0, 0)[0], 0);      // the rest was cleared
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the number of runs open.
  EXPECT_EQ(ws.m_strStatus.rfind("Making Spline 100% (Run ", 0), 0u) << ws.m_strStatus;
}

// The picture and both tables hold markers, so an early clearing of any of them would show.
TEST(MakeSplineCommand, WithoutNodesChangesNothing) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  OpenMemoryVideo(ws, NumberedFrames(2, 32, 24));
  ws.m_pSpline->bytes[0] = 9;
  ws.tables.vtrSplineCoordinate = {{1, 2, 3}};
  ws.tables.vtrGroundCoordinate = {{4, 5, 6}};
  FindButton("Make Spline")->command(ws);
  EXPECT_EQ(ws.m_pSpline->bytes[0], 9);
  EXPECT_EQ(ws.tables.vtrSplineCoordinate.size(), 1u);
  EXPECT_EQ(ws.tables.vtrGroundCoordinate.size(), 1u);
}

TEST(MakeSplineCommand, WithoutAVideoFillsTheTables) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  ws.tables.vtrNodeInformation = Flight(2);
  FindButton("Make Spline")->command(ws);
  ASSERT_EQ(ws.tables.vtrSplineCoordinate.size(), 1u);
  ASSERT_EQ(ws.tables.vtrGroundCoordinate.size(), 1u);
  // Without a frame size the mark's share in pixels is zero, and only the offset Z_START is left.
  EXPECT_EQ(ws.tables.vtrGroundCoordinate[0].X, Z_START);  // the track stays at its start
  EXPECT_EQ(ws.m_strStatus, "Making Spline 100% (Run 0)");
}

uint32_t g_now = 0;
uint32_t SteppingClock() { return g_now += 7; }

TEST(MakeSplineCommand, ProgressTextAtMostEvery100Milliseconds) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  t.ui.logStatus = true;
  g_now = 0;
  ws.clock = SteppingClock;
  ws.tables.vtrNodeInformation = Flight(12);
  FindButton("Make Spline")->command(ws);
  const auto& log = t.ui.statusLog;
  ASSERT_GT(log.size(), 2u);
  double previous = -1;
  // The last entry is the closing 100% text, which does not depend on the clock and is checked
  // separately.
  for (size_t i = 0; i + 1 < log.size(); ++i) {
    double percent = -1;
    long long runs = -1;
    ASSERT_EQ(std::sscanf(log[i].c_str(), "Making Spline %lf%% (Run %lld)", &percent, &runs), 2) << log[i];
    EXPECT_GE(percent, previous);
    EXPECT_LT(percent, 100.5);
    // Fourteen readings make 98 ms and fifteen make 105. Runs count from 0, so the fifteenth
    // reading falls on run 14, the next on 29.
    EXPECT_EQ(runs % 15, 14) << "a text every 15 readings of 7 ms";
    previous = percent;
  }
  EXPECT_EQ(log.back().rfind("Making Spline 100% (Run ", 0), 0u);
}

}  // namespace
