// Opening every kind of clip the tests can write, stepping through it and rewinding it.
#include <gtest/gtest.h>

#include "video/ffmpeg_media.h"

#include <cstdlib>

#include "clips.h"
#include "workspace/media.h"
#include "video/video.h"
#include "video_helpers.h"
#include "workspace/parameters.h"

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

// With a stride of k the video shows every k-th frame of the clip: stepped one at a time with
// a capture of each (the read-ahead then decodes k frames), in long steps, after a rewind, and
// when the stride changes between a capture and the next step (the read-ahead went too far or
// not far enough), always the pixels that stepping through every frame shows.
TEST_P(EveryContainer, AStrideShowsEveryKthFrameWithThePixelsOfThePlainPass) {
  const ClipCase& clip = GetParam();
  TempDir dir;
  const std::string path = MakeClip(dir, clip);
  TestWorkspace t;
  OpenFile(t, path);
  ASSERT_TRUE(t.ws.m_bVideoOpen);
  ASSERT_EQ(t.ws.m_nFrameStride, 1);
  std::vector<ImageBuffer> seen = {Capture(t)};
  for (int index = 1; index < clip.frames; ++index) {
    StepFrames(t.ws, 1, 20);
    seen.push_back(Capture(t));
  }
  auto clipFrame = [&](int frame, int k) { return seen[size_t((frame - 1) * k)].bytes; };
  for (int k : {2, 3, 5}) {
    t.ws.m_nFrameStride = k;
    Stop(t.ws);
    ASSERT_EQ(Capture(t).bytes, seen[0].bytes) << "stride " << k;
    const int presented = (clip.frames - 1) / k + 1;
    for (int frame = 2; frame <= presented; ++frame) {
      StepFrames(t.ws, 1, 20);
      ASSERT_FALSE(t.ws.m_bStepFailed) << "stride " << k << ", frame " << frame;
      ASSERT_EQ(t.ws.m_nFrameNumber, frame);
      ASSERT_EQ(Capture(t).bytes, clipFrame(frame, k)) << "stride " << k << ", frame " << frame;
    }
    // The next presented frame lies past the end: the step fails, the clip's last frame shows.
    StepFrames(t.ws, 1, 20);
    EXPECT_TRUE(t.ws.m_bStepFailed) << "stride " << k;
    EXPECT_EQ(t.ws.m_nFrameNumber, presented);
    EXPECT_EQ(Capture(t).bytes, seen.back().bytes) << "stride " << k;

    // Long steps, each from a rewind.
    for (const int to : {presented, presented / 2 + 1, 3}) {
      if (to > presented || to < 2) continue;
      Stop(t.ws);
      StepFrames(t.ws, to - 1, 500);
      ASSERT_FALSE(t.ws.m_bStepFailed) << "stride " << k << ", to " << to;
      EXPECT_EQ(Capture(t).bytes, clipFrame(to, k)) << "stride " << k << ", long step to " << to;
    }
  }
  // The stride changes after a capture, while the read-ahead decodes for the old one: the next
  // step moves by the new stride from the frame on screen.
  const struct {
    int before, after;
  } changes[] = {{4, 2}, {2, 5}, {3, 1}, {1, 3}};
  for (const auto& change : changes) {
    t.ws.m_nFrameStride = change.before;
    Stop(t.ws);
    StepFrames(t.ws, 1, 20);
    Capture(t);
    t.ws.m_nFrameStride = change.after;
    StepFrames(t.ws, 1, 20);
    const int index = change.before + change.after;
    if (index >= clip.frames) continue;
    ASSERT_FALSE(t.ws.m_bStepFailed) << change.before << " then " << change.after;
    EXPECT_EQ(Capture(t).bytes, seen[size_t(index)].bytes) << change.before << " then " << change.after;
    StepFrames(t.ws, 1, 20);
    if (index + change.after < clip.frames)
      EXPECT_EQ(Capture(t).bytes, seen[size_t(index + change.after)].bytes) << change.before << " then " << change.after;
  }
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

// The clip's declared rate is taken at every open, with the stride it asks for; a rate or a
// stride the user set holds for every later open.
TEST(FrameRate, EveryOpenTakesTheDeclaredRateUnlessTheUserSetOne) {
  TempDir dir;
  struct Rate {
    int numerator, denominator;
    float fps;
    int stride;
  } const rates[] = {{25, 1, 25.0f, 1}, {30000, 1001, 29.97003f, 1}, {30, 1, 30.0f, 1}, {50, 1, 50.0f, 2},
                     {60, 1, 60.0f, 2}, {120, 1, 120.0f, 4}, {240, 1, 240.0f, 8}};
  TestWorkspace t;
  for (const Rate& r : rates) {
    ClipCase clip{"", "clip" + std::to_string(r.numerator) + ".avi", Encoding("mjpeg", "yuvj420p"), 48, 32, 4};
    clip.format.fpsNumerator = r.numerator;
    clip.format.fpsDenominator = r.denominator;
    OpenFile(t, MakeClip(dir, clip));
    ASSERT_TRUE(t.ws.m_bVideoOpen);
    EXPECT_FLOAT_EQ(t.ws.m_fFrameRate, r.fps) << r.numerator;
    EXPECT_EQ(t.ws.m_nFrameStride, r.stride) << r.numerator;
    EXPECT_EQ(t.ws.m_strFrameRateOrigin, "declared");
  }
  // A slow-motion clip stored at 30 frames per second: the user gives the capture rate.
  std::string error;
  ASSERT_TRUE(SetParameter(t.ws, "m_fFrameRate", "240", &error)) << error;
  EXPECT_EQ(t.ws.m_nFrameStride, 8);
  EXPECT_EQ(t.ws.m_strFrameRateOrigin, "overridden");
  ClipCase clip{"", "slow.avi", Encoding("mjpeg", "yuvj420p"), 48, 32, 20};
  clip.format.fpsNumerator = 30;
  clip.format.fpsDenominator = 1;
  OpenFile(t, MakeClip(dir, clip));
  EXPECT_EQ(t.ws.m_fFrameRate, 240.0f);
  EXPECT_EQ(t.ws.m_nFrameStride, 8);
  StepFrames(t.ws, 2, 500);
  EXPECT_EQ(t.ws.m_nFrameNumber, 3);
  EXPECT_EQ(ReadFrameCode(Capture(t)), 16);  // the clip's 17th frame
  // A stride the user set stays when the rate changes, and at the next open.
  ASSERT_TRUE(SetParameter(t.ws, "m_nFrameStride", "3", &error)) << error;
  ASSERT_TRUE(SetParameter(t.ws, "m_fFrameRate", "120", &error)) << error;
  EXPECT_EQ(t.ws.m_nFrameStride, 3);
  OpenFile(t, MakeClip(dir, clip));
  EXPECT_EQ(t.ws.m_nFrameStride, 3);
  EXPECT_EQ(t.ws.m_fFrameRate, 120.0f);
  std::string printed;
  ASSERT_TRUE(GetParameter(t.ws, "m_fFrameRate", &printed));
  EXPECT_EQ(printed, "120");
  ASSERT_TRUE(GetParameter(t.ws, "m_nFrameStride", &printed));
  EXPECT_EQ(printed, "3");
}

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

// A rewind leaves frame 1 undecoded until it is needed: a long step right after it jumps once,
// straight to the key frame before its target, and whatever is asked for next shows the pixels
// stepping one frame at a time shows.
TEST(Stepping, ARewindThenALongStepJumpsOnceAndShowsTheSamePixels) {
  TempDir dir;
  TestWorkspace t;
  OpenFile(t, MakeClip(dir, SmallMjpeg(40)));
  ASSERT_TRUE(t.ws.m_bVideoOpen);
  EXPECT_EQ(CountFramesByStepping(t), 40);  // the plain pass notes the key frames
  const auto* media = dynamic_cast<const FfmpegMediaSource*>(t.ws.m_pMedia.get());
  ASSERT_NE(media, nullptr);
  const struct {
    int to;         // the frame the long step lands on; 1: none, a capture of frame 1
    bool capture1;  // frame 1 is captured between the rewind and the step
    int jumps;
  } cases[] = {{30, false, 1}, {30, true, 2}, {5, false, 1}, {40, false, 1}, {1, true, 1},
               {1, true, 0}};  // the last: rewound on frame 1, which is still on screen
  for (const auto& c : cases) {
    const int before = media->Jumps();
    Stop(t.ws);
    if (c.capture1) EXPECT_EQ(ReadFrameCode(Capture(t)), 0) << c.to;
    if (c.to > 1) StepFrames(t.ws, c.to - 1, 500);
    ASSERT_FALSE(t.ws.m_bStepFailed) << c.to;
    EXPECT_EQ(t.ws.m_nFrameNumber, c.to);
    EXPECT_EQ(ReadFrameCode(Capture(t)), c.to - 1) << c.to;
    EXPECT_EQ(media->Jumps() - before, c.jumps) << c.to << (c.capture1 ? " after a capture of frame 1" : "");
  }
  // Rewound twice, then stepped one frame at a time from the start.
  Stop(t.ws);
  Stop(t.ws);
  EXPECT_EQ(CountFramesByStepping(t), 40);
}
