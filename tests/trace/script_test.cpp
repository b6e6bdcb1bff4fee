/*
 * Runs the stages from imported candidates to the result picture through the script interpreter,
 * with no stage called directly. The candidate table is written to a temporary file in the
 * program's own text format, so the importer is exercised too. Each press reads what earlier ones
 * left in the workspace tables, so the order of the script lines matters.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/script.h"
#include "support/fixtures.h"
#include "support/memory_media.h"
#include "trace/trace.h"

namespace {

// The whole trace from an imported candidate table, pressed button by button as a script would:
// a ball flying right and up through frames 5 to 12, and a white spot that never moves.
TEST(TraceScript, PressesEveryStage) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  OpenMemoryVideo(ws, NumberedFrames(30, 320, 240));
  TrackingTables input;
  for (int f = 5; f <= 12; ++f) {
    input.vtrCandidateInformation.push_back({int(input.vtrCandidateInformation.size()), float(f),
                                             float(60 + 10 * f), float(40 + 4 * f)});
    // The spot repeats one position, so its own relations have no velocity and cannot chain.
    input.vtrCandidateInformation.push_back({int(input.vtrCandidateInformation.size()), float(f), 300, 200});
  }
  TempDir dir;
  WriteFile(dir.File("candidates.txt"), TableFileText(input, "Candidate Information"));
  const std::string script = "import \"Candidate Information\" \"" + dir.File("candidates.txt") +
                             "\"\n"
                             "press Relate\n"
                             "press \"Get Route\"\n"
                             "press \"Make Spline\"\n"
                             "press \"Get 3D\"\n"
                             "press \"Result Picture\"\n";
  std::ostringstream out, err;
  ASSERT_EQ(RunScriptText(ws, script, out, err), 0) << err.str();
  const TrackingTables& tables = ws.tables;
  // Eight ball positions give seven relations, and with an extrapolated node two frames beyond
  // either end, ten nodes over frames 3 to 14.
  EXPECT_EQ(tables.vtrBallTrajectory.size(), 7u);
  ASSERT_EQ(tables.vtrNodeInformation.size(), 10u);
  EXPECT_EQ(tables.vtrNodeInformation.front().Frame, 3);
  EXPECT_EQ(tables.vtrNodeInformation.back().Frame, 14);
  // Eleven frames sampled every 0.05 frame come to about 220 rows.
  EXPECT_GT(tables.vtrSplineCoordinate.size(), 100u);
  EXPECT_EQ(tables.vtr3DCoordinate.size(), tables.vtrSplineCoordinate.size());
  EXPECT_EQ(ws.m_strPrimary, "Result Picture");
  EXPECT_EQ(ws.m_nFrameNumber, 15);
}

}  // namespace
