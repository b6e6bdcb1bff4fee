// The decoder's threads: capped so that a 4K clip stays a modest amount of memory and several
// analyses at once can share the cores.
#include <gtest/gtest.h>

#include <thread>

#include "support/fixtures.h"
#include "video/ffmpeg_media.h"
#include "video/clip_writer.h"
#include "video/sample.h"
#include "video/video.h"
#include "clips.h"
#include "video_helpers.h"

TEST(DecoderThreads, OnePerCoreUpToSixteenFewerForLargeFrames) {
  const struct {
    int width, height, cores, threads;
  } cases[] = {
      {320, 240, 15, 15},  {1280, 720, 15, 15}, {1920, 1080, 15, 15}, {3840, 2160, 15, 6},
      {3840, 2160, 64, 6}, {1280, 720, 64, 16}, {2560, 1440, 15, 15}, {1280, 720, 4, 4},
      {1280, 720, 1, 1},   {1280, 720, 0, 1},   {8192, 1012, 15, 6},
      {0, 0, 15, 6},  // a size the header does not give counts as the largest
  };
  for (const auto& c : cases)
    EXPECT_EQ(DefaultDecoderThreads(c.width, c.height, c.cores), c.threads)
        << c.width << " x " << c.height << " on " << c.cores << " cores";
}

TEST(DecoderThreads, TheSourceTakesTheCountItIsGivenAndKeepsItAfterARewind) {
  if (!HasEncoder("libx264")) GTEST_SKIP() << "no H.264 encoder";
  TempDir dir;
  const std::string clip = dir.File("pitch.mp4");
  ClipFormat format;
  format.codec = "libx264";
  format.pixelFormat = "yuv420p";
  format.gop = 250;
  SampleOptions sample;
  std::string error;
  ASSERT_TRUE(WriteClip(clip, format, sample.width, sample.height, 8,
                        [&](int i, ImageBuffer& p) { RenderSampleFrame(sample, i + 1, p); }, &error))
      << error;
  FfmpegMediaSource::Failure failure;
  const int cores = int(std::thread::hardware_concurrency());
  EXPECT_EQ(FfmpegMediaSource::Open(clip, &failure)->DecoderThreads(), DefaultDecoderThreads(320, 240, cores));
  std::unique_ptr<FfmpegMediaSource> media = FfmpegMediaSource::Open(clip, &failure, 2);
  ASSERT_TRUE(media);
  EXPECT_EQ(media->DecoderThreads(), 2);
  ASSERT_TRUE(media->ShowFirstFrame(&failure));
  // A rewind (by a jump, or by reopening the file for a file whose jumps do not land).
  ASSERT_TRUE(media->Step(7));
  ASSERT_TRUE(media->Rewind());
  ASSERT_TRUE(media->Step(1));
  EXPECT_EQ(media->DecoderThreads(), 2);
}

// With one thread the source decodes on the caller's thread, without the read-ahead: every
// capture still shows the pixels the default source shows, with strides of 1 and 3.
TEST(DecoderThreads, OneThreadWithoutTheReadAheadCapturesTheSamePixels) {
  for (const ClipCase& clip : ContainerCases()) {
    TempDir dir;
    const std::string path = MakeClip(dir, clip);
    for (int stride : {1, 3}) {
      std::vector<ImageBuffer> seen[2];
      for (int threads : {0, 1}) {
        TestWorkspace t;
        t.ws.m_nDecoderThreads = threads;
        OpenFile(t, path);
        ASSERT_TRUE(t.ws.m_bVideoOpen) << clip.name;
        t.ws.m_nFrameStride = stride;
        t.ws.m_bFrameStrideSet = true;
        for (bool more = true; more; more = !t.ws.m_bStepFailed) {
          seen[threads].push_back(Capture(t));
          StepFrames(t.ws, 1, 20);
        }
      }
      ASSERT_EQ(seen[0].size(), seen[1].size()) << clip.name << ", stride " << stride;
      for (size_t i = 0; i < seen[0].size(); ++i)
        ASSERT_TRUE(seen[0][i].bytes == seen[1][i].bytes) << clip.name << ", stride " << stride << ", frame " << i + 1;
    }
  }
}
