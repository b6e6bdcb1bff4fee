// Opening every kind of clip the tests can write, stepping through it and rewinding it.
#include <gtest/gtest.h>

#include "video/ffmpeg_media.h"

#include <cstdlib>

#include "clips.h"
#include "video/media.h"
#include "video/video.h"
#include "video_helpers.h"

namespace {

double MeanDifference(const ImageBuffer& a, const ImageBuffer& b) {
  double sum = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i) sum += std::abs(int(a.bytes[i]) - int(b.bytes[i]));
  return a.bytes.empty() ? 0 : sum / double(a.bytes.size());
}

// The frame on screen through the packed bitmap the source hands out, which the capture's
// one-pass picture must equal byte for byte.
ImageBuffer CaptureThroughBitmap(TestWorkspace& t) {
  ImageBuffer picture(t.ws.m_nWidth, t.ws.m_nHeight);
  const std::vector<uint8_t> dib = t.ws.m_pMedia->CurrentImage();
  EXPECT_TRUE(ConvertDibToImage(t.ws, dib.data(), dib.size(), picture));
  return picture;
}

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
  const ImageBuffer drawn = CodedFrame(clip.width, clip.height, 0);
  if (clip.lossless) {
    EXPECT_EQ(first.bytes, drawn.bytes);
  } else {
    // The stream's colour range and matrix are honoured: a wrong one is off by 10 and more.
    EXPECT_LT(MeanDifference(first, drawn), 3.0);
  }
  EXPECT_EQ(first.bytes, CaptureThroughBitmap(t).bytes);
  for (int index = 1; index < clip.frames; ++index) {
    StepFrames(t.ws, 1, 20);
    ASSERT_FALSE(t.ws.m_bStepFailed) << "frame " << index + 1;
    // The capture takes the picture the read-ahead made while the test looked at the frame
    // before: it must be this frame's, in the same colours as a fresh conversion.
    const ImageBuffer captured = Capture(t);
    ASSERT_EQ(ReadFrameCode(captured), index);
    ASSERT_EQ(captured.bytes, CaptureThroughBitmap(t).bytes) << "frame " << index + 1;
  }
  EXPECT_EQ(t.ws.m_nFrameNumber, clip.frames);
  // The end of the clip: the step fails, and so does every further one.
  for (int i = 0; i < 2; ++i) {
    StepFrames(t.ws, 1, 20);
    EXPECT_TRUE(t.ws.m_bStepFailed);
    EXPECT_EQ(t.ws.m_nFrameNumber, clip.frames);
  }
  const ImageBuffer last = Capture(t);
  EXPECT_EQ(ReadFrameCode(last), clip.frames - 1);  // the last frame stays on screen
  EXPECT_EQ(last.bytes, CaptureThroughBitmap(t).bytes);

  Stop(t.ws);
  EXPECT_EQ(t.ws.m_nFrameNumber, 1);
  EXPECT_FALSE(t.ws.m_bStepFailed);
  EXPECT_EQ(Capture(t).bytes, first.bytes);
  EXPECT_EQ(CountFramesByStepping(t), clip.frames);
}

// Long steps after the first plain pass may jump to a key frame the pass saw: the frame they
// land on must be the same, pixel for pixel, as stepping one frame at a time shows.
TEST_P(EveryContainer, LongStepsAfterAPlainPassShowTheSamePixels) {
  const ClipCase& clip = GetParam();
  TempDir dir;
  const std::string path = MakeClip(dir, clip);
  TestWorkspace t;
  OpenFile(t, path);
  ASSERT_TRUE(t.ws.m_bVideoOpen);
  std::vector<ImageBuffer> seen = {Capture(t)};
  for (int index = 1; index < clip.frames; ++index) {
    StepFrames(t.ws, 1, 20);
    seen.push_back(Capture(t));
  }
  struct Jump {
    int from, to;  // frame numbers
  };
  const int last = clip.frames;
  for (const Jump& jump : {Jump{1, last - 1}, Jump{1, 12}, Jump{2, last}, Jump{3, 21}, Jump{1, last / 2}}) {
    if (jump.to > last || jump.from >= jump.to) continue;
    Stop(t.ws);
    StepFrames(t.ws, jump.from - 1, 500);
    StepFrames(t.ws, jump.to - jump.from, 500);
    ASSERT_FALSE(t.ws.m_bStepFailed) << jump.from << " -> " << jump.to;
    EXPECT_EQ(t.ws.m_nFrameNumber, jump.to);
    EXPECT_EQ(Capture(t).bytes, seen[size_t(jump.to - 1)].bytes) << jump.from << " -> " << jump.to;
    // and on, one frame at a time, as before
    if (jump.to < last) {
      StepFrames(t.ws, 1, 20);
      EXPECT_EQ(Capture(t).bytes, seen[size_t(jump.to)].bytes) << "after " << jump.to;
    }
  }
  const auto* media = dynamic_cast<const FfmpegMediaSource*>(t.ws.m_pMedia.get());
  ASSERT_NE(media, nullptr);
  std::printf("%s: %d jumps, %d missed\n", clip.name.c_str(), media->Jumps(), media->MissedJumps());
  // Every frame of an intra-only clip is a key frame: its long steps jump.
  if (clip.format.codec == "mjpeg" || clip.format.codec == "rawvideo") {
    EXPECT_GT(media->Jumps(), 0);
  }
  // A long step past the end fails and leaves the last frame on screen.
  Stop(t.ws);
  StepFrames(t.ws, last + 5, 500);
  EXPECT_TRUE(t.ws.m_bStepFailed);
  EXPECT_EQ(Capture(t).bytes, seen.back().bytes);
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

namespace {

TEST(Capture, APictureOfAnotherSizeIsLeftAsItWas) {
  TempDir dir;
  TestWorkspace t;
  OpenFile(t, MakeClip(dir, {"", "clip.avi", Encoding("mjpeg", "yuvj420p"), 48, 32, 3}));
  ASSERT_TRUE(t.ws.m_bVideoOpen);
  ImageBuffer other(40, 32);
  other.bytes.assign(other.bytes.size(), 9);
  EXPECT_FALSE(CaptureFrame(t.ws, other));
  EXPECT_EQ(other.bytes, std::vector<uint8_t>(other.bytes.size(), 9));
  EXPECT_EQ(t.ws.m_nWidth, 48);
  ImageBuffer none;
  EXPECT_FALSE(CaptureFrame(t.ws, none));
}

}  // namespace
