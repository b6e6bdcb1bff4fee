// The flight's two ends: what a frame shows at the ball's place, the bounds that follow from
// the frames next to an end, and the speeds of the timed flight.
#include <gtest/gtest.h>

#include <cmath>

#include "support/fixtures.h"
#include "trace/trace.h"
#include "workspace/frame_times.h"

namespace {

constexpr Sight B = Sight::Ball, C = Sight::Covered, E = Sight::Empty;

// Paints the pixels whose centre lies within r. With r = 0 at (0, 0) the nearest centre is 0.7 px
// away, so nothing is painted, which is how the "nothing" row leaves the frame untouched.
void Disc(ImageBuffer& image, float cx, float cy, float r, uint8_t red, uint8_t green, uint8_t blue) {
  for (int y = 0; y < image.m_nHeight; ++y)
    for (int x = 0; x < image.m_nWidth; ++x)
      if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= r) {
        uint8_t* p = image.Pixel(x, y);
        p[0] = red, p[1] = green, p[2] = blue;
      }
}

ImageBuffer Field() {
  ImageBuffer image(64, 48);
  for (size_t i = 0; i < image.bytes.size(); i += 3) image.bytes[i] = 40, image.bytes[i + 1] = 110, image.bytes[i + 2] = 50;
  return image;
}

// Turns a 1-based clip frame into the fractional presented frame that FrameTimeSeconds takes. With
// a stride of 4, clip frame 21 is presented frame 1 + 20 / 4 = 6.
double ClipSeconds(const Workspace& ws, int clipFrame) {
  return FrameTimeSeconds(ws, 1.0 + double(clipFrame - 1) / ws.m_nFrameStride);
}

}  // namespace

TEST(FlightEnds, FrameTimeSecondsCountsClipFramesFromTheFirst) {
  TestWorkspace t;
  t.ws.m_fFrameRate = 120;
  t.ws.m_nFrameStride = 4;
  EXPECT_DOUBLE_EQ(FrameTimeSeconds(t.ws, 1), 0);
  EXPECT_DOUBLE_EQ(FrameTimeSeconds(t.ws, 2), 4.0 / 120);
  // A quarter of a presented frame is one clip frame at stride 4.
  EXPECT_DOUBLE_EQ(FrameTimeSeconds(t.ws, 1.25), 1.0 / 120);
}

TEST(FlightEnds, WhatAFrameShowsAtTheBallsPlace) {
  const ImageBuffer reference = Field();
  SightTest test;
  test.halfWidth = 10;
  test.halfHeight = 7;
  // Pi times 4 squared is about 50. The disc of radius 2.3 has about 17 pixels, the third that is
  // too few to count as the ball.
  test.ballPixels = 50;  // a ball of radius 4
  struct Case {
    const char* what;
    float x, y, r;
    uint8_t red, green, blue;
    bool alsoInReference;
    Sight sight;
  } const cases[] = {
      {"the ball", 30, 24, 4, 246, 246, 242, false, B},
      {"the ball three pixels off the place", 33, 22, 4, 246, 246, 242, false, B},
      {"a third of the ball's pixels", 30, 24, 2.3f, 246, 246, 242, false, E},
      {"a hand over the place", 30, 24, 7, 176, 122, 94, false, C},
      {"a white ball lying there all along", 30, 24, 4, 246, 246, 242, true, E},
      {"the ball far from the place", 50, 40, 4, 246, 246, 242, false, E},
      {"nothing", 0, 0, 0, 0, 0, 0, false, E},
  };
  for (const Case& c : cases) {
    // Fresh copies for each row, so no disc carries over to the next.
    ImageBuffer frame = Field(), ref = reference;
    Disc(frame, c.x, c.y, c.r, c.red, c.green, c.blue);
    // Painted into both pictures, the ball makes no difference between frame and reference, so a
    // ball that never moved reads as Empty.
    if (c.alsoInReference) Disc(ref, c.x, c.y, c.r, c.red, c.green, c.blue);
    EXPECT_EQ(SightAt(frame, ref, 30, 24, test), c.sight) << c.what;
  }
}

// sights[0] is the node's own frame and sights[i] the frame i steps outwards in the given
// direction. The end lies between the last frame with the ball and the first empty one: {B, B, E}
// going back gives -2 to -1, estimate -1.5. A covered frame widens the bounds but counts as
// holding the ball for the estimate: {B, C, E} gives -2 to 0, still -1.5. With no empty frame at
// the end of the list the end is cut off.
TEST(FlightEnds, TheBoundsFollowFromTheFramesNextToAnEnd) {
  struct Case {
    const char* what;
    float fps;
    int stride;
    std::vector<Sight> sights;
    // For a cut-off end the estimate lies one stride beyond the last frame with the ball and the
    // far bound two strides: at stride 4 with the ball last held at -1, that is -5 and -9.
    int direction;
    // In clip frames from the node's: the estimate, the earliest and latest moment.
    double at, earliest, latest;
    bool cutOff, hidden;
    int held;  // clip frames from the node to the outermost that holds the ball
  } const cases[] = {
      {"the node's frame is the first with the ball", 29.97f, 1, {B, E}, -1, -0.5, -1, 0, false, false, 0},
      {"the release frame lost to the hand", 29.97f, 1, {B, B, E}, -1, -1.5, -2, -1, false, false, 1},
      {"the hand covers the release frame", 29.97f, 1, {B, C, E}, -1, -1.5, -2, 0, false, true, 0},
      {"the catch", 29.97f, 1, {B, E}, +1, 0.5, 0, 1, false, false, 0},
      {"every clip frame near the release at 120", 120, 4, {B, B, B, E, E}, -1, -2.5, -3, -2, false, false, 2},
      {"the clip's first frame still holds the ball", 120, 4, {B, B}, -1, -5, -9, -1, true, false, 1},
      {"the clip ends in flight", 29.97f, 1, {B}, +1, 1, 0, 2, true, false, 0},
  };
  for (const Case& c : cases) {
    TestWorkspace t;
    t.ws.m_fFrameRate = c.fps;
    t.ws.m_nFrameStride = c.stride;
    // Clip frame 41 falls on a presented frame at both strides: 41 at stride 1, and 11 at stride
    // 4.
    const int node = 41;
    const FlightEnd end = BoundFlightEnd(t.ws, c.sights, node, c.direction);
    const double frame = 1.0 / c.fps;
    EXPECT_NEAR(end.seconds, ClipSeconds(t.ws, node) + c.at * frame, 1e-9) << c.what;
    EXPECT_NEAR(end.earliest, ClipSeconds(t.ws, node) + c.earliest * frame, 1e-9) << c.what;
    EXPECT_NEAR(end.latest, ClipSeconds(t.ws, node) + c.latest * frame, 1e-9) << c.what;
    EXPECT_EQ(end.cutOff, c.cutOff) << c.what;
    EXPECT_EQ(end.hidden, c.hidden) << c.what;
    // Sights count clip frames even at stride 4: three looks with the ball going back from 41 end
    // at clip frame 39.
    EXPECT_EQ(end.clipFrame, node + c.direction * c.held) << c.what;
  }
}

TEST(FlightEnds, FromTheNodesAloneEachEndIsWithinAPresentedFrame) {
  TestWorkspace t;
  t.ws.m_fFrameRate = 120;
  t.ws.m_nFrameStride = 4;
  // Four nodes, in presented frames 6 to 9; each presented frame is four clip frames.
  for (int f = 6; f <= 9; ++f) t.ws.tables.vtrNodeInformation.push_back({0, float(f), 100.0f + f, 50});
  const FlightTiming timing = TimingFromNodes(t.ws);
  ASSERT_TRUE(timing.valid);
  EXPECT_FALSE(timing.fromClipFrames);
  // Presented frames 6 and 9 are clip frames 21 and 33.
  EXPECT_NEAR(timing.release.earliest, 16.0 / 120, 1e-9);
  EXPECT_NEAR(timing.release.latest, 20.0 / 120, 1e-9);
  EXPECT_NEAR(timing.release.seconds, 18.0 / 120, 1e-9);
  EXPECT_NEAR(timing.plate.seconds, 34.0 / 120, 1e-9);

  const FlightSpeeds s = SpeedsOfTiming(timing);
  ASSERT_TRUE(s.valid);
  // The ratio of release speed to plate speed over the distance flown, so dividing a release speed
  // by e gives the plate speed.
  const double e = std::exp((Z_END - Z_START) * DRAG_FACTOR);
  auto speed = [&](double seconds) { return DRAG_LENGTH * (e - 1) / seconds; };
  EXPECT_NEAR(s.flightSeconds, 16.0 / 120, 1e-9);
  EXPECT_NEAR(s.release, speed(16.0 / 120), 1e-3);
  EXPECT_NEAR(s.plate, speed(16.0 / 120) / e, 1e-3);
  // The longest flight the bounds allow runs from 16/120 to 36/120 s, 20/120 in all, and gives the
  // lowest speed; the shortest, from 20/120 to 32/120, gives the highest.
  EXPECT_NEAR(s.releaseLow, speed(20.0 / 120), 1e-3);
  EXPECT_NEAR(s.releaseHigh, speed(12.0 / 120), 1e-3);
  EXPECT_NEAR(s.plateHigh, speed(12.0 / 120) / e, 1e-3);

  // A timing made for other nodes is not taken.
  t.ws.m_flightTiming = timing;
  // Zero marks the stored timing, so the checks can tell it from one computed afresh from the
  // nodes, which would say 18/120.
  t.ws.m_flightTiming.release.seconds = 0;
  EXPECT_EQ(CurrentFlightTiming(t.ws).release.seconds, 0);
  t.ws.tables.vtrNodeInformation.pop_back();
  // Without the node in frame 9 the stored timing no longer fits. The first node is still in frame
  // 6, so the fresh release is 18/120 again.
  EXPECT_NEAR(CurrentFlightTiming(t.ws).release.seconds, 18.0 / 120, 1e-9);
  t.ws.tables.vtrNodeInformation.resize(1);
  EXPECT_FALSE(CurrentFlightTiming(t.ws).valid);
  EXPECT_FALSE(SpeedsOfTiming(CurrentFlightTiming(t.ws)).valid);
}

TEST(FlightEnds, NodesNoClipCanHoldAreNotTimedAndTimeFlightWithoutAVideoKeepsToTheNodes) {
  struct Case {
    const char* what;
    float first, last;
  } const cases[] = {
      {"frames before the clip's first", -5, 10}, {"the last before the first", 20, 10},
      {"one frame", 10, 10},                       {"not a number", NAN, 10},
      {"beyond any clip", 10, 3e9f},
  };
  for (const Case& c : cases) {
    TestWorkspace t;
    // The middle node takes the mean of the two frames, so a NaN in first spreads to it, and the
    // "one frame" row puts all three nodes in frame 10.
    t.ws.tables.vtrNodeInformation = {{0, c.first, 10, 10}, {1, (c.first + c.last) / 2, 20, 12}, {2, c.last, 30, 14}};
    // A row in the 3D table, so that its absence can't be what makes the speeds invalid here.
    t.ws.tables.vtr3DCoordinate = {{0, 0, 1.4752f, 0}};
    CmdTimeFlight(t.ws);
    EXPECT_FALSE(t.ws.m_flightTiming.valid) << c.what;
    EXPECT_FALSE(ReleaseAndPlateSpeeds(t.ws).valid) << c.what;
  }
  TestWorkspace t;
  t.ws.m_szVideoFile = "/nonexistent/pitch.avi";
  for (int f = 21; f <= 34; ++f) t.ws.tables.vtrNodeInformation.push_back({0, float(f), 10.0f * f, 100});
  // The video can't be opened, yet the command still leaves a valid timing, made from the nodes
  // and marked so by fromClipFrames being false.
  CmdTimeFlight(t.ws);
  ASSERT_TRUE(t.ws.m_flightTiming.valid);
  EXPECT_FALSE(t.ws.m_flightTiming.fromClipFrames);
  // No 3D table, no speeds to show.
  EXPECT_FALSE(ReleaseAndPlateSpeeds(t.ws).valid);
}

// Red minus blue sets the rows apart: 4 for the white ball, 40 for the mixed one, 80 for the tan
// patch. Only the middle row changes its answer under the looser test; the patch must stay
// Covered, or the glove itself would pass for a ball.
TEST(FlightEnds, ABallWhoseColourTheCodecMixedIsAskedAgainWithALooserTest) {
  // A ball of radius 4 before a brown glove, as a 4:2:0 codec leaves it: its colour planes,
  // halved, take the glove's warmth, so R stands 40 above B.
  const ImageBuffer reference = [] {
    ImageBuffer image(64, 48);
    for (size_t i = 0; i < image.bytes.size(); i += 3) image.bytes[i] = 120, image.bytes[i + 1] = 80, image.bytes[i + 2] = 50;
    return image;
  }();
  SightTest test;
  test.ballPixels = 50;
  struct Case {
    const char* what;
    uint8_t red, green, blue;
    Sight strict, allowingMixed;
    bool looser;
  } const cases[] = {
      {"a white ball", 246, 246, 242, B, B, false},
      {"a ball mixed with the glove", 248, 211, 208, C, B, true},
      {"a tan patch of the glove's own colour", 190, 150, 110, C, C, false},
  };
  for (const Case& c : cases) {
    ImageBuffer frame = reference;
    Disc(frame, 30, 24, 4, c.red, c.green, c.blue);
    EXPECT_EQ(SightAt(frame, reference, 30, 24, test), c.strict) << c.what;
    // Starts as true, so the rows that expect false also prove that the function writes the flag.
    bool looser = true;
    EXPECT_EQ(SightAllowingMixedColour(frame, reference, 30, 24, test, &looser), c.allowingMixed) << c.what;
    EXPECT_EQ(looser, c.looser) << c.what;
  }
}

// A stop of 0 means that no look ends the flight. At rest, the blob moves from 116 to 117.5 while
// the track moves 6 px, so look 3 is the stop. A look with an empty sight can still stop the
// flight if enough of the ball shows: 12 of 40 pixels do, 3 do not. At the release a blob that
// leaves the ball's steps marks the hand: (95, 56) strays sideways, and 98 to 84 is 14 px instead
// of 6. There caught stays false even when a stop is found.
TEST(FlightEnds, TheFlightStopsWhereTheBallIsNoLongerInFlight) {
  // The track moves 6 px a look (to the right towards the plate, to the left back to the
  // release); seen[i] is where look i saw a blob of 40 pixels, or `few` at a look whose
  // sight is empty.
  struct Case {
    const char* what;
    bool atRelease;
    std::vector<Sight> sights;
    std::vector<CurvePoint> seen;
    int few;
    size_t stop;
    bool caught;
  } const cases[] = {
      {"flying on to the plate", false, {B, B, B, E}, {{104, 50}, {110, 50}, {116, 50}, {0, 0}}, 0, 0, false},
      {"at rest in the glove", false, {B, B, B, B}, {{104, 50}, {110, 50}, {116, 50}, {117.5f, 49}}, 0, 3, true},
      {"at rest, the glove hiding most of it", false, {B, B, E}, {{104, 50}, {110, 50}, {111, 50}}, 12, 2, true},
      {"gone, a few stray pixels left", false, {B, B, E}, {{104, 50}, {110, 50}, {111, 50}}, 3, 0, false},
      {"the release, flying back along its steps", true, {B, B, B, E}, {{104, 50}, {98, 50}, {92, 50}, {0, 0}}, 0,
       0, false},
      {"the hand holding it, off the ball's steps", true, {B, B, B}, {{104, 50}, {98, 50}, {95, 56}}, 0, 2, false},
      {"the hand, moving on at its own speed", true, {B, B, B}, {{104, 50}, {98, 50}, {84, 50}}, 0, 2, false},
  };
  for (const Case& c : cases) {
    std::vector<CurvePoint> track;
    std::vector<BallBlob> blobs;
    for (size_t i = 0; i < c.sights.size(); ++i) {
      track.push_back({100 + (c.atRelease ? -6.0f : 6.0f) * float(i), 50});
      // An empty sight gets the row's few pixels, any other look the full 40, the same ball size
      // that FlightStopsAt is given below.
      blobs.push_back({c.sights[i] == E ? c.few : 40, c.seen[i]});
    }
    // Starts as true, so a row expecting false shows that it was cleared.
    bool caught = true;
    EXPECT_EQ(FlightStopsAt(c.sights, blobs, track, 40, c.atRelease, &caught), c.stop) << c.what;
    EXPECT_EQ(caught, c.caught) << c.what;
  }
}

// An end node goes when the step next to it is far below the others: 5, 4, 3 or 2 px against 10
// drop it, while 8 in a flight that speeds up to 12 does not. Each end loses at most one node
// here: six steps from frame 10 reach frame 16, and with both ends cut 11 to 15 remain. Four nodes
// are too few to judge by, so the slow first step of 5 px is kept.
TEST(FlightEnds, AnEndNodeWellUnderTheFlightsPaceIsNoNodeOfTheFlight) {
  // Nodes every frame from frame 10, each step of the flight 10 px; steps[i] is the step into
  // node i + 1.
  struct Case {
    const char* what;
    std::vector<float> steps;
    float firstFrame, lastFrame;
  } const cases[] = {
      {"a flight throughout", {10, 10, 10, 10, 10}, 10, 15},
      {"a flight speeding up across the picture", {8, 9, 10, 11, 12}, 10, 15},
      {"the ball still in the hand at the first node", {5, 10, 10, 10, 10}, 11, 15},
      {"the ball at rest in the glove at the last node", {10, 10, 10, 10, 2}, 10, 14},
      {"both", {4, 10, 10, 10, 10, 3}, 11, 15},
      {"too few nodes to tell", {5, 10, 10}, 10, 13},
  };
  for (const Case& c : cases) {
    std::vector<CandidateRecord> nodes = {{0, 10, 100, 50}};
    for (float step : c.steps) {
      const CandidateRecord& p = nodes.back();
      // The new record is complete before push_back may move the storage, so reading through p is
      // still valid here.
      nodes.push_back({p.ID + 1, p.Frame + 1, p.X + step, p.Y});
    }
    const std::vector<CandidateRecord> flight = NodesInFlight(nodes);
    // front() and back() need at least one node.
    ASSERT_FALSE(flight.empty()) << c.what;
    EXPECT_EQ(flight.front().Frame, c.firstFrame) << c.what;
    EXPECT_EQ(flight.back().Frame, c.lastFrame) << c.what;
  }
}
