#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "trace/trace.h"
#include "runs/buttons.h"

namespace {

// Marks on one row: the pitcher-to-catcher direction is (160, 0) on a 320 x 240 video.
PositionRect Mark(float left, float bottom) { return {0.6f, bottom, left, left}; }
const PositionRect kPitcher = Mark(0.25f, 0.25f);
const PositionRect kCatcher = Mark(0.75f, 0.25f);

// Sets the IDs to the row numbers, so a kept pair must read 0 to 1.
std::vector<RelationRecord> RelatePair(CandidateRecord a, CandidateRecord b) {
  a.ID = 0;
  b.ID = 1;
  return RelateCandidates({a, b}, kPitcher, kCatcher, 320, 240);
}

struct PairCase {
  const char* name;
  float diff, dx, dy;  // B relative to A at frame 10, (100, 100)
  bool kept;
};

// Cases stand on either side of each limit: a pair is kept from 1 to 10 frames apart and up to 30
// pixels a frame, both inclusive. (18, 24) is exactly 30 long, and 24.01 just exceeds it. Motion
// across the pitch has a dot product of 0 with its direction and is kept, a negative one is not;
// standing still also gives 0 but is dropped.
TEST(Relate, KeepsOnlyPlausiblePairs) {
  const PairCase cases[] = {
      {"one frame later", 1, 5, 0, true},
      {"ten frames later", 10, 50, 0, true},
      {"eleven frames later", 11, 55, 0, false},
      {"same frame", 0, 5, 0, false},
      {"exactly 30 px per frame", 1, 18, 24, true},
      {"faster than 30 px per frame", 1, 18, 24.01f, false},
      {"30 px per frame over two frames", 2, 60, 0, true},
      {"no motion", 3, 0, 0, false},
      {"perpendicular to the pitch (c = 0)", 1, 0, 5, true},
      {"slightly back toward the pitcher", 1, -0.01f, 5, false},
      {"straight back toward the pitcher", 1, -5, 0, false},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = RelatePair({0, 10, 100, 100}, {0, 10 + c.diff, 100 + c.dx, 100 + c.dy});
    // The reverse order can never hold as well: its Diff has the other sign.
    ASSERT_EQ(rows.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(rows[0].ID_A, 0);
      EXPECT_EQ(rows[0].ID_B, 1);
      EXPECT_EQ(rows[0].Diff, c.diff);
    }
  }
}

TEST(Relate, VelocityIsTheDifferenceTimesTheReciprocalInSinglePrecision) {
  const auto rows = RelatePair({0, 10, 100, 100}, {0, 13, 105, 107});
  ASSERT_EQ(rows.size(), 1u);
  const float inverse = 1.0f / 3.0f;
  // Exact comparison is meant: the two ways of dividing differ in the last bit, and a tolerance
  // would hide that.
  EXPECT_EQ(rows[0].VelX, 5.0f * inverse);  // 1.66666675, where 5 / 3 would be 1.66666663
  EXPECT_NE(rows[0].VelX, 5.0f / 3.0f);
  EXPECT_EQ(rows[0].VelY, 7.0f * inverse);
}

TEST(Relate, OrderedPairsOfEveryRowInTableOrder) {
  // The later pair comes first in the table: it is still related, as (1, 0) only.
  const std::vector<CandidateRecord> candidates = {
      {0, 12, 110, 100}, {1, 11, 105, 100}, {2, 12, 112, 101}, {3, 13, 116, 100}};
  const auto rows = RelateCandidates(candidates, kPitcher, kCatcher, 320, 240);
  std::vector<std::pair<int, int>> pairs;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].ID, int(i));
    pairs.push_back({rows[i].ID_A, rows[i].ID_B});
  }
  // Sorted by the earlier candidate's row, then the later one's. Rows 0 and 2 share frame 12 and
  // so are not related to each other.
  const std::vector<std::pair<int, int>> expected = {{0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 3}};
  EXPECT_EQ(pairs, expected);
}

TEST(Relate, MarksOnOneSpotRelateNothing) {
  // Equal marks give no direction. Every dot product would then be 0, which alone would pass as
  // motion across the pitch, yet nothing may be related.
  const auto rows = RelateCandidates({{0, 1, 10, 10}, {1, 2, 15, 12}}, kPitcher, kPitcher, 320, 240);
  EXPECT_TRUE(rows.empty());
}

TEST(Relate, DefaultMarksPointRightAndUp) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  ws.m_nWidth = 320;
  ws.m_nHeight = 240;
  ws.tables.vtrCandidateInformation = {{0, 5, 100, 50}, {1, 6, 104, 52}, {2, 7, 100, 50}};
  // A stale row that the command must replace, not add to.
  ws.tables.vtrCandidateRelationship = {{7, 7, 7, 1, 1, 1}};
  FindButton("Relate")->command(ws);
  const auto& rows = ws.tables.vtrCandidateRelationship;
  ASSERT_EQ(rows.size(), 1u);  // 1 -> 2 goes back down and left
  EXPECT_EQ(rows[0].ID_A, 0);
  EXPECT_EQ(rows[0].ID_B, 1);
  // With no candidates the command has to empty the table, not leave the earlier relation in it.
  ws.tables.vtrCandidateInformation.clear();
  FindButton("Relate")->command(ws);
  EXPECT_TRUE(ws.tables.vtrCandidateRelationship.empty());
}

}  // namespace

// The motion scale multiplies the relation's speed limit and the route's limit on the change of
// motion: a large frame shows the same pitch in more pixels.
TEST(MotionScale, ScalesTheRelationsAndTheRoutesPixelLimits) {
  struct Case {
    const char* what;
    float scale, dx;
    bool kept;
  };
  const Case pairs[] = {
      {"45 px a frame at scale 1", 1.0f, 45, false},
      {"45 px a frame at scale 1.5 (limit 45)", 1.5f, 45, true},
      {"91 px a frame at scale 3 (limit 90)", 3.0f, 91, false},
  };
  for (const Case& c : pairs)
    EXPECT_EQ(RelateCandidates({{0, 10, 100, 100}, {1, 11, 100 + c.dx, 100}}, kPitcher, kCatcher, 320, 240, c.scale)
                  .size(),
              c.kept ? 1u : 0u)
        << c.what;
  // This relation ends at candidate 1, where each successor below starts, so only the change of
  // velocity from 40 decides. The limit is inclusive: a change of 10 passes at scale 2.
  const RelationRecord p{0, 0, 1, 1, 40, 0};
  struct Turn {
    const char* what;
    float scale, vx;
    bool continues;
  };
  const Turn turns[] = {
      {"a change of 10 at scale 1", 1.0f, 50, false},
      {"a change of 10 at scale 2 (limit 10)", 2.0f, 50, true},
      {"a change of 10.01 at scale 2", 2.0f, 50.01f, false},
  };
  for (const Turn& t : turns)
    EXPECT_EQ(Continues(p, {1, 1, 2, 1, t.vx, 0}, t.scale), t.continues) << t.what;
}

// The marks as a coach sets them on a clip filmed from behind the pitcher: the catcher's feet
// stand higher in the picture than the pitcher's, and the ball falls from the hand towards the
// glove. Its steps down the picture are the pitch; steps up it are not.
TEST(Relate, FromBehindThePitcherTheBallsStepsDownThePictureAreThePitch) {
  const PositionRect pitcher = {0.63f, 0.20f, 0.48f, 0.48f}, catcher = {0.47f, 0.40f, 0.56f, 0.56f};
  struct Case {
    const char* what;
    float dx, dy;
    bool kept;
  } const cases[] = {
      {"down and a little right, as the pitch goes", 1, -4, true},
      {"straight down", 0, -4, true},
      {"up towards the catcher's feet", 1, 4, false},
  };
  for (const Case& c : cases) {
    const std::vector<RelationRecord> r =
        RelateCandidates({{0, 10, 700, 380}, {1, 11, 700 + c.dx, 380 + c.dy}}, pitcher, catcher, 1280, 720);
    EXPECT_EQ(r.size(), c.kept ? 1u : 0u) << c.what;
  }
}
