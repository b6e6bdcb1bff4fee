/*
 * Drives the analysis and fine-tune passes over a synthetic clip held in memory and judges them by
 * the recorded events, the image slots and the tables. A step works on the frame on screen, keeps
 * it as the previous frame and moves the video on; with m_bPreviousValid false there is nothing to
 * compare with, so the step only keeps its frame. Continuous running is a toggle that starts a
 * timer, and each tick makes one step until the video cannot move on. CmdPreTask prepares the
 * tables and the starting frame, CmdPostTask takes over the fine-tuned nodes, and the pass verb
 * runs a whole pass in one call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/script.h"
#include "detect/detect.h"
#include "detect/images.h"
#include "detect/recording_frontend.h"
#include "detect/synthetic_clip.h"
#include "support/memory_media.h"
#include "video/video.h"
#include "workspace/commands.h"

namespace {

using Texts = std::vector<std::string>;

// A workspace with the first frames of the synthetic clip open and frame 1 on screen. The count
// passed in must not exceed the clip's length, because the range is cut out with plain iterators.
struct ClipFixture {
  RecordingFrontend ui;
  Workspace ws;
  SyntheticClip clip = MakeSyntheticPitch();

  explicit ClipFixture(size_t frames = 20) {
    ws.ui = &ui;
    InitializeWorkspace(ws);
    OpenMemoryVideo(ws, std::vector<ImageBuffer>(clip.frames.begin(), clip.frames.begin() + long(frames)));
    // Opening the video records events too; dropping them lets a test compare the whole list with
    // what it caused itself.
    ui.events.clear();
  }
  // Frame numbers start at 1, the vector at 0.
  const ImageBuffer& Frame(int number) const { return clip.frames[size_t(number - 1)]; }
};

TEST(StepAnalysis, TheFirstStepOfAPassOnlyKeepsTheFrame) {
  ClipFixture f;
  f.ws.m_bPreviousValid = false;
  StepAnalysis(f.ws);
  // The texts with two to five dots belong to the skipped stages, so the list jumps from one dot
  // to six. The video has moved on before the last text, which therefore names frame 2.
  EXPECT_EQ(f.ui.Events("Analyzing"), (Texts{"Analyzing Frame 1.", "Analyzing Frame 1......",
                                             "Analyzing Frame 1.......", "Analyzing Frame 2........"}));
  EXPECT_TRUE(f.ws.m_bPreviousValid);
  EXPECT_EQ(f.ws.m_nFrameNumber, 2);
  EXPECT_EQ(FindSlot(f.ws, "Previous Frame")->bytes, f.Frame(1).bytes);
  // All 76,800 pixels are still undetected, as no stage ran on the map.
  EXPECT_EQ(CountWith(*f.ws.m_pCandidateMap, 0, 0), 320 * 240);
  EXPECT_TRUE(f.ws.tables.vtrCandidateInformation.empty());
}

TEST(Steps, ShowEightProgressTextsWithTheFrameNumberOfTheMoment) {
  for (bool fineTune : {false, true}) {
    ClipFixture f;
    const std::string name = fineTune ? "Fine Tuning Frame " : "Analyzing Frame ";
    f.ws.tables.vtrSplineCoordinate = SplineFromTruth(f.clip.ball);
    f.ws.m_bPreviousValid = false;
    // This step only keeps frame 1; the next one, after the events are cleared, is the one being
    // checked.
    fineTune ? StepFineTune(f.ws) : StepAnalysis(f.ws);
    f.ui.events.clear();
    fineTune ? StepFineTune(f.ws) : StepAnalysis(f.ws);
    Texts expected;
    for (int dots = 1; dots <= 7; ++dots) expected.push_back(name + "2" + std::string(size_t(dots), '.'));
    // The eighth text comes after the move to the next frame and so carries its number.
    expected.push_back(name + "3........");
    EXPECT_EQ(f.ui.Events(name), expected);
    EXPECT_EQ(FindSlot(f.ws, "Previous Frame")->bytes, f.Frame(2).bytes);
  }
}

TEST(Steps, TheStepAtTheEndOfTheClipStillAnalysesTheLastFrame) {
  ClipFixture f(5);
  // Two frames on from frame 1 puts frame 3 on screen.
  StepFrames(f.ws, 2, 20);
  f.ws.m_bPreviousValid = false;
  StepAnalysis(f.ws);  // frame 3 is kept
  StepAnalysis(f.ws);  // frame 4: the ball's first frame
  EXPECT_FALSE(f.ws.m_bStepFailed);
  StepAnalysis(f.ws);  // frame 5; there is no frame 6
  // The failure concerns the move, which comes after the analysis; that is why frame 5 still has
  // its row below.
  EXPECT_TRUE(f.ws.m_bStepFailed);
  EXPECT_EQ(f.ws.m_nFrameNumber, 5);
  ASSERT_EQ(f.ws.tables.vtrCandidateInformation.size(), 2u);
  EXPECT_EQ(f.ws.tables.vtrCandidateInformation[1].Frame, 5.0f);
}

struct ContinuousCase {
  bool fineTune;
  int timer;
  std::string completed;
};
// Each pass has its own timer and closing text, so the tests can tell from the events which one
// ran.
const ContinuousCase kContinuous[] = {{false, 104, "Analyzing Completed"}, {true, 105, "Fine Tuning Completed"}};

TEST(AnalyzeContinuously, AClipThatEndsAtTheFirstStepEndsThePassAfterOneTick) {
  for (const ContinuousCase& c : kContinuous) {
    ClipFixture f(1);
    f.ws.m_bFineTune = c.fineTune;
    // Set so that the check below proves the toggle clears it; a new pass must not compare with a
    // frame left over from earlier.
    f.ws.m_bPreviousValid = true;
    CmdToggleAnalyzeContinuously(f.ws);
    const std::string timer = std::to_string(c.timer);
    EXPECT_EQ(f.ui.events, (Texts{"stop 101", "start " + timer + " every 10 ms"}));
    EXPECT_TRUE(f.ws.m_bAnalyzeContinuously);
    EXPECT_FALSE(f.ws.m_bPreviousValid);
    EXPECT_EQ(c.fineTune ? f.ws.m_nFineTuneTimer : f.ws.m_nAnalyzeTimer, c.timer);

    f.ui.events.clear();
    f.ws.m_bFineTune = !c.fineTune;  // the running timer keeps its pass
    EXPECT_TRUE(AnalyzeTimerTick(f.ws, c.timer));
    const std::string frame = c.fineTune ? "Fine Tuning Frame 1" : "Analyzing Frame 1";
    // The failed move still shows the picture and reports frame 1, so the eighth text repeats the
    // number. The timer is stopped before completion is announced.
    EXPECT_EQ(f.ui.events, (Texts{frame + ".", frame + "......", frame + ".......", "show", "Playing Frame 1",
                                  frame + "........", "stop " + timer, c.completed}));
    EXPECT_FALSE(f.ws.m_bAnalyzeContinuously);
    EXPECT_EQ(f.ws.m_nAnalyzeTimer + f.ws.m_nFineTuneTimer, 0);
  }
}

TEST(AnalyzeContinuously, RunsOneStepPerTickUntilTheClipEnds) {
  ClipFixture f(6);
  CmdToggleAnalyzeContinuously(f.ws);
  // A handled tick adds 1. The limit of 100 ends the loop if the pass never does.
  int ticks = 0;
  while (f.ws.m_bAnalyzeContinuously && ticks < 100) ticks += AnalyzeTimerTick(f.ws, kAnalyzeTimer);
  // Frame 1 is kept and frames 2 to 6 are analysed; the sixth tick finds no frame 7 and ends the
  // pass. Frames 4, 5 and 6 hold the ball, hence three rows.
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(f.ui.status[0], "Analyzing Completed");
  // The ball flies from frame 4 on.
  ASSERT_EQ(f.ws.tables.vtrCandidateInformation.size(), 3u);
  EXPECT_EQ(f.ws.tables.vtrCandidateInformation[0].Frame, 4.0f);
}

TEST(AnalyzeContinuously, ClearingTheBoxStopsBothTimersAndOtherTimersAreNotItsOwn) {
  ClipFixture f;
  CmdToggleAnalyzeContinuously(f.ws);
  f.ui.events.clear();
  CmdToggleAnalyzeContinuously(f.ws);
  // Both timers are stopped whichever was running, because m_bFineTune may have changed since the
  // start.
  EXPECT_EQ(f.ui.events, (Texts{"stop 104", "stop 105"}));
  EXPECT_EQ(f.ws.m_nAnalyzeTimer, 0);
  f.ui.events.clear();
  // A timer the pass does not own is reported as not handled and makes no step, so the frame
  // number stays at 1.
  EXPECT_FALSE(AnalyzeTimerTick(f.ws, kPlayTimer));
  EXPECT_FALSE(AnalyzeTimerTick(f.ws, 1234));
  EXPECT_TRUE(f.ui.events.empty());
  EXPECT_EQ(f.ws.m_nFrameNumber, 1);
}

// Without a video there is no pass to run: the box says a video must be opened first, no timer
// starts and nothing claims to have completed.
TEST(AnalyzeContinuously, WithoutAVideoSaysSoAndStartsNoPass) {
  RecordingFrontend ui;
  Workspace ws;
  ws.ui = &ui;
  InitializeWorkspace(ws);
  ui.events.clear();
  CmdToggleAnalyzeContinuously(ws);
  EXPECT_FALSE(ws.m_bAnalyzeContinuously);
  EXPECT_EQ(ws.m_nAnalyzeTimer + ws.m_nFineTuneTimer, 0);
  EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"Please Select a File First!"});
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  for (const std::string& event : ui.events) EXPECT_EQ(event.rfind("start ", 0), std::string::npos) << event;
  EXPECT_NE(ui.status[0], "Analyzing Completed");
}

// The start is the whole part of the spline's first frame less one, but at least 1: 5.7 gives 4,
// and 1.0 stays at 1. The pass begins one frame early because its first step only keeps the frame,
// so frame 5 is the first to be searched. A first frame of 30 lies beyond the 20 frames, and the
// move fails.
TEST(PreTask, TheFineTunePassStartsJustBeforeTheSplinesFirstFrame) {
  struct Case {
    float firstFrame;
    int frameNumber;
    bool stepFailed;
  } cases[] = {{1.0f, 1, false}, {2.0f, 1, false}, {2.99f, 1, false}, {5.0f, 4, false}, {5.7f, 4, false},
               {30.0f, 1, true}};
  for (const Case& c : cases) {
    ClipFixture f;
    // Starting from frame 10 makes most cases go backwards, so the video has to be repositioned
    // and not just stepped on.
    StepFrames(f.ws, 9, 20);
    f.ws.m_bFineTune = true;
    f.ws.tables.vtrFineTuneNode = {{0, 1, 1, 1}};
    f.ws.tables.vtrCandidateInformation = {{0, 1, 1, 1}};
    f.ws.tables.vtrSplineCoordinate = {{100, 100, c.firstFrame}, {110, 105, c.firstFrame + 0.05f}};
    CmdPreTask(f.ws);
    EXPECT_EQ(f.ws.m_nFrameNumber, c.frameNumber) << c.firstFrame;
    EXPECT_EQ(f.ws.m_bStepFailed, c.stepFailed) << c.firstFrame;
    EXPECT_TRUE(f.ws.tables.vtrFineTuneNode.empty());
    // The candidates stay: they are replaced only once the fine-tune pass is over.
    EXPECT_EQ(f.ws.tables.vtrCandidateInformation.size(), 1u);
    if (!c.stepFailed) {
      // A capture proves that the video itself stands at that frame, not merely the counter.
      CmdGetImage(f.ws);
      EXPECT_EQ(f.ws.m_pCurrentFrame->bytes, f.Frame(c.frameNumber).bytes) << c.firstFrame;
    }
  }
}

TEST(PreTask, WithoutASplineTheFineTunePassReportsAndLeavesTheVideo) {
  ClipFixture f;
  StepFrames(f.ws, 9, 20);
  f.ws.m_bFineTune = true;
  f.ws.tables.vtrFineTuneNode = {{0, 1, 1, 1}};
  CmdPreTask(f.ws);
  EXPECT_EQ(f.ui.BoxTexts(), Texts{"Error in spline vector!"});
  // The old nodes are emptied even though the pass cannot start.
  EXPECT_TRUE(f.ws.tables.vtrFineTuneNode.empty());
  EXPECT_EQ(f.ws.m_nFrameNumber, 10);
}

TEST(PreTask, TheAnalysisPassEmptiesTheCandidatesOnly) {
  ClipFixture f;
  StepFrames(f.ws, 9, 20);
  f.ws.tables.vtrCandidateInformation = {{0, 1, 1, 1}};
  f.ws.tables.vtrFineTuneNode = {{0, 1, 1, 1}};
  CmdPreTask(f.ws);
  EXPECT_TRUE(f.ws.tables.vtrCandidateInformation.empty());
  EXPECT_EQ(f.ws.tables.vtrFineTuneNode.size(), 1u);
  // The analysis pass begins at the frame on screen, so the video is not moved.
  EXPECT_EQ(f.ws.m_nFrameNumber, 10);
}

TEST(PostTask, TheFineTunedNodesReplaceTheCandidatesOnlyAfterTheFineTunePass) {
  for (bool fineTune : {false, true}) {
    ClipFixture f;
    f.ws.m_bFineTune = fineTune;
    f.ws.tables.vtrCandidateInformation = {{0, 2, 3, 4}, {1, 2, 5, 6}, {2, 3, 7, 8}};
    // An ID other than 0 shows that the row is taken over as it is and not numbered afresh.
    f.ws.tables.vtrFineTuneNode = {{5, 4, 9.5f, 10.0f}};
    CmdPostTask(f.ws);
    const auto& ci = f.ws.tables.vtrCandidateInformation;
    ASSERT_EQ(ci.size(), fineTune ? 1u : 3u);
    if (fineTune) {
      EXPECT_EQ(ci[0].ID, 5);
      EXPECT_EQ(ci[0].Frame, 4.0f);
      EXPECT_EQ(ci[0].X, 9.5f);
      EXPECT_EQ(ci[0].Y, 10.0f);
    }
  }
}

TEST(GetImage, MarksTheNodeWindowsOfThisFrameOnlyWhileAmending) {
  struct Case {
    const char* what;
    bool amend, manual, marked;
  } cases[] = {{"normal", false, false, false}, {"amend", true, false, true}, {"manual", false, true, true}};
  for (const Case& c : cases) {
    ClipFixture f;
    f.ws.m_bAmendMode = c.amend;
    f.ws.m_bManualMode = c.manual;
    // The second node belongs to frame 2 and must not be drawn on frame 1. The third is so near
    // the corner that its window reaches past the image.
    f.ws.tables.vtrNodeInformation = {{0, 1.0f, 160.0f, 120.0f}, {1, 2.0f, 60.0f, 60.0f}, {2, 1.0f, 5.0f, 5.0f}};
    CmdGetImage(f.ws);
    // The expected picture is drawn with the same marker routine, so this checks which nodes are
    // marked, not how a marker looks.
    ImageBuffer expected = f.Frame(1);
    if (c.marked) {
      DrawWindowMarker(14, 21, expected, expected, 160.0f, 120.0f, 2);
      DrawWindowMarker(14, 21, expected, expected, 5.0f, 5.0f, 2);
    }
    EXPECT_EQ(f.ws.m_pCurrentFrame->bytes, expected.bytes) << c.what;

    // A capture that fails leaves the frame as it is, not marked a second time.
    f.ws.m_pMedia->Rewind();
    CmdGetImage(f.ws);
    EXPECT_EQ(f.ws.m_pCurrentFrame->bytes, expected.bytes) << c.what;
  }
}

// "Backup Image" leaves its copy to the next capture, which hands over the replaced bytes;
// whoever reaches either slot before that sees the copy made.
TEST(GetImage, AfterABackupTheReplacedFrameBecomesThePreviousFrame) {
  ClipFixture f;
  CmdGetImage(f.ws);
  CmdBackupImage(f.ws);
  StepFrames(f.ws, 1, 20);
  CmdGetImage(f.ws);
  EXPECT_EQ(FindSlot(f.ws, "Current Frame")->bytes, f.Frame(2).bytes);
  EXPECT_EQ(FindSlot(f.ws, "Previous Frame")->bytes, f.Frame(1).bytes);

  // Changed after the backup: the previous frame keeps what the backup saw.
  CmdBackupImage(f.ws);
  ImageBuffer* current = FindSlot(f.ws, "Current Frame");
  // Changes one byte after the backup. The previous frame must still hold the old value, so a
  // postponed copy has to be completed before the slot is handed out for writing.
  current->bytes[0] ^= 0xFF;
  const std::vector<uint8_t> changed = current->bytes;
  EXPECT_EQ(FindSlot(f.ws, "Previous Frame")->bytes, f.Frame(2).bytes);

  // A capture that fails after a backup leaves the frame, and the backup holds it too.
  CmdBackupImage(f.ws);
  f.ws.m_pMedia->Rewind();
  CmdGetImage(f.ws);
  EXPECT_EQ(FindSlot(f.ws, "Current Frame")->bytes, changed);
  EXPECT_EQ(FindSlot(f.ws, "Previous Frame")->bytes, changed);
}

// A script that is wrong in itself exits with 2, a sound one whose command cannot be carried out
// with 1. The cases share a workspace, since none of them opens a video.
TEST(PassVerb, TakesAnalysisOrFineTuneAndNeedsAVideo) {
  RecordingFrontend ui;
  Workspace ws;
  ws.ui = &ui;
  InitializeWorkspace(ws);
  struct Case {
    const char* script;
    int exit;
    const char* message;
  } cases[] = {
      {"pass sideways\n", 2, "zelvaro: line 1: pass takes analysis or fine-tune, not sideways\n"},
      {"pass\n", 2, "zelvaro: line 1: pass takes 1 argument\n"},
      {"pass analysis\n", 1, "zelvaro: line 1: pass failed: no video is open\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunScriptText(ws, c.script, out, err), c.exit) << c.script;
    EXPECT_EQ(err.str(), c.message);
  }
}

TEST(PassVerb, MakesAWholePassFromTheFrameOnScreen) {
  ClipFixture f;
  // A leftover row that the pass must drop; otherwise the count at the end would be one too high.
  f.ws.tables.vtrCandidateInformation = {{0, 1, 1, 1}};
  f.ws.m_bFineTune = true;
  std::ostringstream out, err;
  ASSERT_EQ(RunScriptText(f.ws, "pass analysis\n", out, err), 0) << err.str();
  // The verb's argument overrides the mode set before.
  EXPECT_FALSE(f.ws.m_bFineTune);
  EXPECT_TRUE(f.ws.m_bStepFailed);
  EXPECT_EQ(f.ws.m_nFrameNumber, 20);
  // Frame 1 is only kept; frames 2 to 20 are analysed.
  auto shown = [&](const std::string& text) { return std::count(f.ui.events.begin(), f.ui.events.end(), text); };
  EXPECT_EQ(shown("Analyzing Frame 1."), 1);
  EXPECT_EQ(shown("Analyzing Frame 1.."), 0);
  EXPECT_EQ(shown("Analyzing Frame 20....."), 1);
  // There is no frame 21, so the closing text still names 20.
  EXPECT_EQ(f.ui.events.back(), "Analyzing Frame 20........");
  // One row for each frame in which the ball appears, and none for the others.
  EXPECT_EQ(f.ws.tables.vtrCandidateInformation.size(), f.clip.ball.size());
}

}  // namespace

namespace {

TEST(DetectButtons, AScriptPressesTheStagesOfAStepByTheirLabels) {
  ClipFixture f;
  // The previous frame has to be captured and backed up before the video moves on to frame 4, or
  // Compare would have nothing earlier to set against it.
  StepFrames(f.ws, 2, 20);
  CmdGetImage(f.ws);
  CmdBackupImage(f.ws);  // frame 3 is the previous frame
  StepFrames(f.ws, 1, 20);
  std::ostringstream out, err;
  const char* script =
      "press \"Get Image\"\n"
      "press \"Find White\"\n"
      "press Filter\n"
      "press \"Find Cand.\"\n"
      "press Compare\n"
      "press Select\n"  // after Compare no window is left unjudged
      "press \"Analyze Continuously\"\n";
  f.ws.tables.vtrSplineCoordinate = SplineFromTruth(f.clip.ball);
  ASSERT_EQ(RunScriptText(f.ws, script, out, err), 0) << err.str();
  // Starting the continuous run does not empty the candidates, and no tick has run yet, so the one
  // row comes from Compare.
  ASSERT_EQ(f.ws.tables.vtrCandidateInformation.size(), 1u);
  EXPECT_EQ(f.ws.tables.vtrCandidateInformation[0].Frame, 4.0f);
  // Compare has already accepted or rejected each window, so Select finds none to choose and adds
  // no node.
  EXPECT_TRUE(f.ws.tables.vtrFineTuneNode.empty());
  EXPECT_TRUE(f.ws.m_bAnalyzeContinuously);
  EXPECT_EQ(f.ws.m_nAnalyzeTimer, kAnalyzeTimer);
}

}  // namespace
