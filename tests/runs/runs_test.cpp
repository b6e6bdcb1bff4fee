// The automatic and the manual run, driven through the headless front end.
#include <gtest/gtest.h>

#include <cmath>

#include "detect/amend.h"
#include "runs/runs.h"
#include "support/fixtures.h"
#include "support/memory_media.h"

namespace {

// A 320 x 240 clip: a white disc of radius 5 flying up and to the right over a dark green field
// from frame 6 to frame 15, 12 pixels a frame, well inside the search region from the start.
std::vector<ImageBuffer> FlightClip(int frames = 30) { return FlightFrames(frames); }

bool Shown(const HeadlessFrontend& ui, const std::string& text) {
  for (const auto& b : ui.boxes)
    if (b.text == text) return true;
  return false;
}

}  // namespace

TEST(AutomaticRun, WithoutAVideoItWarnsAndStillResetsPrimaryAndFineTune) {
  TestWorkspace t;
  t.ws.m_strPrimary = "Spline";
  t.ws.m_bFineTune = true;
  AutomaticRun(t.ws);
  EXPECT_EQ(t.ui.BoxTexts(), std::vector<std::string>{"Please Select a File First!"});
  EXPECT_EQ(t.ui.boxes[0].icon, BoxIcon::Warning);
  EXPECT_EQ(t.ws.m_strPrimary, "Candidate Map");
  EXPECT_FALSE(t.ws.m_bFineTune);
}

TEST(AutomaticRun, CancelAtTheConfigurationQuestionAborts) {
  TestWorkspace t;
  OpenMemoryVideo(t.ws, FlightClip());
  t.ui.answers = {BoxAnswer::Cancel};
  AutomaticRun(t.ws);
  EXPECT_EQ(t.ui.BoxTexts(),
            (std::vector<std::string>{"Do You Want to Configure the Analysis?", "Action Aborted by User!"}));
  EXPECT_EQ(t.ui.boxes[0].buttons, BoxButtons::YesNoCancel);
  EXPECT_EQ(t.ui.ticks, 0) << "no pass ran";
  EXPECT_EQ(t.ui.configureRuns, 0);
}

TEST(AutomaticRun, EscInTheFineTunePassEndsTheWholeCommand) {
  TestWorkspace t;
  OpenMemoryVideo(t.ws, FlightClip());
  t.ui.answers = {BoxAnswer::Yes};
  t.ui.escAtTick = 33;  // the analysis pass takes 30 steps
  AutomaticRun(t.ws);
  EXPECT_EQ(t.ui.configureRuns, 1);
  EXPECT_EQ(t.ui.BoxTexts().back(), "Action Aborted by User!");
  EXPECT_TRUE(t.ws.m_bFineTune) << "Fine Tune stays ticked";
  EXPECT_EQ(t.ws.m_strPrimary, "Candidate Map");
  EXPECT_FALSE(Shown(t.ui, "Do you want to amend the result?"));
  EXPECT_EQ(t.ui.viewerRuns, 0);
  // The pass is over: the hint no longer invites an Esc, which would now close the window.
  EXPECT_EQ(t.ui.status[1], "");
}

TEST(AutomaticRun, ReconstructsTheFlightThenAmendsAndFinishes) {
  TestWorkspace t;
  OpenMemoryVideo(t.ws, FlightClip());
  t.ui.answers = {BoxAnswer::No, BoxAnswer::Yes};
  AutomaticRun(t.ws);
  const Workspace& ws = t.ws;
  EXPECT_EQ(t.ui.ticks, 30 + 28) << "the analysis pass over every frame, the fine tune from frame 3";
  ASSERT_EQ(ws.tables.vtrNodeInformation.size(), 10u) << TableText(ws.tables, "Fine Tune Node");
  EXPECT_FALSE(ws.tables.vtr3DCoordinate.empty());
  EXPECT_TRUE(ws.m_bResultDrawn);
  EXPECT_EQ(ws.m_strPrimary, "Result Picture") << "the rewind comes before the amend mode";
  EXPECT_TRUE(ws.m_bAmendMode);
  EXPECT_EQ(ws.m_strAutomaticCaption, "&Finished");
  EXPECT_EQ(ws.m_nFrameNumber, 1);
  EXPECT_EQ(t.ui.status[0], "Press the 'Step' button and right click on the image to amend...");
  EXPECT_EQ(t.ui.status[1], "");
  EXPECT_EQ(ws.tables.vtrCandidateInformation.size(), ws.tables.vtrNodeInformation.size());
  EXPECT_EQ(t.ui.viewerRuns, 0);

  // Amend: delete the first node, then finish.
  t.ws.m_nFrameNumber = int(ws.tables.vtrNodeInformation.front().Frame);
  MenuCommand(t.ws, kMenuDeleteCandidate);
  const size_t nodes = ws.tables.vtrNodeInformation.size();
  AutomaticRun(t.ws);
  EXPECT_FALSE(ws.m_bAmendMode);
  EXPECT_EQ(ws.m_strAutomaticCaption, "&Automatic");
  EXPECT_EQ(t.ui.status[0], "Completed");
  EXPECT_EQ(t.ui.viewerRuns, 1);
  EXPECT_EQ(ws.tables.vtrNodeInformation.size(), nodes);
}

TEST(AutomaticRun, NoToTheAmendQuestionCompletesWithTheViewer) {
  TestWorkspace t;
  OpenMemoryVideo(t.ws, FlightClip());
  AutomaticRun(t.ws);  // the headless front end answers No to both questions
  EXPECT_EQ(t.ui.status[0], "Completed");
  EXPECT_EQ(t.ui.viewerRuns, 1);
  EXPECT_FALSE(t.ws.m_bFineTune);
  EXPECT_EQ(t.ws.m_strPrimary, "Result Picture");
}

TEST(ManualRun, HandAddedNodesOutOfOrderMakeTheFlight) {
  TestWorkspace t;
  OpenMemoryVideo(t.ws, FlightClip());
  ManualRun(t.ws);  // the dialog is cancelled, and the clip in memory has no name
  EXPECT_EQ(t.ui.BoxTexts(), std::vector<std::string>{"Please Select a File First!"});
  EXPECT_TRUE(t.ws.m_bManualMode) << "set all the same";
  EXPECT_EQ(t.ws.m_strManualCaption, "&Manual");

  t.ws.m_bManualMode = false;
  t.ws.m_szVideoFile = "clip.avi";  // the open clip's name: a cancelled dialog keeps it
  t.ui.answers = {BoxAnswer::No};
  ManualRun(t.ws);
  EXPECT_EQ(t.ws.m_strManualCaption, "&Finish");
  EXPECT_EQ(t.ui.status[0], "Press the 'Step' button and click on the baseball in the image...");

  OpenMemoryVideo(t.ws, FlightClip());
  t.ws.m_bManualMode = true;
  for (int f : {12, 7, 9, 15, 8}) {
    t.ws.m_nFrameNumber = f;
    RightButtonMenu(t.ws, kAreaPicture, {115 + 12 * (f - 6), 85 + 6 * (f - 6)});
    MenuCommand(t.ws, kMenuAddCandidate);
  }
  std::vector<float> frames;
  for (auto& r : t.ws.tables.vtrNodeInformation) frames.push_back(r.Frame);
  EXPECT_EQ(frames, (std::vector<float>{7, 8, 9, 12, 15}));
  ManualRun(t.ws);
  EXPECT_FALSE(t.ws.m_bManualMode);
  EXPECT_TRUE(t.ws.m_bFineTune);
  EXPECT_EQ(t.ws.m_strPrimary, "Result Picture");
  EXPECT_EQ(t.ws.m_strManualCaption, "&Manual");
  EXPECT_EQ(t.ui.status[0], "Completed");
  EXPECT_FALSE(t.ws.tables.vtr3DCoordinate.empty());
  EXPECT_EQ(t.ui.viewerRuns, 1);
}

TEST(AutomaticRun, ADroppedFileWhileAmendingFinishesAndWaitsForTheNextBrowse) {
  TestWorkspace t;
  OpenMemoryVideo(t.ws, FlightClip());
  t.ui.answers = {BoxAnswer::No, BoxAnswer::Yes};
  AutomaticRun(t.ws);
  ASSERT_EQ(t.ws.m_strAutomaticCaption, "&Finished");
  DropFile(t.ws, "/no/such/next.avi");
  EXPECT_FALSE(t.ws.m_bAmendMode);
  EXPECT_EQ(t.ws.m_strAutomaticCaption, "&Automatic");
  EXPECT_EQ(t.ui.status[0], "Completed");
  EXPECT_TRUE(t.ws.m_bVideoOpen) << "the drop did not open anything yet";
  EXPECT_TRUE(t.ws.m_bFileDropped);
  EXPECT_EQ(t.ws.m_szVideoFile, "/no/such/next.avi");
}

// The run hands its caller what it came to, with the tables' figures, instead of the caller
// guessing from the tables; a result starts as "not run".
TEST(AutomaticRun, HandsItsCallerTheOutcome) {
  EXPECT_EQ(RunResult{}.outcome, RunOutcome::NotRun);
  EXPECT_STREQ(OutcomeText(RunResult{}.outcome), "not run");
  struct Case {
    const char* name;
    void (*setUp)(TestWorkspace&);
    RunOutcome outcome;
    const char* error;
    int nodes;
  };
  const Case cases[] = {
      {"no video", [](TestWorkspace&) {}, RunOutcome::CouldNotOpen, "no video was chosen", 0},
      {"a missing file",
       [](TestWorkspace& t) {
         t.ws.m_szVideoFile = "/no/such/clip.avi";
         t.ws.m_bFileDropped = true;
       },
       RunOutcome::CouldNotOpen, "No such file or directory", 0},
      {"cancelled", [](TestWorkspace& t) { OpenMemoryVideo(t.ws, FlightClip()), t.ui.answers = {BoxAnswer::Cancel}; },
       RunOutcome::Aborted, "", 0},
      {"Esc", [](TestWorkspace& t) { OpenMemoryVideo(t.ws, FlightClip()), t.ui.escAtTick = 5; }, RunOutcome::Aborted,
       "", 0},
      {"a flight", [](TestWorkspace& t) { OpenMemoryVideo(t.ws, FlightClip()); }, RunOutcome::Reconstructed, "", 10},
      {"no ball",
       [](TestWorkspace& t) {
         std::vector<ImageBuffer> still = FlightClip();
         for (ImageBuffer& f : still) f = still.front();
         OpenMemoryVideo(t.ws, std::move(still));
       },
       RunOutcome::NoRoute, "", 0},
  };
  for (const Case& c : cases) {
    TestWorkspace t;
    c.setUp(t);
    const RunResult r = AutomaticRun(t.ws);
    EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << OutcomeText(r.outcome);
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.nodes, c.nodes) << c.name;
  }
  TestWorkspace t;
  OpenMemoryVideo(t.ws, FlightClip());
  const RunResult r = AutomaticRun(t.ws);
  EXPECT_EQ(r.frames, 30);
  EXPECT_EQ(r.firstFrame, 6);
  EXPECT_EQ(r.lastFrame, 15);
  EXPECT_EQ(r.flightMs, t.ws.tables.vtr3DCoordinate.back().mSec);
  EXPECT_GT(r.flightMs, 0);
  EXPECT_FALSE(r.amending);
}

// Progress reaches the front end as numbers: the pass, the frame the step works on, and of
// how many (unknown in the analysis pass of a clip that does not say, the analysis pass's
// count in the fine-tune pass).
TEST(AutomaticRun, ReportsProgressAsNumbers) {
  TestWorkspace t;
  OpenMemoryVideo(t.ws, FlightClip());
  std::vector<PassProgress> seen;
  t.ui.onProgress = [&](const PassProgress& p) { seen.push_back(p); };
  AutomaticRun(t.ws);
  ASSERT_EQ(seen.size(), size_t(t.ui.ticks));
  for (int f = 1; f <= 30; ++f) {
    EXPECT_EQ(seen[size_t(f - 1)].pass, 1);
    EXPECT_EQ(seen[size_t(f - 1)].frame, f);
    EXPECT_EQ(seen[size_t(f - 1)].frames, 0);
  }
  EXPECT_EQ(seen[30].frame, 3) << "the fine tune starts before the spline's first frame";
  for (size_t i = 30; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].pass, 2);
    if (i > 30) EXPECT_EQ(seen[i].frame, seen[i - 1].frame + 1) << i;
    EXPECT_EQ(seen[i].frames, 30);
  }
  EXPECT_EQ(seen.back().frame, 30);
}

// A run whose tracing finds no route is a failure: it says so, asks nothing about amending an
// empty result and opens no viewer; "Completed" is never shown.
TEST(AutomaticRun, NoRouteEndsWithItsOwnStatusAndNoAmendQuestion) {
  TestWorkspace t;
  std::vector<ImageBuffer> still = FlightClip();
  for (ImageBuffer& f : still) f = still.front();
  OpenMemoryVideo(t.ws, std::move(still));
  t.ui.logStatus = true;
  const RunResult r = AutomaticRun(t.ws);
  EXPECT_EQ(r.outcome, RunOutcome::NoRoute);
  EXPECT_EQ(t.ui.status[0], "No route found");
  EXPECT_FALSE(Shown(t.ui, "Do you want to amend the result?"));
  for (const std::string& s : t.ui.statusLog) EXPECT_NE(s, "Completed");
  EXPECT_EQ(t.ui.viewerRuns, 0);
  EXPECT_EQ(t.ws.m_strAutomaticCaption, "&Automatic");
}

// Finishing an amendment draws the result picture of the amended nodes, as the end of a manual
// run does.
TEST(AutomaticRun, FinishedRedrawsTheResultPicture) {
  TestWorkspace t;
  OpenMemoryVideo(t.ws, FlightClip());
  t.ui.answers = {BoxAnswer::No, BoxAnswer::Yes};
  AutomaticRun(t.ws);
  ASSERT_EQ(t.ws.m_strAutomaticCaption, "&Finished");
  t.ws.m_strPrimary = "Current Frame";  // as stepping through the clip to amend leaves it
  ClearImage(*t.ws.m_pResultPicture);
  const RunResult r = AutomaticRun(t.ws);
  EXPECT_EQ(t.ws.m_strPrimary, "Result Picture");
  EXPECT_NE(t.ws.m_pResultPicture->bytes, std::vector<uint8_t>(t.ws.m_pResultPicture->bytes.size(), 0));
  EXPECT_EQ(r.outcome, RunOutcome::Reconstructed);
  EXPECT_EQ(t.ui.status[0], "Completed");
}
