// The speeds' range and the warnings that say when a reconstruction is doubtful.
#include <gtest/gtest.h>

#include <cmath>

#include "trace/trace.h"
#include "workspace/workspace.h"

namespace {

// A clean flight: a node in every frame from 21 to 34, moving right (from the default
// pitcher mark towards the default catcher mark) and down, and a spline over the same frames.
struct Flight {
  std::vector<CandidateRecord> nodes;
  std::vector<PlanePoint> spline;
  // The clip runs well past frame 34, so neither end of the clean flight touches the clip's first
  // or last frame.
  int clipFrames = 60;
  float release = 40.0f;  // m/s, about 89 mph
};

Flight CleanFlight() {
  // The 14 nodes go from (100, 180) in frame 21 to (178, 128) in frame 34, 6 px right and 4 px up
  // the Y values a frame. Node i therefore lies in frame 21 + i, which the cases below count on.
  Flight f;
  for (int frame = 21; frame <= 34; ++frame)
    f.nodes.push_back({frame - 21, float(frame), 100.0f + 6.0f * (frame - 21), 180.0f - 4.0f * (frame - 21)});
  // The field order differs: a node is ID, Frame, X, Y, a spline point X, Y, Frame.
  for (const CandidateRecord& n : f.nodes) f.spline.push_back({n.X, n.Y, n.Frame});
  return f;
}

std::vector<std::string> Warnings(const Flight& f) {
  // The workspace serves only for its default marks. The facts point into f, so f must outlive the
  // call.
  Workspace ws;
  InitializeWorkspace(ws);
  FlightFacts facts;
  facts.nodes = &f.nodes;
  facts.spline = &f.spline;
  facts.pitcher = ws.m_fPitcherMark;
  facts.catcher = ws.m_fCatcherMark;
  facts.clipFrames = f.clipFrames;
  facts.releaseMetresPerSecond = f.release;
  return FlightWarnings(facts);
}

// Both bounds are inclusive, and nodes and spline are cut alike so that their ends still agree.
// Erase(f, 26, 34) leaves frames 21 to 25, five nodes.
void Erase(Flight& f, float fromFrame, float toFrame) {
  std::erase_if(f.nodes, [&](const CandidateRecord& n) { return n.Frame >= fromFrame && n.Frame <= toFrame; });
  std::erase_if(f.spline, [&](const PlanePoint& p) { return p.Frame >= fromFrame && p.Frame <= toFrame; });
}

}  // namespace

TEST(FlightWarnings, EachDoubtHasItsSentence) {
  // The rows pair each limit with its neighbour: five nodes warn and six do not, three missing
  // frames are a gap and two are not, a step of -1 px is a turn and a step of 0 is not. The
  // two-gap row keeps seven nodes (21 to 23, 27, 28, 33, 34), so the node count adds no warning of
  // its own. Speeds are set in m/s and reported in mph: 177 m/s is 396 mph, 13.4 m/s is 30 mph.
  struct Case {
    const char* what;
    void (*change)(Flight&);
    std::vector<std::string> expected;  // a phrase of each warning, in order
  } const cases[] = {
      {"a clean flight", [](Flight&) {}, {}},
      {"five nodes", [](Flight& f) { Erase(f, 26, 34); }, {"only 5 nodes"}},
      {"six nodes are enough", [](Flight& f) { Erase(f, 27, 34); }, {}},
      {"three frames without the ball", [](Flight& f) { Erase(f, 26, 28); },
       {"not found in the 3 frames between frames 25 and 29"}},
      {"two frames without the ball are no gap", [](Flight& f) { Erase(f, 26, 27); }, {}},
      {"two gaps", [](Flight& f) { Erase(f, 24, 26), Erase(f, 29, 32); },
       {"at 2 places, first between frames 23 and 27"}},
      {"a node that turns back",
       [](Flight& f) { f.nodes[5].X = f.nodes[4].X - 1; },
       {"back towards the pitcher between frames 25 and 26"}},
      {"a node that stands still is no turn", [](Flight& f) { f.nodes[5].X = f.nodes[4].X; }, {}},
      {"a release at 396 mph", [](Flight& f) { f.release = 177.0f; }, {"396 mph lies outside the 40 to 110 mph"}},
      {"a release at 30 mph", [](Flight& f) { f.release = 13.4f; }, {"30 mph lies outside"}},
      {"a flight from the clip's first frame", [](Flight& f) { f.spline.front().Frame = 1; },
       {"starts in the clip's first frame"}},
      {"a flight to the clip's last frame", [](Flight& f) { f.clipFrames = 34; },
       {"ends in the clip's last frame (frame 34)"}},
  };
  for (const Case& c : cases) {
    Flight f = CleanFlight();
    c.change(f);
    const std::vector<std::string> warnings = Warnings(f);
    // The count must match before the loop indexes expected; a mismatch ends the whole test, not
    // just this case.
    ASSERT_EQ(warnings.size(), c.expected.size()) << c.what << ": " << ::testing::PrintToString(warnings);
    for (size_t i = 0; i < warnings.size(); ++i)
      EXPECT_NE(warnings[i].find(c.expected[i]), std::string::npos) << c.what << ": " << warnings[i];
  }
}

TEST(FlightWarnings, AFlightTowardsTheLeftTurnsBackWhenItMovesRight) {
  Flight f = CleanFlight();
  // Mirrors the nodes, so X falls from 200 to 122. The spline keeps its old X, and still no
  // warning is expected.
  for (CandidateRecord& n : f.nodes) n.X = 300 - n.X;
  Workspace ws;
  InitializeWorkspace(ws);
  FlightFacts facts;
  facts.nodes = &f.nodes;
  facts.spline = &f.spline;
  facts.pitcher = ws.m_fCatcherMark;  // the catcher now stands to the pitcher's left
  facts.catcher = ws.m_fPitcherMark;
  facts.clipFrames = 60;
  facts.releaseMetresPerSecond = 40;
  EXPECT_TRUE(FlightWarnings(facts).empty());
  // Node 3 moves from 182 to 190, 2 px right of node 2 at 188, which is now the way back to the
  // pitcher. The facts hold a pointer to f.nodes, so they see the change without being filled
  // again.
  f.nodes[3].X = f.nodes[2].X + 2;
  ASSERT_EQ(FlightWarnings(facts).size(), 1u);
}

TEST(FlightSpeeds, TheRangeIsTheFlightAFrameLongerAndShorter) {
  const float ft = FRAME_TIME;
  // X and Y stay zero because the expected speeds rest on the frames alone: 115 - 100 = 15 frames
  // of flight.
  std::vector<PlanePoint> spline = {{0, 0, 100}, {0, 0, 107.5f}, {0, 0, 115}};
  const FlightSpeeds s = FlightSpeedsOf(spline, ft);
  ASSERT_TRUE(s.valid);
  // The middle is the drag model's speed at both ends (35.4 and 32.4 m/s for 15 frames).
  EXPECT_FLOAT_EQ(s.release, DragSpeedAtFrame(spline, 100, ft));
  EXPECT_FLOAT_EQ(s.plate, DragSpeedAtFrame(spline, 115, ft));
  EXPECT_NEAR(s.release, 35.4, 0.05);
  EXPECT_NEAR(s.plate, 32.4, 0.05);
  // The speeds go with the inverse flight time: 15 frames against 16 and 14.
  EXPECT_NEAR(s.releaseLow, s.release * 15 / 16, 0.01);
  // In numbers, the release lies between about 33.2 and 37.9 m/s, and the plate speed between
  // about 30.4 and 34.7. The shorter flight gives the higher speed.
  EXPECT_NEAR(s.releaseHigh, s.release * 15 / 14, 0.01);
  EXPECT_NEAR(s.plateLow, s.plate * 15 / 16, 0.01);
  EXPECT_NEAR(s.plateHigh, s.plate * 15 / 14, 0.01);
  // The same speeds as for a spline one frame longer.
  const std::vector<PlanePoint> longer = {{0, 0, 100}, {0, 0, 116}};
  // From 100 to 116 is 16 frames, so the lower bound must equal the drag model's own answer and
  // not just scale like it.
  EXPECT_FLOAT_EQ(s.releaseLow, DragSpeedAtFrame(longer, 100, ft));

  // A flight of one frame has no shorter flight: no upper bound.
  const FlightSpeeds one = FlightSpeedsOf({{0, 0, 10}, {0, 0, 11}}, ft);
  EXPECT_TRUE(one.valid);
  // One frame less would leave a flight of zero frames, so the upper bound is NaN while the lower
  // one, from two frames, stays finite. Code that uses the range has to test for that NaN even
  // when valid is true.
  EXPECT_TRUE(std::isnan(one.releaseHigh));
  EXPECT_TRUE(std::isfinite(one.releaseLow));
  // No flight time, no speeds.
  EXPECT_FALSE(FlightSpeedsOf({{0, 0, 10}, {0, 0, 10}}, ft).valid);
  // A single point spans no time either.
  EXPECT_FALSE(FlightSpeedsOf({{0, 0, 10}}, ft).valid);
}

TEST(FlightWarnings, AnEndNoFrameBoundsIsNamed) {
  struct Case {
    const char* what;
    bool releaseCut, releaseUnbounded, plateCut, plateUnbounded;
    std::vector<std::string> warnings;
    // These flags default to false and stand after the warnings, so a row names them only when it
    // needs them. They are positional: the row with false, true sets releaseUnseen, the one with
    // false, false, true sets plateFaint.
    bool plateStillFlying = false, releaseUnseen = false, plateFaint = false;
  } const cases[] = {
      {"the first node shows no ball", false, false, false, false,
       {"The ball is not to be seen at the route's first node: the release's time is a guess and the speeds' range "
        "is widened."},
       false, true},
      {"a ball of a few pixels at the plate", false, false, false, false,
       {"The ball is only a few pixels across at the route's last node: the plate's time is less sure and the "
        "speeds' range is widened."},
       false, false, true},
      {"both ends bounded", false, false, false, false, {}},
      {"the route stops short of the plate", false, false, false, true,
       {"The ball is still in flight in every frame looked at beyond the route's last node: the route stops short of "
        "the plate, so its time is a guess and the speeds' range is widened."},
       true},
      {"the clip starts in flight", true, true, false, false,
       {"The ball is already in flight in the clip's first frame: the release is not in the clip, so its time is a "
        "guess and the speeds' range is widened."}},
      {"the clip ends in flight", false, false, true, true,
       {"The ball is still in flight in the clip's last frame: the plate is not in the clip, so its time is a guess "
        "and the speeds' range is widened."}},
      {"the release's place stays covered", false, true, false, false,
       {"Something covers the ball's place in every frame looked at next to the release: its time is a guess and the "
        "speeds' range is widened."}},
  };
  for (const Case& c : cases) {
    // The clean flight gives no warning by itself, so whatever comes back stems from the timing.
    // The sentences are compared whole, which also shows that cutOff together with unbounded
    // yields one sentence, not two.
    const Flight f = CleanFlight();
    Workspace ws;
    InitializeWorkspace(ws);
    FlightTiming timing;
    timing.valid = true;
    timing.release.cutOff = c.releaseCut;
    timing.release.unbounded = c.releaseUnbounded;
    timing.plate.cutOff = c.plateCut;
    timing.plate.unbounded = c.plateUnbounded;
    timing.plate.stillFlying = c.plateStillFlying;
    timing.release.unseen = c.releaseUnseen;
    timing.plate.faint = c.plateFaint;
    FlightFacts facts;
    facts.nodes = &f.nodes;
    facts.spline = &f.spline;
    facts.pitcher = ws.m_fPitcherMark;
    facts.catcher = ws.m_fCatcherMark;
    facts.clipFrames = f.clipFrames;
    facts.releaseMetresPerSecond = f.release;
    // The facts keep only the address, so timing must live until FlightWarnings returns.
    facts.timing = &timing;
    EXPECT_EQ(FlightWarnings(facts), c.warnings) << c.what;
  }
}
