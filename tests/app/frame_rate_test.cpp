// The sample pitch filmed at other frame rates: the stride brings every clip near 29.97 frames
// per second, the time base follows the clip's rate, and a 29.97 or 30 frames-per-second clip
// gives exactly the tables it always gave.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>

#include "sample_accuracy.h"
#include "detect/detect.h"
#include "trace/trace.h"
#include "video/video.h"
#include "video/clip_writer.h"
#include "workspace/parameters.h"

namespace {

// The number after "key": in a JSON text; NaN when there is none.
double JsonNumber(const std::string& text, const std::string& key) {
  const size_t at = text.find("\"" + key + "\": ");
  if (at == std::string::npos) return NAN;
  double value = NAN;
  const char* begin = text.data() + at + key.size() + 4;
  std::from_chars(begin, text.data() + text.size(), value);
  return value;
}

std::string JsonText(const std::string& text, const std::string& key) {
  const size_t at = text.find("\"" + key + "\": \"");
  if (at == std::string::npos) return "";
  const size_t begin = at + key.size() + 5;
  return text.substr(begin, text.find('"', begin) - begin);
}

// The drag model's release speed for a flight of the given seconds.
double ReleaseSpeedFor(double seconds) {
  const float tau = DragTimeOffset(0.0f, float(seconds));
  return DRAG_LENGTH / tau;
}

double Off(double value, double truth) { return std::fabs(value - truth) / truth; }

}  // namespace

TEST(FrameRates, TheSamePitchAtAnyRateIsReconstructedWithItsSpeeds) {
  struct Rate {
    int numerator, denominator, stride;
    double offTruthAtMost;  // the speeds against the drawn flight's (see below)
  } const rates[] = {{25, 1, 1, 0.05}, {30000, 1001, 1, 0.075}, {60, 1, 2, 0.02}, {240, 1, 8, 0.005}};
  for (const Rate& r : rates) {
    SampleOptions sample;
    ASSERT_TRUE(SetSampleRate(sample, r.numerator, r.denominator));
    TempDir dir;
    const Analysed result = AnalyseSample(sample, dir);
    const Accuracy& a = result.accuracy;
    const double fps = double(r.numerator) / r.denominator;
    const std::string truth = ReadFile(dir.File("sample.avi.truth.json"));
    const std::string summary = ReadFile(dir.File("out/summary.json"));
    const double truthRelease = JsonNumber(truth, "release_speed_mps"), truthPlate = JsonNumber(truth, "plate_speed_mps");
    std::printf("%g fps: stride %d, exit %d, %d of %d frames found, nodes %g..%g, release %.2f m/s "
                "(truth %.2f, %+.1f %%), plate %.2f m/s (truth %.2f, %+.1f %%)\n",
                fps, result.stride, result.code, a.framesFound, a.framesInRegion, result.firstNode, result.lastNode,
                result.speeds.release, truthRelease, 100 * (result.speeds.release / truthRelease - 1),
                result.speeds.plate, truthPlate, 100 * (result.speeds.plate / truthPlate - 1));
    ASSERT_EQ(result.code, 0) << fps;
    EXPECT_EQ(result.stride, r.stride) << fps;
    EXPECT_NEAR(JsonNumber(summary, "frame_rate"), fps, 0.001) << fps;
    EXPECT_EQ(JsonNumber(summary, "frame_stride"), r.stride) << fps;
    EXPECT_EQ(JsonText(summary, "frame_rate_origin"), "declared") << fps;
    EXPECT_EQ(a.framesFound, a.framesInRegion) << fps;
    EXPECT_EQ(a.nodesAway, 0) << fps;
    ASSERT_TRUE(result.speeds.valid) << fps;

    // The time base: the speeds are the drag model's for the timed flight, and the 3D table's
    // milliseconds run from the first to the last node (presented frame f is the clip's frame
    // 1 + (f - 1) k).
    const double seconds = (result.lastNode - result.firstNode) * r.stride / fps;
    EXPECT_LT(Off(result.speeds.release, ReleaseSpeedFor(JsonNumber(summary, "flight_seconds"))), 0.005) << fps;
    EXPECT_NEAR(JsonNumber(summary, "flight_ms"), seconds * 1000, 1.5) << fps;

    // The truth: the drag model's speeds for the flight as drawn, from the hand to the glove.
    // The first frame that shows the ball clear of the hand is the first node: in the release
    // frame itself the ball touches the moving hand, so the fine-tune pass's difference marks
    // ball and hand as one blob that holds no ball-sized window (and with the default search
    // region the analysis pass cuts the ball at the region's left edge there too). The timing
    // of the ends finds that frame's ball all the same, and at 60 and 240 frames per second
    // the clip frames between the presented ones. The drawn release and catch fall exactly on
    // frames of the 29.97 clip, the one phase at which both ends are half a frame off in
    // opposite directions: a frame's worth of flight time there, a clip frame's at 60 and 240.
    const double presented = r.stride / fps;
    const double drawn = SampleFlightSeconds();
    EXPECT_LT(seconds, drawn) << fps;
    EXPECT_GT(seconds + 2 * presented, drawn) << fps;
    // At 29.97 the truth sits on the range's edge, up to the truth file's single precision.
    const double edge = 1e-4;
    EXPECT_LE(result.speeds.releaseLow, truthRelease * (1 + edge)) << fps;
    EXPECT_GE(result.speeds.releaseHigh, truthRelease * (1 - edge)) << fps;
    EXPECT_LE(result.speeds.plateLow, truthPlate * (1 + edge)) << fps;
    EXPECT_GE(result.speeds.plateHigh, truthPlate * (1 - edge)) << fps;
    EXPECT_LT(Off(result.speeds.release, truthRelease), r.offTruthAtMost) << fps;
    EXPECT_LT(Off(result.speeds.plate, truthPlate), r.offTruthAtMost) << fps;
  }
}

// Where the release frame is lost. At 29.97 frames per second the ball of the release frame
// reaches past the default search region's left edge, so the analysis pass finds no window
// there; a region that holds the whole flight gives that candidate (at 25 the default one
// already does). The final route starts a presented frame later all the same: in the release
// frame the ball touches the moving hand, and the fine-tune pass's difference marks both as
// one blob in which no ball-sized window is found.
TEST(FrameRates, TheReleaseFrameIsLostToTheHandWhateverTheSearchRegion) {
  struct Case {
    int numerator, denominator;
    const char* left;       // the search region's left edge
    bool releaseCandidate;  // the analysis pass finds the ball of the release frame
  } const cases[] = {{25, 1, "0.28", true}, {25, 1, "0.18", true}, {30000, 1001, "0.28", false},
                     {30000, 1001, "0.18", true}};
  for (const Case& c : cases) {
    SampleOptions sample;
    ASSERT_TRUE(SetSampleRate(sample, c.numerator, c.denominator));
    const int releaseFrame = SampleBallPath(sample).front().frame;  // the first frame with the ball
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteSampleClip(dir.File("sample.avi"), sample, &error)) << error;
    TestWorkspace t;
    t.ws.m_szVideoFile = dir.File("sample.avi");
    ASSERT_EQ(OpenVideo(t.ws), S_OK);
    ASSERT_TRUE(SetParameter(t.ws, "m_fSearchRegion.fLeft", c.left, &error)) << error;
    ASSERT_TRUE(RunPass(t.ws, false, &error)) << error;
    const auto& candidates = t.ws.tables.vtrCandidateInformation;
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front().Frame == float(releaseFrame), c.releaseCandidate)
        << c.numerator << " with fLeft " << c.left;

    TempDir out;
    const Analysed analysed = AnalyseSample(sample, out, {{"m_fSearchRegion.fLeft", c.left}});
    ASSERT_EQ(analysed.code, 0);
    EXPECT_EQ(analysed.firstNode, releaseFrame + 1) << c.numerator << " with fLeft " << c.left;
  }
}

// Without the stride a 60 frames-per-second clip has no route: the ball moves only half its size
// from one frame to the next, and Compare finds too few of its pixels changed.
TEST(FrameRates, WithoutTheStrideA60FpsClipHasNoRoute) {
  SampleOptions sample;
  ASSERT_TRUE(SetSampleRate(sample, 60, 1));
  TempDir dir;
  EXPECT_EQ(AnalyseSample(sample, dir, {{"m_nFrameStride", "1"}}).code, 3);
}

// A slow-motion clip stored for playback at 30 frames per second: the user gives the capture
// rate, and the analysis is that of the clip at its capture rate.
TEST(FrameRates, AnOverriddenRateAnalysesASlowMotionClipAsFilmed) {
  TempDir dir;
  SampleOptions filmed;
  ASSERT_TRUE(SetSampleRate(filmed, 240, 1));
  ClipFormat stored = SampleClipFormat();
  stored.fpsNumerator = 30;
  stored.fpsDenominator = 1;
  std::string error;
  ASSERT_TRUE(WriteClip(dir.File("slow.avi"), stored, filmed.width, filmed.height, filmed.frames,
                        [&](int index, ImageBuffer& picture) { RenderSampleFrame(filmed, index + 1, picture); }, &error))
      << error;
  TestWorkspace t;
  ASSERT_TRUE(SetParameter(t.ws, "m_fFrameRate", "240", &error)) << error;
  AnalyzeOptions options;
  options.video = dir.File("slow.avi");
  options.out = dir.File("out");
  options.quiet = true;
  ASSERT_EQ(Analyze(t.ws, t.ui, options), 0);
  EXPECT_EQ(t.ws.m_nFrameStride, 8);
  const std::string summary = ReadFile(dir.File("out/summary.json"));
  EXPECT_EQ(JsonNumber(summary, "frame_rate"), 240);
  EXPECT_EQ(JsonText(summary, "frame_rate_origin"), "overridden");
  const Analysed asFilmed = AnalyseSample(filmed, dir);
  const FlightSpeeds speeds = ReleaseAndPlateSpeeds(t.ws);
  EXPECT_FLOAT_EQ(speeds.release, asFilmed.speeds.release);
  EXPECT_FLOAT_EQ(speeds.plate, asFilmed.speeds.plate);
}

namespace {

unsigned long long Fnv1a(const std::string& bytes) {
  unsigned long long h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

struct Output {
  const char* file;
  unsigned long long fnv1a;
};

// What `zelvaro analyze` wrote for the default sample clip before clips at other rates were
// supported (FNV-1a of each file): a 29.97 or 30 frames-per-second clip must give it unchanged.
const Output kOutputsAt2997[] = {
    {"candidate_information.txt", 0x60dd1293ebb0d580ULL}, {"candidate_relationship.txt", 0x4b3d2a1716ce3bf9ULL},
    {"ball_trajectory.txt", 0x7d639c786a2a2dc7ULL},       {"node_information.txt", 0x074dc0e41fcd80adULL},
    {"fine_tune_node.txt", 0x05b10839c194b8f5ULL},        {"spline_coordinate.txt", 0xc384300d484c0cfdULL},
    {"ground_coordinate.txt", 0xa241127e92a6d4b8ULL},     {"3d_coordinate.txt", 0x047ae55f369de788ULL},
    {"3d_coordinate.csv", 0xa395b4f86cb4f5c3ULL},         {"candidate_map.bmp", 0xf681257345ae25edULL},
    {"spline.bmp", 0x1e84a15cf77428a5ULL},                {"result_picture.bmp", 0xa7e3e681fec3348aULL},
    {"current_frame.bmp", 0x3a2c433a3d4f3505ULL},
};

// 3d_coordinate.csv as it was before its header named the units and its rows gained the speed,
// which the timed ends give (and which a 30 fps clip times a little differently): the first
// four columns under the old header. Any other file as it is.
std::string PositionsOnly(const std::string& file, const std::string& text) {
  if (file != "3d_coordinate.csv") return text;
  std::string old;
  size_t at = text.find('\n') + 1;
  old = "t_ms,x,y,z\n";
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string row = text.substr(at, end - at);
    size_t cut = 0;
    for (int commas = 0; commas < 4 && cut != std::string::npos; ++commas) cut = row.find(',', cut + (commas > 0));
    old += row.substr(0, cut) + "\n";
  }
  return old;
}

}  // namespace

TEST(FrameRates, A2997Or30ClipGivesTheTablesItAlwaysGave) {
  struct Container {
    int numerator, denominator;
  } const containers[] = {{30000, 1001}, {30, 1}};
  for (const Container& c : containers) {
    TempDir dir;
    // The default sample's pictures, in a container that declares this rate.
    const SampleOptions sample;
    ClipFormat format = SampleClipFormat();
    format.fpsNumerator = c.numerator;
    format.fpsDenominator = c.denominator;
    std::string error;
    ASSERT_TRUE(WriteClip(dir.File("sample.avi"), format, sample.width, sample.height, sample.frames,
                          [&](int index, ImageBuffer& picture) { RenderSampleFrame(sample, index + 1, picture); },
                          &error))
        << error;
    TestWorkspace t;
    AnalyzeOptions options;
    options.video = dir.File("sample.avi");
    options.out = dir.File("out");
    options.quiet = true;
    ASSERT_EQ(Analyze(t.ws, t.ui, options), 0) << c.numerator;
    EXPECT_EQ(t.ws.m_nFrameStride, 1);
    EXPECT_EQ(SecondsPerFrame(t.ws), FRAME_TIME);
    for (const Output& o : kOutputsAt2997)
      EXPECT_EQ(Fnv1a(PositionsOnly(o.file, ReadFile(dir.File("out/" + std::string(o.file))))), o.fnv1a)
          << o.file << " at " << c.numerator << "/" << c.denominator;
  }
}

TEST(FrameRates, SecondsPerFrame) {
  struct Case {
    float fps;
    int stride;
    float seconds;
  } const cases[] = {
      {29.97f, 1, FRAME_TIME},       {30.0f, 1, FRAME_TIME},       {29.7f, 1, FRAME_TIME},
      {30.26f, 1, FRAME_TIME},       {29.97f, 2, 2 * FRAME_TIME},  {25.0f, 1, 0.04f},
      {60.0f, 2, float(2.0 / 60)},   {240.0f, 8, float(8.0 / 240)}, {0.0f, 1, FRAME_TIME},
      {29.6f, 1, float(1.0 / 29.6f)},
  };
  for (const Case& c : cases) EXPECT_EQ(SecondsPerFrame(c.fps, c.stride), c.seconds) << c.fps << " / " << c.stride;
}
