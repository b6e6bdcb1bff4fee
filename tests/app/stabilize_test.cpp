// Hand-held clips of the sample pitch: with stabilisation the analysis finds the ball in
// shaken and panning clips as it does in a still one, and the result picture shows one path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "sample_accuracy.h"
#include "detect/detect.h"
#include "detect/stabilize.h"
#include "trace/trace.h"
#include "video/video.h"
#include "workspace/parameters.h"
#include "app/analyze.h"

namespace {

struct Clip {
  const char* name;
  int shake;
  double pan;
  bool edges;
};

const Clip kClips[] = {
    {"still", 0, 0, true},       {"jumps of 2 px", 2, 0, true}, {"jumps of 4 px", 4, 0, true},
    {"jumps of 8 px", 8, 0, true}, {"pan of 1 px", 0, 1, true},
};

SampleOptions Shaken(const Clip& c, uint32_t seed) {
  SampleOptions sample;
  sample.shakePixels = c.shake;
  sample.panPixelsPerFrame = c.pan;
  sample.edges = c.edges;
  sample.shakeSeed = seed;
  return sample;
}

}  // namespace

TEST(Stabilize, ShakenAndPanningClipsAreFoundAsWellAsAStillOne) {
  TempDir stillDir;
  const Analysed still = AnalyseSample(SampleOptions{}, stillDir);
  ASSERT_TRUE(still.speeds.valid);
  for (const Clip& c : kClips)
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      if (c.shake == 0 && seed > 1) continue;
      const SampleOptions sample = Shaken(c, seed);
      TempDir off, on;
      // Off is the clip as the analysis saw it before stabilisation: not fitted either, since a fit
      // would stabilise a shaken clip.
      const Analysed plain = AnalyseSample(sample, off, {}, AnalyzeOptions::Fit::Never);
      const Analysed steady = AnalyseSample(sample, on, {{"m_bStabilize", "1"}});
      const Accuracy& a = steady.accuracy;
      std::printf("%s, seed %u: off %d of %d found, %d away, release %.2f; on %d of %d found, %d away, release %.2f\n",
                  c.name, seed, plain.accuracy.framesFound, plain.accuracy.framesInRegion, plain.accuracy.nodesAway,
                  plain.speeds.release, a.framesFound, a.framesInRegion, a.nodesAway, steady.speeds.release);
      ASSERT_EQ(steady.code, 0) << c.name << " seed " << seed;
      EXPECT_GE(a.framesFound, 0.9 * a.framesInRegion) << c.name << " seed " << seed;
      EXPECT_EQ(a.nodesAway, 0) << c.name << " seed " << seed;
      // The flight of the still clip, whatever the camera did.
      ASSERT_TRUE(steady.speeds.valid) << c.name << " seed " << seed;
      EXPECT_NEAR(steady.speeds.release, still.speeds.release, 0.02 * still.speeds.release) << c.name << " seed " << seed;
      EXPECT_NEAR(steady.speeds.plate, still.speeds.plate, 0.02 * still.speeds.plate) << c.name << " seed " << seed;
    }
}

// The fit to the clip measures the shake: a clip shaken by several pixels is stabilised without
// a word from the user (when the defaults' flight is doubtful, or with --fit), and found as well
// as with it set; a still clip fitted is not, nor one whose user said no.
TEST(Stabilize, TheFitTurnsItOnForAShakenClipOnly) {
  struct Case {
    SampleOptions sample;
    std::vector<std::pair<std::string, std::string>> sets;
    bool fitFirst;
    bool stabilised;
  } const cases[] = {{Shaken(kClips[3], 2), {}, false, true},
                     {Shaken(kClips[2], 1), {}, true, true},
                     {Shaken(kClips[0], 1), {}, true, false},
                     {Shaken(kClips[3], 2), {{"m_bStabilize", "0"}}, false, false}};
  for (const Case& c : cases) {
    TempDir dir;
    const Analysed result = AnalyseSample(c.sample, dir, c.sets, c.fitFirst ? AnalyzeOptions::Fit::First : AnalyzeOptions::Fit::WhenNeeded);
    const std::string summary = ReadFile(dir.File("out/summary.json"));
    EXPECT_EQ(summary.find("\"stabilize\": true") != std::string::npos, c.stabilised) << summary;
    if (!c.stabilised) continue;
    EXPECT_NE(summary.find("\"m_bStabilize\": {\n            \"origin\": \"fitted\""), std::string::npos) << summary;
    EXPECT_GE(result.accuracy.framesFound, 0.9 * result.accuracy.framesInRegion) << summary;
    EXPECT_EQ(result.accuracy.nodesAway, 0) << summary;
  }
}

// The summary says whether the analysis was stabilised and how much the camera shook.
TEST(Stabilize, TheSummarySaysSoAndGivesTheShake) {
  struct Case {
    const char* on;
    SampleOptions sample;
    const char* stabilize;
    double low, high;  // camera_shake_px; NaN for null
  } const cases[] = {{"0", Shaken(kClips[2], 1), "false", NAN, NAN},
                     {"1", Shaken(kClips[2], 1), "true", 2, 5},
                     {"1", SampleOptions{}, "true", 0, 0}};
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(AnalyseSample(c.sample, dir, {{"m_bStabilize", c.on}}).code, 0);
    const std::string summary = ReadFile(dir.File("out/summary.json"));
    EXPECT_NE(summary.find(std::string("\"stabilize\": ") + c.stabilize), std::string::npos) << summary;
    const size_t at = summary.find("\"camera_shake_px\": ");
    ASSERT_NE(at, std::string::npos);
    if (std::isnan(c.low)) {
      EXPECT_EQ(summary.compare(at + 19, 4, "null"), 0) << summary;
    } else {
      const double shake = std::strtod(summary.c_str() + at + 19, nullptr);
      EXPECT_GE(shake, c.low);
      EXPECT_LE(shake, c.high);
    }
  }
}

// On a still clip the motion is nil and stabilisation changes no table.
TEST(Stabilize, AStillClipGivesTheSameTablesEitherWay) {
  const SampleOptions sample;
  TempDir off, on;
  ASSERT_EQ(AnalyseSample(sample, off).code, 0);
  ASSERT_EQ(AnalyseSample(sample, on, {{"m_bStabilize", "1"}}).code, 0);
  for (const char* table : {"candidate_information.txt", "ball_trajectory.txt", "node_information.txt",
                            "fine_tune_node.txt", "spline_coordinate.txt", "3d_coordinate.txt"})
    EXPECT_EQ(ReadFile(off.File(std::string("out/") + table)), ReadFile(on.File(std::string("out/") + table))) << table;
}

// The shake a fit to the clip reads: the median jump over pairs of frames spread over the clip.
TEST(Stabilize, TheClipsShakeIsItsMedianJump) {
  struct Case {
    const char* name;
    SampleOptions sample;
    double low, high;  // the median jump lies between
  } cases[] = {{"still", SampleOptions{}, 0, 0.05}, {"pan of 1 px", Shaken(kClips[4], 1), 0.95, 1.05},
               {"jumps of 4 px", Shaken(kClips[2], 1), 2, 5}, {"jumps of 8 px", Shaken(kClips[3], 2), 4, 10}};
  for (const Case& c : cases) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteSampleClip(dir.File("s.avi"), c.sample, &error)) << error;
    TestWorkspace t;
    t.ws.m_szVideoFile = dir.File("s.avi");
    ASSERT_EQ(OpenVideo(t.ws), S_OK);
    StepFrames(t.ws, 7, 500);
    const float shake = MeasureClipShake(t.ws, 9, 6);
    EXPECT_GE(shake, c.low) << c.name;
    EXPECT_LE(shake, c.high) << c.name;
    // The video is back on its first frame, ready for a pass.
    EXPECT_EQ(t.ws.m_nFrameNumber, 1) << c.name;
    EXPECT_FALSE(t.ws.m_bStepFailed) << c.name;
  }
  TestWorkspace none;
  EXPECT_EQ(MeasureClipShake(none.ws, 9, 6), 0);
}

namespace {

// The result picture analyze made of the clip, and its nodes.
ImageBuffer ResultPicture(const SampleOptions& sample, bool stabilize) {
  TempDir dir;
  std::string error;
  EXPECT_TRUE(WriteSampleClip(dir.File("s.avi"), sample, &error)) << error;
  TestWorkspace t;
  EXPECT_TRUE(SetParameter(t.ws, "m_bStabilize", stabilize ? "1" : "0", &error)) << error;
  AnalyzeOptions options;
  options.video = dir.File("s.avi");
  options.out = dir.File("out");
  options.quiet = true;
  EXPECT_EQ(Analyze(t.ws, t.ui, options), 0);
  return *t.ws.m_pResultPicture;
}

}  // namespace

// The result picture of a shaken clip: stabilised, it is the still clip's picture where the
// camera put the background, every node's window in its place on one smooth path.
TEST(Stabilize, TheResultPicturePastesEachBallOntoTheBackgroundsPath) {
  const SampleOptions stillSample = Shaken(kClips[0], 1), shaken = Shaken(kClips[3], 1);
  const ImageBuffer still = ResultPicture(stillSample, false);
  // The background is the frame after the first node's, frame 22 in both.
  const SampleCameraOffset moved = SampleCameraOffsetOf(shaken, 22);
  for (bool on : {false, true}) {
    const ImageBuffer picture = ResultPicture(shaken, on);
    // The white of the balls in the flight's part of the picture, against the still clip's.
    int both = 0, either = 0;
    for (int y = 90; y < 195; ++y)
      for (int x = 90; x < 235; ++x) {
        const uint8_t* a = still.Pixel(x, y);
        const uint8_t* b = picture.Pixel(x + moved.x, y + moved.y);
        const bool inStill = a[0] > 200 && a[1] > 200 && a[2] > 200, inShaken = b[0] > 200 && b[1] > 200 && b[2] > 200;
        both += inStill && inShaken;
        either += inStill || inShaken;
      }
    std::printf("stabilisation %s: %d of %d white pixels white in both pictures\n", on ? "on" : "off", both, either);
    if (on) {
      EXPECT_GT(both, 0.9 * either);
    } else {
      EXPECT_LT(both, 0.8 * either);
    }
  }
}

// A shaken clip whose ball the default window cannot hold: the fit stabilises it and, looking
// again with the frames brought onto each other, fits the window and the region too.
TEST(Stabilize, AShakenClipThatNeedsALargerWindowIsFittedForBoth) {
  struct Case {
    Clip clip;
    uint32_t seed;
    bool stabiliseSet;  // the user turned it on: the fit looks steady at once and keeps it
  };
  for (const auto& [clip, seed, stabiliseSet] : {Case{kClips[2], 1, false}, Case{kClips[3], 2, false},
                                                 Case{kClips[3], 3, true}}) {
    SampleOptions sample = Shaken(clip, seed);
    sample.width = 640, sample.height = 480;
    TempDir dir;
    ::testing::internal::CaptureStderr();
    const Analysed result = stabiliseSet ? AnalyseSample(sample, dir, {{"m_bStabilize", "1"}}, AnalyzeOptions::Fit::First)
                                         : AnalyseSample(sample, dir);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(result.code, 0) << clip.name << "\n" << err;
    EXPECT_NE(err.find("fitted to the clip: window 28, "), std::string::npos) << clip.name << "\n" << err;
    // Turned on by the fit, the line says so; turned on by the user, it is the user's.
    EXPECT_EQ(err.find(", stabilised (") != std::string::npos, !stabiliseSet) << clip.name << "\n" << err;
    EXPECT_NE(err.find("frames looked at, steadied)"), std::string::npos) << clip.name << "\n" << err;
    EXPECT_EQ(err.find("did no better"), std::string::npos) << clip.name << "\n" << err;
    EXPECT_GE(result.accuracy.framesInRegion, 13) << clip.name;
    EXPECT_GE(result.accuracy.framesFound, 0.9 * result.accuracy.framesInRegion) << clip.name << "\n" << err;
    EXPECT_EQ(result.accuracy.nodesAway, 0) << clip.name << "\n" << err;
  }
}
