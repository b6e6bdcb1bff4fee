// The sample clip: its truth file against what the default configuration can track, and the
// clip itself against a model of the detector's rules.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "detector_model.h"
#include "trace/sample_truth.h"
#include "video/video.h"
#include "video_helpers.h"

namespace {

struct Truth {
  int width = 0, height = 0, frames = 0;
  std::vector<BallSighting> ball;
};

// The number after "key": at or after from in text; NaN when there is none.
double NumberAfter(const std::string& text, const std::string& key, size_t* from) {
  const size_t at = text.find("\"" + key + "\": ", *from);
  if (at == std::string::npos) return std::nan("");
  const char* begin = text.data() + at + key.size() + 4;
  double value = std::nan("");
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  *from = size_t(end - text.data());
  return error == std::errc() ? value : std::nan("");
}

// Reads the truth file's header numbers and its ball rows (the file's own layout).
Truth ReadTruth(const std::string& path) {
  const std::string text = ReadFile(path);
  Truth truth;
  size_t at = 0;
  truth.width = int(NumberAfter(text, "width", &at));
  truth.height = int(NumberAfter(text, "height", &at));
  truth.frames = int(NumberAfter(text, "frames", &at));
  at = text.find("\"ball\"");
  while (at != std::string::npos && text.find("\"frame\"", at) != std::string::npos) {
    BallSighting b;
    b.frame = int(NumberAfter(text, "frame", &at));
    b.x = NumberAfter(text, "x", &at);
    b.y = NumberAfter(text, "y", &at);
    b.radius = NumberAfter(text, "radius", &at);
    truth.ball.push_back(b);
  }
  return truth;
}

// The ball lies wholly inside the default search region, where a window can be placed around it
// (its left and bottom edges need one clean column and row inside the region).
bool InsideSearchRegion(const BallSighting& b, int w, int h) {
  return b.x - b.radius >= int(w * double(0.28f)) + 1 && b.x + b.radius <= int(w * double(0.75f)) &&
         b.y - b.radius >= int(h * double(0.3f)) + 1 && b.y + b.radius <= int(h * double(0.8f));
}

TEST(SampleTruth, DescribesAFlightTheDefaultConfigurationCanTrack) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("pitch.avi"), SampleOptions{}, &error)) << error;
  const Truth truth = ReadTruth(dir.File("pitch.avi.truth.json"));
  EXPECT_EQ(truth.width, 320);
  EXPECT_EQ(truth.height, 240);
  EXPECT_EQ(truth.frames, 60);
  ASSERT_GE(truth.ball.size(), 15u);
  ASSERT_LE(truth.ball.size(), 20u);

  // The pitcher-to-catcher direction of the default marks: right and up in the picture.
  const double dx = (0.65 - 0.25) * 320, dy = (0.35 - 0.1) * 240;
  int tracked = 0;
  for (size_t i = 0; i < truth.ball.size(); ++i) {
    const BallSighting& b = truth.ball[i];
    EXPECT_GE(b.frame, 1);
    EXPECT_LE(b.frame, 60);
    const double area = M_PI * b.radius * b.radius;
    EXPECT_GE(area, 60) << b.frame;
    EXPECT_LE(area, 120) << b.frame;
    if (InsideSearchRegion(b, 320, 240)) ++tracked;
    if (i == 0) continue;
    const BallSighting& a = truth.ball[i - 1];
    EXPECT_EQ(b.frame, a.frame + 1);
    const double vx = b.x - a.x, vy = b.y - a.y, speed = std::hypot(vx, vy);
    EXPECT_GE(speed, 8) << b.frame;
    EXPECT_LE(speed, 20) << b.frame;
    EXPECT_GT(speed, a.radius + b.radius) << "the ball must clear its last place, frame " << b.frame;
    EXPECT_GT(vx * dx + vy * dy, 0) << "towards the catcher, frame " << b.frame;
    if (i == 1) continue;
    const BallSighting& z = truth.ball[i - 2];
    const double ux = a.x - z.x, uy = a.y - z.y;
    EXPECT_LE(std::hypot(vx - ux, vy - uy), 5) << "a smooth flight, frame " << b.frame;
    EXPECT_GE((vx * ux + vy * uy) / (speed * std::hypot(ux, uy)), 0.9) << "a gentle curve, frame " << b.frame;
  }
  EXPECT_GE(tracked, 13);
  // Released high on the left, caught lower down near the catcher's mark.
  EXPECT_LT(truth.ball.front().x, 0.35 * 320);
  EXPECT_GT(truth.ball.front().y, 0.7 * 240);
  EXPECT_NEAR(truth.ball.back().x, 0.65 * 320, 0.06 * 320);
  EXPECT_LT(truth.ball.back().y, 0.45 * 240);
}

class SampleClip : public ::testing::TestWithParam<SampleOptions> {};

}  // namespace

void PrintTo(const SampleOptions& options, std::ostream* out) {
  *out << (options.noise ? "noise" : "no noise") << (options.staticObject ? ", static object" : "");
}

namespace {

TEST_P(SampleClip, ShowsTheBallAsTheOnlyMovingWhiteBlob) {
  const SampleOptions options = GetParam();
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("pitch.avi"), options, &error)) << error;
  TestWorkspace t;
  OpenFile(t, dir.File("pitch.avi"));
  ASSERT_TRUE(t.ws.m_bVideoOpen);
  ASSERT_EQ(t.ws.m_nWidth, 320);
  ASSERT_EQ(t.ws.m_nHeight, 240);

  const std::vector<BallSighting> path = SampleBallPath(options);
  ImageBuffer previous = Capture(t);
  int frames = 1, found = 0;
  for (;;) {
    StepFrames(t.ws, 1, 20);
    if (t.ws.m_bStepFailed) break;
    ++frames;
    const ImageBuffer current = Capture(t);
    const std::vector<ModelCandidate> candidates = ModelCandidates(current, previous);
    const BallSighting* ball = nullptr;
    for (const BallSighting& b : path)
      if (b.frame == frames) ball = &b;
    if (ball && InsideSearchRegion(*ball, 320, 240)) {
      ASSERT_EQ(candidates.size(), 1u) << "frame " << frames;
      // The first window that holds the blob lies to its lower left.
      EXPECT_NEAR(candidates[0].x, ball->x - 4.5, 2.0) << "frame " << frames;
      EXPECT_NEAR(candidates[0].y, ball->y - 1.0, 2.0) << "frame " << frames;
      ++found;
    } else {
      EXPECT_TRUE(candidates.empty()) << "frame " << frames;
    }
    if (options.staticObject) {
      const BallSighting spare = SampleStaticBall(options);
      const std::vector<uint8_t> white = ModelWhitePixels(current);
      EXPECT_EQ(white[size_t(int(spare.y) * 320 + int(spare.x))], 1) << "the spare ball is white, frame " << frames;
    }
    previous = current;
  }
  EXPECT_EQ(frames, 60);
  EXPECT_GE(found, 13);
}

INSTANTIATE_TEST_SUITE_P(Variants, SampleClip,
                         ::testing::Values(SampleOptions{}, SampleOptions{320, 240, 60, true, true}),
                         [](const ::testing::TestParamInfo<SampleOptions>& info) {
                           return std::string(info.param.noise ? "NoiseAndStaticObject" : "Plain");
                         });

// The command-line program itself, when the test runs under ctest (which names it).
std::string Program() {
  const char* bin = std::getenv("ZELVARO_BIN");
  return bin ? bin : "";
}

int Exit(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SampleCommand, WritesTheClipAndItsTruthOrSaysWhyNot) {
  if (Program().empty()) GTEST_SKIP() << "ZELVARO_BIN is not set";
  TempDir dir;
  const std::string out = dir.File("pitch.avi");
  ASSERT_EQ(Exit("'" + Program() + "' sample '" + out + "' --static-object"), 0);
  const Truth truth = ReadTruth(out + ".truth.json");
  EXPECT_EQ(truth.frames, 60);
  EXPECT_FALSE(truth.ball.empty());
  EXPECT_NE(ReadFile(out + ".truth.json").find("\"static_object\": {\"x\": 150.000"), std::string::npos);
  TestWorkspace t;
  OpenFile(t, out);
  EXPECT_TRUE(t.ws.m_bVideoOpen);

  EXPECT_EQ(Exit("'" + Program() + "' sample"), 2);
  EXPECT_EQ(Exit("'" + Program() + "' sample '" + dir.File("x.mp4") + "'"), 2);
  EXPECT_EQ(Exit("'" + Program() + "' sample '" + out + "' --loud"), 2);
  EXPECT_EQ(Exit("'" + Program() + "' sample '" + out + "' '" + out + "'"), 2);
  for (const char* bad : {"0", "1001", "fast", "29.9701", "-5", ""})
    EXPECT_EQ(Exit("'" + Program() + "' sample '" + out + "' --fps '" + bad + "'"), 2) << bad;
  EXPECT_EQ(Exit("'" + Program() + "' sample '" + out + "' --fps"), 2);
  const std::string nowhere = dir.File("no/such/folder/pitch.avi");
  EXPECT_EQ(Exit("'" + Program() + "' sample '" + nowhere + "'"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

// --fps: the same two seconds of the pitch at another rate; the ball is where the scene's clock
// puts it, and the truth gives the flight's duration and the drag model's speeds at every rate.
TEST(SampleRates, TheSameFlightAtEveryRate) {
  struct Rate {
    const char* text;
    int numerator, denominator, frames;
  } const rates[] = {{"25", 25, 1, 50},      {"29.97", 30000, 1001, 60}, {"59.94", 60000, 1001, 120},
                     {"60", 60, 1, 120},     {"240", 240, 1, 480},       {"12.5", 25, 2, 25}};
  for (const Rate& r : rates) {
    int numerator = 0, denominator = 0;
    ASSERT_TRUE(ParseSampleRate(r.text, &numerator, &denominator)) << r.text;
    EXPECT_EQ(numerator, r.numerator) << r.text;
    EXPECT_EQ(denominator, r.denominator) << r.text;
    SampleOptions options;
    ASSERT_TRUE(SetSampleRate(options, numerator, denominator));
    EXPECT_EQ(options.frames, r.frames) << r.text;
    const double fps = double(numerator) / denominator;
    // Every sighting at the moment its frame shows, on the flight of the 29.97 clip.
    const std::vector<BallSighting> path = SampleBallPath(options);
    ASSERT_FALSE(path.empty()) << r.text;
    for (const BallSighting& b : path) {
      const double seconds = (b.frame - 1) / fps;
      EXPECT_GE(seconds, SampleReleaseSeconds() - 1e-9) << r.text;
      EXPECT_LE(seconds, SampleReleaseSeconds() + SampleFlightSeconds() + 1e-9) << r.text;
    }
    // The first and the last sighting each fall up to a frame inside the flight.
    EXPECT_NEAR((path.size() - 1) / fps, SampleFlightSeconds(), 2.0 / fps) << r.text;
    const std::string truth = SampleTruthJson(options, "s.avi");
    for (const char* key : {"\"flight_seconds\": 0.467133", "\"release_seconds\": 0.633967", "\"release_speed_mps\": 37.975",
                            "\"plate_speed_mps\": 34.754"})
      EXPECT_NE(truth.find(key), std::string::npos) << key << " at " << r.text;
  }
  // The 29.97 clip is drawn as it always was: frame 20 is the release, frame 34 the glove.
  const std::vector<BallSighting> nominal = SampleBallPath(SampleOptions{});
  ASSERT_EQ(nominal.size(), 15u);
  EXPECT_EQ(nominal.front().frame, 20);
  EXPECT_EQ(nominal.front().x, 93.0);
  EXPECT_EQ(nominal.back().frame, 34);
  EXPECT_NE(SampleTruthJson(SampleOptions{}, "s.avi").find("\"frames_per_second\": 29.97,"), std::string::npos);
  int numerator = 0, denominator = 0;
  for (const char* bad : {"", "x", "1.2345", "30.", ".5", "-1", "25fps"})
    EXPECT_FALSE(ParseSampleRate(bad, &numerator, &denominator)) << bad;
  SampleOptions options;
  EXPECT_FALSE(SetSampleRate(options, 0, 1));
  EXPECT_FALSE(SetSampleRate(options, 1001, 1));
  EXPECT_FALSE(SetSampleRate(options, 1, 2));
  EXPECT_EQ(options.frames, 60);
}

// A release anywhere between two frames, a pitch of another speed, a hand over the ball: the
// truth names when the ball leaves the hand and reaches the glove, and the drawn path agrees.
TEST(SampleTruth, ReleasePhaseSeedAndHandMoveTheFlightAsTheTruthSays) {
  struct Case {
    int numerator, denominator;
    double phase;
    unsigned seed;
    bool hand;
  } const cases[] = {{30000, 1001, 0.0, 0, false}, {30000, 1001, 0.25, 0, false}, {30000, 1001, 0.75, 4, false},
                     {120, 1, 0.5, 9, false},      {30000, 1001, 0.5, 0, true},   {240, 1, 0.1, 2, true}};
  for (const Case& c : cases) {
    SampleOptions options;
    ASSERT_TRUE(SetSampleRate(options, c.numerator, c.denominator));
    options.releasePhase = c.phase;
    options.seed = c.seed;
    options.handCoversBall = c.hand;
    const double fps = double(c.numerator) / c.denominator;
    const std::string what = std::to_string(fps) + " fps, phase " + std::to_string(c.phase) + ", seed " +
                             std::to_string(c.seed) + (c.hand ? ", hand" : "");
    const double release = SampleReleaseSeconds(options), flight = SampleFlightSeconds(options);
    // The release falls `phase` of a clip frame after a clip frame.
    const double releaseFrame = release * fps;
    EXPECT_NEAR(releaseFrame - std::floor(releaseFrame + 1e-9), c.phase, 1e-6) << what;
    // 14 frames at 29.97 as drawn; 12.5 to 16 for another seed.
    if (c.seed == 0) EXPECT_NEAR(flight, 14 * 1001.0 / 30000, 1e-12) << what;
    EXPECT_GE(flight, 12.5 * 1001.0 / 30000) << what;
    EXPECT_LE(flight, 16 * 1001.0 / 30000) << what;
    // The ball is drawn from the release to the glove, less the 29.97th of a second the hand
    // covers it.
    const std::vector<BallSighting> path = SampleBallPath(options);
    ASSERT_FALSE(path.empty()) << what;
    const double first = (path.front().frame - 1) / fps, last = (path.back().frame - 1) / fps;
    const double hidden = c.hand ? 1001.0 / 30000 : 0;
    EXPECT_GE(first, release + hidden - 1e-9) << what;
    EXPECT_LT(first, release + hidden + 1 / fps) << what;
    EXPECT_LE(last, release + flight + 1e-9) << what;
    EXPECT_GT(last, release + flight - 1 / fps) << what;
    const std::string truth = SampleTruthJson(options, "s.avi");
    for (const char* key : {"release_seconds", "plate_seconds", "flight_seconds"}) {
      const size_t at = truth.find(std::string("\"") + key + "\": ");
      ASSERT_NE(at, std::string::npos) << key;
      double value = NAN;
      std::from_chars(truth.data() + at + std::strlen(key) + 4, truth.data() + truth.size(), value);
      const double expected = std::string(key) == "release_seconds" ? release
                              : std::string(key) == "plate_seconds" ? release + flight
                                                                     : flight;
      EXPECT_NEAR(value, expected, 1e-6) << key << " " << what;
    }
  }
  // Below 0 the phase leaves the pitch as drawn: the release on frame 20.
  SampleOptions asDrawn;
  EXPECT_EQ(SampleBallPath(asDrawn).front().frame, 20);
  EXPECT_NEAR(SampleReleaseSeconds(asDrawn), SampleReleaseSeconds(), 1e-12);
}

}  // namespace

// --size and --scene: the pitch at another size with the scene moved or zoomed, its ball drawn
// where the truth says; sizes and places that no clip can take are refused.
TEST(SampleScene, TheBallIsDrawnWhereTheMovedSceneSaysAndBadPlacesAreRefused) {
  struct Case {
    int width, height;
    double zoom, dx, dy;
  };
  for (const Case& c : {Case{320, 240, 1.0, 0.0, 0.0}, Case{640, 480, 1.25, -0.1, -0.12}, Case{1280, 720, 0.8, 0.1, 0.05}}) {
    SampleOptions options;
    options.width = c.width, options.height = c.height;
    options.sceneZoom = c.zoom, options.sceneShiftX = c.dx, options.sceneShiftY = c.dy;
    ImageBuffer picture(c.width, c.height);
    for (const BallSighting& b : SampleBallPath(options)) {
      RenderSampleFrame(options, b.frame, picture);
      const uint8_t* p = picture.Pixel(int(b.x), int(b.y));
      EXPECT_GE(p[0] + p[1] + p[2], 3 * 240) << c.width << " frame " << b.frame;
      EXPECT_NEAR(b.radius, 5.6 * std::min(c.width / 320.0, c.height / 240.0) * c.zoom, 0.6 * c.zoom * c.width / 320.0);
      // Just outside the ball it is not white.
      const int outside = int(b.x + b.radius + 2);
      if (outside < c.width) {
        const uint8_t* q = picture.Pixel(outside, int(b.y));
        EXPECT_LT(q[0] + q[1] + q[2], 3 * 200) << c.width << " frame " << b.frame;
      }
    }
  }
  struct Size {
    const char* text;
    bool ok;
    int width, height;
  };
  for (const Size& s : {Size{"1280x720", true, 1280, 720}, Size{"1920X1080", true, 1920, 1080},
                        Size{"641x480", false, 0, 0}, Size{"8x8", false, 0, 0}, Size{"8000x4000", false, 0, 0},
                        Size{"1280", false, 0, 0}, Size{"x720", false, 0, 0}, Size{"1280x720x3", false, 0, 0}}) {
    int w = 0, h = 0;
    EXPECT_EQ(ParseSampleSize(s.text, &w, &h), s.ok) << s.text;
    if (s.ok) EXPECT_EQ(w * 10000 + h, s.width * 10000 + s.height) << s.text;
  }
  if (Program().empty()) GTEST_SKIP() << "ZELVARO_BIN is not set";
  TempDir dir;
  const std::string out = dir.File("pitch.avi");
  for (const char* bad : {"0.1,0,0", "5,0,0", "1,2,0", "1,0", "1,0,0,0", "a,b,c", "nan,0,0", ""})
    EXPECT_EQ(Exit("'" + Program() + "' sample '" + out + "' --scene '" + bad + "'"), 2) << bad;
  EXPECT_EQ(Exit("'" + Program() + "' sample '" + out + "' --size 33x33"), 2);
  ASSERT_EQ(Exit("'" + Program() + "' sample '" + out + "' --size 640x360 --scene 1.2,0.05,-0.1"), 0);
  const Truth truth = ReadTruth(out + ".truth.json");
  EXPECT_EQ(truth.frames, 60);
}
