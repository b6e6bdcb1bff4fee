// Opening every kind of clip the tests can write, stepping through it and rewinding it.
#include <gtest/gtest.h>

#include "clips.h"
#include "video/video.h"
#include "video_helpers.h"

namespace {

class EveryContainer : public ::testing::TestWithParam<ClipCase> {};

TEST_P(EveryContainer, StepsEveryFrameOnceInOrderAndRewindsToTheSamePixels) {
  const ClipCase& clip = GetParam();
  TempDir dir;
  const std::string path = MakeClip(dir, clip);
  TestWorkspace t;
  OpenFile(t, path);
  ASSERT_TRUE(t.ws.m_bVideoOpen) << ::testing::PrintToString(t.ui.BoxTexts());
  EXPECT_TRUE(t.ui.boxes.empty());
  EXPECT_EQ(t.ws.m_nWidth, clip.width);
  EXPECT_EQ(t.ws.m_nHeight, clip.height);
  EXPECT_EQ(t.ws.m_nFrameNumber, 1);
  EXPECT_EQ(t.ui.status[0], "Playing Frame 1");

  const ImageBuffer first = Capture(t);
  EXPECT_EQ(ReadFrameCode(first), 0);
  if (clip.lossless) {
    EXPECT_EQ(first.bytes, CodedFrame(clip.width, clip.height, 0).bytes);
  }
  for (int index = 1; index < clip.frames; ++index) {
    StepFrames(t.ws, 1, 20);
    ASSERT_FALSE(t.ws.m_bStepFailed) << "frame " << index + 1;
    ASSERT_EQ(ReadFrameCode(Capture(t)), index);
  }
  EXPECT_EQ(t.ws.m_nFrameNumber, clip.frames);
  // The end of the clip: the step fails, and so does every further one.
  for (int i = 0; i < 2; ++i) {
    StepFrames(t.ws, 1, 20);
    EXPECT_TRUE(t.ws.m_bStepFailed);
    EXPECT_EQ(t.ws.m_nFrameNumber, clip.frames);
  }
  EXPECT_EQ(ReadFrameCode(Capture(t)), clip.frames - 1);  // the last frame stays on screen

  Stop(t.ws);
  EXPECT_EQ(t.ws.m_nFrameNumber, 1);
  EXPECT_FALSE(t.ws.m_bStepFailed);
  EXPECT_EQ(Capture(t).bytes, first.bytes);
  EXPECT_EQ(CountFramesByStepping(t), clip.frames);
}

INSTANTIATE_TEST_SUITE_P(Clips, EveryContainer, ::testing::ValuesIn(ContainerCases()),
                         [](const ::testing::TestParamInfo<ClipCase>& info) { return info.param.name; });

ClipCase SmallMjpeg(int frames) { return {"", "clip.avi", Encoding("mjpeg", "yuvj420p"), 48, 32, frames}; }

TEST(Stepping, ManyFramesAtOnceLandOnTheRightFrameAndAStepPastTheEndFails) {
  TempDir dir;
  TestWorkspace t;
  OpenFile(t, MakeClip(dir, {"", "clip.mpg", Encoding("mpeg1video", "yuv420p", "", 2), 48, 32, 40}));
  ASSERT_TRUE(t.ws.m_bVideoOpen);
  StepFrames(t.ws, 25, 500);
  EXPECT_FALSE(t.ws.m_bStepFailed);
  EXPECT_EQ(t.ws.m_nFrameNumber, 26);
  EXPECT_EQ(ReadFrameCode(Capture(t)), 25);
  StepFrames(t.ws, 20, 500);  // only 14 frames are left
  EXPECT_TRUE(t.ws.m_bStepFailed);
  EXPECT_EQ(t.ws.m_nFrameNumber, 26);
  EXPECT_EQ(ReadFrameCode(Capture(t)), 39);
  StepFrames(t.ws, 1, 20);
  EXPECT_TRUE(t.ws.m_bStepFailed);
}

TEST(Stepping, StopAtFrame57ShowsPlayingFrame58AndFrameNumber1) {
  TempDir dir;
  TestWorkspace t;
  OpenFile(t, MakeClip(dir, SmallMjpeg(60)));
  ASSERT_TRUE(t.ws.m_bVideoOpen);
  StepFrames(t.ws, 56, 500);
  ASSERT_EQ(t.ws.m_nFrameNumber, 57);
  Stop(t.ws);
  EXPECT_EQ(t.ui.status[0], "Playing Frame 58");
  EXPECT_EQ(t.ws.m_nFrameNumber, 1);
  EXPECT_EQ(ReadFrameCode(Capture(t)), 0);
  StepFrames(t.ws, 1, 20);
  EXPECT_EQ(ReadFrameCode(Capture(t)), 1);
}

TEST(Stepping, AReopenedVideoStartsAgainAtFrame1) {
  TempDir dir;
  const std::string path = MakeClip(dir, SmallMjpeg(10));
  TestWorkspace t;
  OpenFile(t, path);
  StepFrames(t.ws, 5, 500);
  t.ws.tables.vtrCandidateInformation.push_back({});
  OpenFile(t, path);
  ASSERT_TRUE(t.ws.m_bVideoOpen);
  EXPECT_EQ(t.ws.m_nFrameNumber, 1);
  EXPECT_EQ(t.ui.status[0], "Playing Frame 7");  // the old number plus the rewinding step
  EXPECT_TRUE(t.ws.tables.vtrCandidateInformation.empty());
  EXPECT_EQ(ReadFrameCode(Capture(t)), 0);
}

TEST(Stepping, PlaybackTicksStopAtTheEndButKeepThePauseCaption) {
  TempDir dir;
  TestWorkspace t;
  OpenFile(t, MakeClip(dir, SmallMjpeg(4)));
  PlayPause(t.ws);
  EXPECT_TRUE(t.ws.m_bPlaying);
  EXPECT_EQ(t.ws.m_nPlayTimer, kPlayTimer);
  for (int i = 0; i < 3; ++i) PlayTimerTick(t.ws);
  EXPECT_EQ(t.ws.m_nFrameNumber, 4);
  EXPECT_EQ(t.ws.m_nPlayTimer, kPlayTimer);
  PlayTimerTick(t.ws);
  EXPECT_TRUE(t.ws.m_bStepFailed);
  EXPECT_EQ(t.ws.m_nPlayTimer, 0);
  EXPECT_TRUE(t.ws.m_bPlaying);
  EXPECT_EQ(t.ws.m_strPlayCaption, "&Pause");
}

}  // namespace
