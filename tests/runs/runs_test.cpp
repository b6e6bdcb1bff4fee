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
std::vector<ImageBuffer> FlightClip(int frames = 30) {
  std::vector<ImageBuffer> clip;
  for (int f = 1; f <= frames; ++f) {
    ImageBuffer image(320, 240);
    for (size_t i = 0; i < image.bytes.size(); i += 3) {
      image.bytes[i] = 30, image.bytes[i + 1] = 90, image.bytes[i + 2] = 40;
    }
    if (f >= 6 && f <= 15) {
      const double cx = 115 + 12.0 * (f - 6), cy = 85 + 6.0 * (f - 6);
      for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 5.5 * 5.5) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = p[1] = p[2] = 250;
          }
    }
    clip.push_back(std::move(image));
  }
  return clip;
}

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
  EXPECT_EQ(t.ui.status[1], "Press <ESC> to Abort...");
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
  ManualRun(t.ws);  // the dialog is cancelled, which empties the file name
  EXPECT_EQ(t.ui.BoxTexts(), std::vector<std::string>{"Please Select a File First!"});
  EXPECT_TRUE(t.ws.m_bManualMode) << "set all the same";
  EXPECT_EQ(t.ws.m_strManualCaption, "&Manual");

  t.ws.m_bManualMode = false;
  t.ws.m_szVideoFile = "clip.avi";
  t.ws.m_bFileDropped = true;  // Browse takes it as chosen; the file does not exist, so nothing opens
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
