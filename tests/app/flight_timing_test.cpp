// The timed flight on drawn pitches whose release falls anywhere between two frames: the true
// release and plate lie within the bounds, the speeds' range holds the true speeds, a flight
// the clip cuts off is said so, and Get 3D takes the timing only when asked.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "sample_accuracy.h"
#include "trace/trace.h"
#include "video/clip_writer.h"
#include "video/video.h"
#include "runs/buttons.h"
#include "workspace/buttons.h"
#include "workspace/parameters.h"

namespace {

// A missing or malformed file gives an empty object, whose numbers read as 0 and whose arrays are
// empty.
QJsonObject Json(const std::string& path) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(path))).object();
}

// Both bounds count as inside. A missing key or an array of another length gives false, so a range
// that was never written fails the test.
bool Within(const QJsonObject& o, const char* key, double value) {
  const QJsonArray r = o[key].toArray();
  return r.size() == 2 && r[0].toDouble() <= value && value <= r[1].toDouble();
}

}  // namespace

TEST(FlightTiming, TheTruthLiesWithinTheBoundsAtEveryRateAndPhase) {
  struct Case {
    int numerator, denominator;
    double phase;
    unsigned seed;
    bool hand;
    // Measured in frames of the clip, not presented ones: at 240 frames per second and a stride of
    // 8, a presented frame lasts 33 ms but a clip frame only 4.
    double clipFramesOffAtMost;  // the estimated release and plate against the truth
  } const cases[] = {
      {30000, 1001, 0.05, 1, false, 0.5}, {30000, 1001, 0.5, 2, false, 0.5}, {30000, 1001, 0.95, 3, false, 0.5},
      {120, 1, 0.3, 4, false, 0.5},       {240, 1, 0.8, 5, false, 0.5},      {30000, 1001, 0.4, 6, true, 0.5},
      {120, 1, 0.6, 7, true, 0.5},
  };
  for (const Case& c : cases) {
    SampleOptions sample;
    ASSERT_TRUE(SetSampleRate(sample, c.numerator, c.denominator));
    sample.releasePhase = c.phase;
    sample.seed = c.seed;
    sample.handCoversBall = c.hand;
    // The division is between integers, so 30000/1001 appears as 29 in the failure text.
    const std::string what = std::to_string(c.numerator / c.denominator) + " fps, phase " +
                             std::to_string(c.phase) + (c.hand ? ", the hand over the ball" : "");
    TempDir dir;
    const Analysed result = AnalyseSample(sample, dir);
    ASSERT_EQ(result.code, 0) << what;
    const QJsonObject truth = Json(dir.File("sample.avi.truth.json"));
    const QJsonObject summary = Json(dir.File("out/summary.json"));
    // Seconds per clip frame: 1001/30000 is about 0.0334, so half a frame plus the extra
    // millisecond allows about 0.018 s. At 240 frames per second the allowance shrinks to about
    // 0.003 s.
    const double frame = double(c.denominator) / c.numerator;
    EXPECT_EQ(summary["timing"].toString(), "clip frames at the ends") << what;
    EXPECT_NEAR(summary["release_seconds"].toDouble(), truth["release_seconds"].toDouble(),
                c.clipFramesOffAtMost * frame + 0.001)
        << what;
    EXPECT_NEAR(summary["plate_seconds"].toDouble(), truth["plate_seconds"].toDouble(),
                c.clipFramesOffAtMost * frame + 0.001)
        << what;
    // The flight must agree with its own two ends. The tolerance has room for three numbers that
    // are each off by up to half a millisecond.
    EXPECT_NEAR(summary["flight_seconds"].toDouble(),
                summary["plate_seconds"].toDouble() - summary["release_seconds"].toDouble(), 0.0015)
        << what;
    // The estimates above may miss by a fraction of a frame, but the ranges may not miss at all:
    // the truth has to lie inside them.
    EXPECT_TRUE(Within(summary, "flight_seconds_range", truth["flight_seconds"].toDouble())) << what;
    EXPECT_TRUE(Within(summary, "release_seconds_range", truth["release_seconds"].toDouble())) << what;
    EXPECT_TRUE(Within(summary, "plate_seconds_range", truth["plate_seconds"].toDouble())) << what;
    // The truth file and the summary share these key names, and the summary adds "_range" for the
    // bounds.
    for (const char* speed : {"release_speed_mps", "plate_speed_mps", "release_speed_mph", "plate_speed_mph"})
      EXPECT_TRUE(Within(summary, (std::string(speed) + "_range").c_str(), truth[speed].toDouble()))
          << what << ": " << speed << " " << truth[speed].toDouble();
    EXPECT_TRUE(summary["warnings"].toArray().isEmpty()) << what;
  }
}

TEST(FlightTiming, AFlightTheClipCutsOffIsSaidSoAndItsRangeWidened) {
  struct Case {
    const char* what;
    // Sample frames count from 1. The first case keeps frames 22 to 60 and so loses the release;
    // the second keeps 1 to 31 and loses the plate.
    int firstFrame, frames;  // the frames of the sample put into the clip
    const char* warning;
  } const cases[] = {
      {"the clip starts in flight", 22, 39, "already in flight in the clip's first frame"},
      {"the clip ends in flight", 1, 31, "still in flight in the clip's last frame"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    SampleOptions sample;
    sample.releasePhase = 0.5;
    std::string error;
    ASSERT_TRUE(WriteClip(dir.File("cut.avi"), SampleClipFormat(), sample.width, sample.height, c.frames,
                          [&](int index, ImageBuffer& picture) {
                            // WriteClip counts pictures from 0, so index 0 of the first case draws
                            // sample frame 22.
                            RenderSampleFrame(sample, index + c.firstFrame, picture);
                          },
                          &error))
        << error;
    TestWorkspace t;
    AnalyzeOptions options;
    options.video = dir.File("cut.avi");
    options.out = dir.File("out");
    options.quiet = true;
    // A cut flight is still analysed with exit code 0; it is reported through the warnings.
    ASSERT_EQ(Analyze(t.ws, t.ui, options), 0) << c.what;
    const FlightTiming timing = CurrentFlightTiming(t.ws);
    ASSERT_TRUE(timing.valid) << c.what;
    // A clip that starts after frame 1 has lost the release, otherwise the plate is the missing
    // end.
    const FlightEnd& cut = c.firstFrame > 1 ? timing.release : timing.plate;
    EXPECT_TRUE(cut.cutOff) << c.what;
    // The bounds reach two presented frames beyond the clip.
    EXPECT_GE(cut.latest - cut.earliest, 2 * SecondsPerFrame(t.ws) - 1e-6) << c.what;
    const QJsonObject summary = Json(dir.File("out/summary.json"));
    bool warned = false;
    // One matching warning is enough, so other warnings in the same summary do not disturb the
    // test.
    for (const QJsonValue& w : summary["warnings"].toArray()) warned |= w.toString().contains(c.warning);
    EXPECT_TRUE(warned) << c.what << ": " << ReadFile(dir.File("out/summary.json"));
  }
}

TEST(FlightTiming, Get3DTakesTheTimedEndsOnlyWhenAsked) {
  SampleOptions sample;
  sample.releasePhase = 0.5;
  sample.seed = 9;
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("sample.avi"), sample, &error)) << error;
  TestWorkspace t;
  AnalyzeOptions options;
  options.video = dir.File("sample.avi");
  options.out = dir.File("out");
  options.quiet = true;
  ASSERT_EQ(Analyze(t.ws, t.ui, options), 0);
  // This has to be a copy: Get 3D refills the same table, and a reference would end up comparing
  // the new points with themselves.
  const std::vector<SpacePoint> parts = t.ws.tables.vtr3DCoordinate;
  ASSERT_GE(parts.size(), 2u);
  // By default the first and last samples are placed exactly on Z_START and Z_END, as if the ball
  // were released and caught in those frames.
  EXPECT_NEAR(parts.front().Z, Z_START, 1e-3);
  EXPECT_NEAR(parts.back().Z, Z_END, 1e-3);

  ASSERT_TRUE(SetParameter(t.ws, "m_bTimedFlight3D", "1", &error)) << error;
  // Works on the tables Analyze left behind, so the parameter takes effect without a new analysis.
  ASSERT_TRUE(CmdGet3D(t.ws));
  const std::vector<SpacePoint>& timed = t.ws.tables.vtr3DCoordinate;
  ASSERT_EQ(timed.size(), parts.size());
  // The release comes before the first sample and the plate after the last one.
  EXPECT_GT(timed.front().Z, Z_START + 0.1f);
  // Z grows along the flight. With timed ends the first sample is already past Z_START and the
  // last still short of Z_END, each by more than 0.1.
  EXPECT_LT(timed.back().Z, Z_END - 0.1f);
  // The timing moves the depths and not the clock: the milliseconds still start at the first
  // sample, and the last may differ by one at most.
  EXPECT_EQ(timed.front().mSec, 0);
  EXPECT_NEAR(timed.back().mSec, parts.back().mSec, 1);
  // The sideways position does not depend on the timing, so it must match exactly.
  EXPECT_EQ(timed[3].X, parts[3].X);
}

TEST(FlightTiming, TheButtonPutsTheVideoBackOnTheFrameItShowed) {
  SampleOptions sample;
  sample.releasePhase = 0.3;
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("sample.avi"), sample, &error)) << error;
  TestWorkspace t;
  AnalyzeOptions options;
  options.video = dir.File("sample.avi");
  options.out = dir.File("out");
  options.quiet = true;
  ASSERT_EQ(Analyze(t.ws, t.ui, options), 0);
  const FlightTiming timed = t.ws.m_flightTiming;
  // Shows that the timing was read from frames of the clip, which is the work that can move the
  // video away from the frame on screen.
  ASSERT_TRUE(timed.fromClipFrames);

  struct Case {
    int frame;  // the frame on screen; 0: past the clip's end
  } const cases[] = {{1}, {12}, {0}};
  for (const Case& c : cases) {
    // Each case starts again from frame 1, so frame 12 is reached with 11 steps.
    Stop(t.ws);
    if (c.frame > 1) StepFrames(t.ws, c.frame - 1, 20);
    if (c.frame == 0)
      while (!t.ws.m_bStepFailed) StepFrames(t.ws, 1, 20);
    // Taken from the workspace and not from the case, since the case past the end has no number of
    // its own.
    const int number = t.ws.m_nFrameNumber;
    ImageBuffer before(t.ws.m_nWidth, t.ws.m_nHeight), after(t.ws.m_nWidth, t.ws.m_nHeight);
    ASSERT_TRUE(CaptureFrame(t.ws, before));
    // Cleared first, so that the equal times below can come only from the button.
    t.ws.m_flightTiming = FlightTiming{};
    FindButton("Time Flight")->command(t.ws);
    // Exact equality: the result must not depend on where the video stood when the button was
    // pressed.
    EXPECT_EQ(t.ws.m_flightTiming.release.seconds, timed.release.seconds) << c.frame;
    EXPECT_EQ(t.ws.m_flightTiming.plate.seconds, timed.plate.seconds) << c.frame;
    EXPECT_EQ(t.ws.m_nFrameNumber, number) << c.frame;
    ASSERT_TRUE(CaptureFrame(t.ws, after));
    // The number alone could be put back while another picture stayed on screen, so the pixels are
    // compared too.
    EXPECT_EQ(before.bytes, after.bytes) << c.frame;
    // The next step goes on from there: to the next frame, or fails past the end.
    StepFrames(t.ws, 1, 20);
    EXPECT_EQ(t.ws.m_bStepFailed, c.frame == 0) << c.frame;
  }
}

// A ball caught in the glove stays in sight there, still, for frames after the catch: the plate
// is timed at the catch (and the glove's way before it), not when the ball goes out of sight.
TEST(FlightTiming, ABallAtRestInTheGloveIsNotInFlight) {
  // 30 fps: the ball flies 8 px a frame from frame index 5 to 20, is caught a quarter of a frame
  // later at x = 162 and sits there until index 27; then the glove closes over it.
  const auto ballAt = [](int i, float* x) {
    if (i < 5 || i > 27) return false;
    *x = i <= 20 ? 40.0f + 8.0f * float(i - 5) : 162.0f;
    return true;
  };
  TempDir dir;
  ClipFormat format;
  format.fpsNumerator = 30, format.fpsDenominator = 1;
  std::string error;
  ASSERT_TRUE(WriteClip(dir.File("caught.avi"), format, 320, 240, 36,
                        [&](int i, ImageBuffer& picture) {
                          for (size_t k = 0; k < picture.bytes.size(); k += 3)
                            picture.bytes[k] = 40, picture.bytes[k + 1] = 110, picture.bytes[k + 2] = 50;
                          float x = 0;
                          if (!ballAt(i, &x)) return;
                          for (int y = 110; y <= 130; ++y)
                            for (int c = int(x) - 6; c <= int(x) + 6; ++c)
                              if (std::hypot(c + 0.5f - x, y + 0.5f - 120.0f) <= 4.5f) {
                                uint8_t* p = picture.Pixel(c, y);
                                p[0] = p[1] = p[2] = 245;
                              }
                        },
                        &error))
      << error;
  TestWorkspace t;
  t.ws.m_szVideoFile = dir.File("caught.avi");
  ASSERT_EQ(OpenVideo(t.ws), S_OK);
  // The nodes of the flight: presented frame i + 1 shows index i.
  for (int i = 6; i <= 20; ++i) {
    float x = 0;
    ballAt(i, &x);
    t.ws.tables.vtrNodeInformation.push_back({i - 6, float(i + 1), x, 120});
  }
  CmdTimeFlight(t.ws);
  const FlightTiming& timing = t.ws.m_flightTiming;
  ASSERT_TRUE(timing.valid);
  ASSERT_TRUE(timing.fromClipFrames);
  EXPECT_TRUE(timing.plate.caught);
  // The catch at index 20.25, the plate the glove's way before it; the range holds the catch and
  // ends before the ball is first seen at rest. (The vanishing ball would have put it at 27.5.)
  EXPECT_LT(timing.plate.seconds, 20.5 / 30);
  EXPECT_GT(timing.plate.seconds, 19.5 / 30);
  EXPECT_LE(timing.plate.earliest, 20.25 / 30);
  EXPECT_LE(timing.plate.latest, 21.0 / 30);
  EXPECT_FALSE(timing.release.caught);
}
