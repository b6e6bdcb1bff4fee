// Both passes over a clip made in memory, driven through the script verb as a user would.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/script.h"
#include "detect/detect.h"
#include "detect/synthetic_clip.h"
#include "support/fixtures.h"
#include "support/memory_media.h"

namespace {

// Every row of the table is the ball of its frame, and every frame in which the ball flies has
// exactly one row: the N x Ww window centred on the row's position holds the ball's centre.
void ExpectTheBallInEveryFrame(const std::vector<CandidateRecord>& rows, const std::vector<BallTruth>& ball,
                               const Workspace& ws) {
  const float halfWidth = WindowWidth(ws.m_nSearchWindowSize, ws.m_fWidthHeightRatio) / 2.0f;
  const float halfHeight = ws.m_nSearchWindowSize / 2.0f;
  ASSERT_EQ(rows.size(), ball.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].ID, int(i));
    EXPECT_EQ(rows[i].Frame, float(ball[i].frame));
    EXPECT_LE(std::fabs(rows[i].X - ball[i].x), halfWidth) << "frame " << ball[i].frame;
    EXPECT_LE(std::fabs(rows[i].Y - ball[i].y), halfHeight) << "frame " << ball[i].frame;
  }
}

TEST(EndToEnd, BothPassesFindTheFlyingBallAndNothingElse) {
  TestWorkspace t;
  const SyntheticClip clip = MakeSyntheticPitch();
  OpenMemoryVideo(t.ws, clip.frames);
  std::ostringstream out, err;

  ASSERT_EQ(RunScriptText(t.ws, "pass analysis\n", out, err), 0) << err.str();
  // The static white patch is a candidate window in every frame, but it never moves.
  ExpectTheBallInEveryFrame(t.ws.tables.vtrCandidateInformation, clip.ball, t.ws);
  int rejected = 0;
  for (size_t i = 1; i < t.ws.m_pCandidateMap->bytes.size(); i += 3) rejected += t.ws.m_pCandidateMap->bytes[i] == 254;
  EXPECT_EQ(rejected, 14 * 21);

  t.ws.tables.vtrCandidateInformation.clear();
  t.ws.tables.vtrSplineCoordinate = SplineFromTruth(clip.ball);
  ASSERT_EQ(t.ws.tables.vtrSplineCoordinate.size(), 201u);
  ASSERT_EQ(RunScriptText(t.ws, "pass fine-tune\n", out, err), 0) << err.str();
  EXPECT_TRUE(t.ws.m_bFineTune);
  ExpectTheBallInEveryFrame(t.ws.tables.vtrFineTuneNode, clip.ball, t.ws);
  ExpectTheBallInEveryFrame(t.ws.tables.vtrCandidateInformation, clip.ball, t.ws);
  EXPECT_TRUE(t.ui.BoxTexts().empty());
}

}  // namespace
