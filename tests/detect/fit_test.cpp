// Fit to Clip: the moving ball it sees, the flight it picks, and the settings it derives from
// drawn clips whose ball is known.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "app/script.h"
#include "detect/detect.h"
#include "detect/fit.h"
#include "support/fixtures.h"
#include "video/clip_writer.h"
#include "trace/sample_truth.h"
#include "video/sample.h"
#include "workspace/parameters.h"

namespace {

// Pixels are judged by their centres, half a pixel in from their corner. A disc of radius 8 around
// (150, 120) therefore covers columns 142 to 157, which is 16 pixels and matches the diameter the
// test expects. The whole image is scanned, so a disc that sticks out is simply cut.
void FillDisc(ImageBuffer& image, double cx, double cy, double r, uint8_t value) {
  for (int y = 0; y < image.m_nHeight; ++y)
    for (int x = 0; x < image.m_nWidth; ++x)
      if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
        for (int c = 0; c < 3; ++c) image.Pixel(x, y)[c] = value;
}

// x1 and y1 are exclusive, and nothing is clipped: the rectangle must lie inside the image.
void FillRect(ImageBuffer& image, int x0, int y0, int x1, int y1, uint8_t value) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) image.Pixel(x, y)[c] = value;
}

// The background is one flat colour without noise, so two such images differ only where a shape
// was drawn.
ImageBuffer Grass(int w, int h) {
  ImageBuffer image(w, h);
  for (size_t i = 0; i < image.bytes.size(); i += 3) image.bytes[i] = 50, image.bytes[i + 1] = 116, image.bytes[i + 2] = 44;
  return image;
}

// Opens the clip in a fresh workspace through the script's `open`.
void Open(TestWorkspace& t, const std::string& clip) {
  // ASSERT needs a function returning void, and on failure it leaves only this helper: the test is
  // marked as failed, but the caller carries on.
  std::ostringstream out, err;
  ASSERT_EQ(RunScriptText(t.ws, "open \"" + clip + "\"\n", out, err), 0) << err.str();
}

std::string Value(const Workspace& ws, const char* name) {
  std::string v;
  GetParameter(ws, name, &v);
  return v;
}

}  // namespace

// Draws a previous and a current frame for each case and checks what MovingWhiteBlobs reports. The
// ball's old place also changes, from white to grass, yet a moved ball must give one sighting, at
// its new place.
TEST(FitBlobs, OnlyARoundWhiteBlobThatMovedIsASighting) {
  struct Case {
    const char* what;
    bool moved, bar;
    int q;
    size_t sightings;
  };
  const Case cases[] = {
      {"a ball that moved", true, false, 1, 1},
      {"the same on a coarser grid", true, false, 2, 1},
      {"a ball that stood still", false, false, 1, 0},
      {"a white bar that appeared", true, true, 1, 0},
  };
  for (const Case& c : cases) {
    ImageBuffer before = Grass(320, 240), now = Grass(320, 240);
    if (c.bar) {
      // The bar is 160 x 6 pixels, white and absent from the previous frame, so only its shape can
      // rule it out.
      FillRect(now, 40, 100, 200, 106, 250);
    } else {
      // A ball that moved starts 50 pixels to the left, far enough for the two discs not to
      // overlap. One that stood still is drawn at the same place in both frames.
      FillDisc(before, c.moved ? 100 : 150, 120, 8, 250);
      FillDisc(now, 150, 120, 8, 250);
    }
    // The 7 is the frame number, which must come back unchanged in the sighting. The position and
    // size tolerances below also have to cover the grid step of 2.
    const std::vector<BallSighting2D> s = MovingWhiteBlobs(before, now, 7, c.q, 150, 35);
    ASSERT_EQ(s.size(), c.sightings) << c.what;
    if (s.empty()) continue;
    EXPECT_EQ(s[0].frame, 7) << c.what;
    EXPECT_NEAR(s[0].x, 150, 1.0) << c.what;
    EXPECT_NEAR(s[0].y, 120, 1.0) << c.what;
    EXPECT_NEAR(s[0].diameter, 16, 1.5) << c.what;
  }
  // Frames of different sizes, or a grid step below one, give nothing and never crash.
  EXPECT_TRUE(MovingWhiteBlobs(Grass(320, 240), Grass(160, 120), 1, 1, 150, 35).empty());
  EXPECT_TRUE(MovingWhiteBlobs(Grass(320, 240), Grass(320, 240), 1, 0, 150, 35).empty());
}

// A previous frame brought onto the current one is right to a fraction of a pixel: with a
// slack, a small white mark a pixel off is no new blob, while the ball that flew still is.
TEST(FitBlobs, WithASlackAWhiteMarkAPixelOffIsNotNew) {
  ImageBuffer before = Grass(320, 240), now = Grass(320, 240);
  // The 3 x 3 mark shifts by one pixel each way, from columns 60 to 62 to columns 61 to 63, so
  // every new pixel lies within one pixel of an old one.
  FillRect(before, 60, 60, 63, 63, 250);
  FillRect(now, 61, 61, 64, 64, 250);
  FillDisc(before, 140, 120, 5, 250);
  // The ball moves 11 pixels with a radius of 5: its old disc ends at column 144 and its new one
  // begins at 146. A slack of one pixel therefore takes nothing from it, and its diameter is still
  // 10.
  FillDisc(now, 151, 120, 5, 250);
  const std::vector<BallSighting2D> plain = MovingWhiteBlobs(before, now, 3, 1, 150, 35);
  const std::vector<BallSighting2D> steady = MovingWhiteBlobs(before, now, 3, 1, 150, 35, 1);
  // Without slack both the mark and the ball are sightings; this shows that the mark is large
  // enough to be reported, so its absence from the second result is due to the slack.
  EXPECT_EQ(plain.size(), 2u);
  ASSERT_EQ(steady.size(), 1u);
  EXPECT_NEAR(steady[0].x, 151, 1.0);
  EXPECT_NEAR(steady[0].diameter, 10, 1.5);
}

TEST(FitFlight, TheLongestSteadyRunIsTheFlight) {
  auto at = [](int frame, double x, double y, double d = 10) { return BallSighting2D{frame, x, y, d}; };
  struct Case {
    const char* what;
    std::vector<std::vector<BallSighting2D>> looks;
    std::vector<int> frames;  // of the flight found
  };
  const Case cases[] = {
      {"a steady flight beside a white thing that flickers",
       {{at(1, 10, 100)}, {at(2, 22, 98), at(2, 300, 20)}, {at(3, 34, 95)}, {at(4, 46, 91), at(4, 300, 20)}},
       {1, 2, 3, 4}},
      {"a look without the ball is passed over", {{at(1, 10, 100)}, {at(2, 22, 98)}, {}, {at(4, 46, 91)}}, {1, 2, 4}},
      {"two sightings are no flight", {{at(1, 10, 100)}, {at(2, 22, 98)}}, {}},
      {"a turn back breaks the run", {{at(1, 10, 100)}, {at(2, 22, 100)}, {at(3, 10, 100)}}, {}},
      {"a stray blob taken for the ball's predecessor does not bar the ball's run",
       {{at(21, 1010.5, 546.5, 5.9)}, {at(25, 1054.5, 551.4, 9.0)}, {at(29, 1061.1, 530.7, 7.6)},
        {at(33, 1064.5, 513.5, 5.9)}},
       {25, 29, 33}},
      {"of two runs as long, not a flicker that crawls and then jumps",
       {{at(9, 962, 235, 4.7), at(9, 1054, 551, 9.0)}, {at(13, 965, 242, 3.9), at(13, 1060, 529, 7.4)},
        {at(17, 966, 246, 4.8), at(17, 1065, 512, 6.4)}, {}, {at(25, 1004, 276, 3.6), at(25, 1069, 498, 5.8)}},
       {9, 13, 17, 25}},
      {"a blob twice the size is another thing",
       {{at(1, 10, 100)}, {at(2, 22, 98)}, {at(3, 34, 95, 25)}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> frames;
    for (const BallSighting2D& s : LongestFlight(c.looks)) frames.push_back(s.frame);
    EXPECT_EQ(frames, c.frames) << c.what;
  }
}

// Writes sample clips of different size, frame rate and scene placement, fits to each one, and
// compares the settings with values worked out from the ball path that the sample generator itself
// reports.
TEST(FitToClip, TheSettingsFollowTheBallsSizeStepAndPlace) {
  struct Case {
    int width, height, fps;
    double zoom, dx, dy;
  };
  const Case cases[] = {
      {320, 240, 30, 1.0, 0.0, 0.0},
      {640, 480, 240, 1.25, -0.1, -0.12},
      {1280, 720, 30, 0.8, 0.1, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.fps);
    SampleOptions sample;
    sample.width = c.width, sample.height = c.height;
    // The rate is passed as a fraction: 30 becomes 30000/1001, about 29.97 frames a second.
    ASSERT_TRUE(SetSampleRate(sample, c.fps * 1000, 1001));
    sample.sceneZoom = c.zoom, sample.sceneShiftX = c.dx, sample.sceneShiftY = c.dy;
    // Declared before the workspace, so it is destroyed after it and outlives the workspace that
    // has the clip open.
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteSampleClip(dir.File("pitch.avi"), sample, &error)) << error;
    TestWorkspace t;
    Open(t, dir.File("pitch.avi"));
    const FitReport report = FitToClip(t.ws);
    ASSERT_TRUE(report.found) << report.Summary();
    EXPECT_EQ(t.ws.m_nFrameNumber, 1) << "the video is back at its first frame";

    const std::vector<BallSighting> path = SampleBallPath(sample);
    // The expected window grows in proportion to the ball: a diameter of 22.4 pixels asks for 14 *
    // 22.4 / 11.2 = 28 rows, give or take 15 percent, or 4.2 rows.
    const double diameter = 2 * path.front().radius;
    // The window holds the ball with the defaults' share of it (14 rows for 11.2 pixels).
    EXPECT_NEAR(t.ws.m_nSearchWindowSize, 14 * diameter / 11.2, 0.15 * 14 * diameter / 11.2);
    // The stride shows the ball about its own size apart.
    const double step = std::hypot(path[1].x - path[0].x, path[1].y - path[0].y) / (path[1].frame - path[0].frame);
    // The step is the ball's move per clip frame, and the stride turns it into the move between
    // the frames that are compared. A step of 3 pixels with a stride of 4 gives 12.
    const double presented = step * t.ws.m_nFrameStride;
    EXPECT_GE(presented, 0.8 * diameter);
    EXPECT_LE(presented, 2.0 * diameter);
    // The factor 0.95 allows a shortfall of 5 percent: for a move of 20 pixels the left side must
    // reach 28.5 rather than 30.
    EXPECT_GE(30.0f * t.ws.m_fMotionScale, 1.5 * presented * 0.95);
    // Every ball position the analysis sees can be a window's centre in the region.
    const PixelRegion r = RegionPixels(t.ws.m_fSearchRegion, c.width, c.height);
    // The region limits the windows' lower-left pixels, not their centres, so half a window is
    // taken off each ball position before the comparison. One pixel of tolerance on each side
    // absorbs rounding.
    const int N = t.ws.m_nSearchWindowSize, Ww = WindowWidth(N, t.ws.m_fWidthHeightRatio);
    for (const BallSighting& b : path) {
      if (b.frame == path.front().frame) continue;  // the release, still at the hand
      EXPECT_GE(b.x - Ww / 2.0, r.c0 - 1) << "frame " << b.frame;
      EXPECT_LT(b.x - Ww / 2.0, r.c1 + 1) << "frame " << b.frame;
      EXPECT_GE(b.y - N / 2.0, r.r0 - 1) << "frame " << b.frame;
      EXPECT_LT(b.y - N / 2.0, r.r1 + 1) << "frame " << b.frame;
    }
    // The pitcher's line is near the release, the catcher's near the flight's end.
    EXPECT_NEAR(t.ws.m_fPitcherMark.fLeft * c.width, path.front().x, 0.1 * c.width);
    EXPECT_NEAR(t.ws.m_fCatcherMark.fLeft * c.width, path.back().x, 0.1 * c.width);
    EXPECT_LT(t.ws.m_fPitcherMark.fBottom, t.ws.m_fPitcherMark.fTop);
    std::string why;
    // The fitted values must also pass the program's own check of its parameters as a set, not
    // just the separate bounds above.
    EXPECT_TRUE(CheckParameters(t.ws, &why)) << why;
    EXPECT_EQ(t.ws.m_settingOrigins["m_nSearchWindowSize"], "fitted");
  }
}

TEST(FitToClip, AValueTheUserSetStaysAndItsRecordWhole) {
  SampleOptions sample;
  sample.width = 640, sample.height = 480;
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("pitch.avi"), sample, &error)) << error;
  TestWorkspace t;
  ASSERT_TRUE(SetParameter(t.ws, "m_nSearchWindowSize", "31", &error)) << error;
  // Only one member of the region is set by hand, to show that this is enough to protect the other
  // members too.
  ASSERT_TRUE(SetParameter(t.ws, "m_fSearchRegion.fTop", "0.9", &error)) << error;
  Open(t, dir.File("pitch.avi"));
  // Copied after the clip is opened and before the fit, so a difference afterwards can only come
  // from FitToClip.
  const PositionRect region = t.ws.m_fSearchRegion;
  const FitReport report = FitToClip(t.ws);
  ASSERT_TRUE(report.found);
  EXPECT_EQ(t.ws.m_nSearchWindowSize, 31);
  EXPECT_EQ(t.ws.m_fSearchRegion.fTop, region.fTop);
  EXPECT_EQ(t.ws.m_fSearchRegion.fLeft, region.fLeft) << "a record set in part is kept whole";
  // The region is listed once under its record name, although only its fTop was set.
  EXPECT_EQ(report.kept, (std::vector<std::string>{"m_nSearchWindowSize", "m_fSearchRegion"}));
  EXPECT_NE(report.Summary().find("kept as set: m_nSearchWindowSize, m_fSearchRegion"), std::string::npos)
      << report.Summary();
  EXPECT_EQ(t.ws.m_settingOrigins["m_nSearchWindowSize"], "set");
  // Keeping some values does not stop the fit: settings the user left alone are still derived in
  // the same run.
  EXPECT_EQ(t.ws.m_settingOrigins["m_fPitcherMark.fLeft"], "fitted");
}

TEST(FitToClip, NoBallNoVideoNoChange) {
  struct Case {
    const char* what;
    bool video;
    double shiftY;  // of the sample's scene; the flight leaves the frame at 0.7
    bool empty;     // a plain grey clip
  };
  const Case cases[] = {
      {"no video open", false, 0, false},
      {"an empty scene", true, 0, true},
      {"a ball that never enters the frame", true, 0.7, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    TestWorkspace t;
    if (c.video) {
      std::string error;
      const std::string clip = dir.File("clip.avi");
      if (c.empty) {
        // Forty identical grey frames: nothing in them moves and nothing stands out.
        ASSERT_TRUE(WriteClip(clip, SampleClipFormat(), 320, 240, 40,
                              [](int, ImageBuffer& p) { std::fill(p.bytes.begin(), p.bytes.end(), uint8_t(90)); },
                              &error))
            << error;
      } else {
        SampleOptions sample;
        sample.sceneShiftY = c.shiftY;
        ASSERT_TRUE(WriteSampleClip(clip, sample, &error)) << error;
      }
      Open(t, clip);
    }
    std::vector<std::string> before;
    // All settable parameters are captured as text after the clip is opened, so changes made by
    // opening it do not count against the fit. The temporary string lives until the call returns,
    // which keeps its c_str() valid.
    for (const ParameterInfo& p : Parameters())
      if (p.settable) before.push_back(Value(t.ws, std::string(p.name).c_str()));
    const FitReport report = FitToClip(t.ws);
    EXPECT_FALSE(report.found) << c.what;
    // Only a missing video counts as an error. A clip without a ball leaves the error text empty
    // and is reported through found and the summary.
    EXPECT_EQ(report.error.empty(), c.video) << c.what;
    std::vector<std::string> after;
    for (const ParameterInfo& p : Parameters())
      if (p.settable) after.push_back(Value(t.ws, std::string(p.name).c_str()));
    EXPECT_EQ(after, before) << c.what;
    // The record of origins must stay empty as well, or an unchanged value could later pass for a
    // fitted one.
    EXPECT_TRUE(t.ws.m_settingOrigins.empty()) << c.what;
    EXPECT_NE(report.Summary().find(c.video ? "no moving ball was found" : "no video is open"), std::string::npos)
        << report.Summary();
  }
}

TEST(FitToClip, IsAButtonThatSaysWhatItDid) {
  SampleOptions sample;
  sample.width = 640, sample.height = 480;
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("pitch.avi"), sample, &error)) << error;
  TestWorkspace t;
  std::ostringstream out, err;
  ASSERT_EQ(RunScriptText(t.ws,
                          "open \"" + dir.File("pitch.avi") + "\"\npress \"Fit to Clip\"\nprint m_nSearchWindowSize\n",
                          out, err),
            0)
      << err.str();
  // The output holds nothing but the printed number, so open and press must not write to it.
  EXPECT_EQ(out.str(), "28\n");
  // rfind with position 0 returns 0 only if the status begins with this text; the region's numbers
  // after it are left open.
  EXPECT_EQ(t.ws.m_strStatus.rfind("Fitted to the Clip: window 28, region ", 0), 0u) << t.ws.m_strStatus;
}

// On a shaken clip the plain look's moving blobs are the scene's edges; looked at steady, the
// ball is found as on a still clip: its size, its move a frame, and a camera drift measured.
TEST(FitToClip, TheSteadyLookFindsTheBallOfAShakenClip) {
  for (int shake : {2, 4, 8})
    for (unsigned seed : {1u, 2u, 3u}) {
      SampleOptions sample;
      sample.shakePixels = shake, sample.shakeSeed = seed, sample.edges = true;
      TempDir dir;
      std::string error;
      ASSERT_TRUE(WriteSampleClip(dir.File("shaken.avi"), sample, &error)) << error;
      TestWorkspace t;
      Open(t, dir.File("shaken.avi"));
      // Both looks measure the same open clip. The plain one is only printed for comparison; the
      // checks below are all on the steady one.
      const FitReport steady = MeasureClip(t.ws, true);
      const FitReport plain = MeasureClip(t.ws, false);
      std::printf("shake %d, seed %u: plain a ball of %.1f px, steady %.1f px in %d of %d looks, drift %.1f\n",
                  shake, seed, plain.diameter, steady.diameter, steady.sightings, steady.looksOverFlight, steady.drift);
      ASSERT_TRUE(steady.found) << shake << " " << seed;
      EXPECT_TRUE(steady.steady);
      // The expected size and move are the same for all nine combinations of shake and seed,
      // because steadying should remove the effect of the camera.
      EXPECT_NEAR(steady.diameter, 10.2, 1.0) << shake << " " << seed;
      EXPECT_NEAR(steady.stepPerFrame, 11.1, 1.0) << shake << " " << seed;
      EXPECT_GE(steady.sightings, 6) << shake << " " << seed;
      // The measured drift has to grow with the shake: more than 1 pixel for a shake of 2, more
      // than 4 for a shake of 8.
      EXPECT_GT(steady.drift, 0.5 * shake) << shake << " " << seed;
      EXPECT_NE(steady.Summary().find("frames looked at, steadied)"), std::string::npos) << steady.Summary();
    }
}

// A clip filmed from behind the pitcher: a ball of under 5 px falling down the picture. The
// element and the window's fill let a ball of 3 px through, and the marks point the flight's
// way, so that Relate keeps its steps; a ball of the defaults' size keeps the defaults' filter.
TEST(FitToClip, ASmallBallFallingDownThePictureGetsAFilterAndMarksThatKeepIt) {
  TestWorkspace t;
  t.ws.m_nWidth = 1280, t.ws.m_nHeight = 720;
  struct Case {
    const char* what;
    double diameter, endY;
    bool smallFilter;
    double lastDiameter = 0;  // of the last sighting, when not the median's
  } const cases[] = {
      {"a small ball falling from behind the pitcher", 4.8, 320, true},
      {"a ball of the defaults' size, flying across", 11, 390, false},
      {"a ball flying away, 9 px at the median and 4 at the end", 9, 320, true, 4},
      {"a ball of the defaults' size seen a little smaller at the end", 11, 390, false, 9},
  };
  for (const Case& c : cases) {
    FitReport r;
    r.found = true;
    r.diameter = c.diameter;
    r.stepPerFrame = 4;
    r.first = {12, 699, 380, c.lastDiameter > 0 ? 2.5 * c.lastDiameter : c.diameter};
    r.last = {26, 712, c.endY, c.lastDiameter > 0 ? c.lastDiameter : c.diameter};
    r.box = {699, 712, std::min(380.0, c.endY), std::max(380.0, c.endY)};
    std::map<std::string, std::string> s;
    for (const auto& [name, value] : SettingsForFlight(r, t.ws)) s[name] = value;
    EXPECT_EQ(s.count("m_nSEWidth") == 1 && s["m_nSEWidth"] == "2" && s["m_nSEHeight"] == "2", c.smallFilter) << c.what;
    EXPECT_EQ(s.count("m_fBallWindowRatio") == 1, c.smallFilter) << c.what;
    // Such a ball is also found by its motion, and placed at its marked pixels' centre.
    EXPECT_EQ(s.count("m_bFindMovingBright") == 1, c.smallFilter) << c.what;
    EXPECT_EQ(s.count("m_bRefinePositions") == 1, c.smallFilter) << c.what;
    // The feet's way from the pitcher's mark to the catcher's goes with the flight.
    const double feetX = (std::stod(s["m_fCatcherMark.fLeft"]) - std::stod(s["m_fPitcherMark.fLeft"])) * 1280;
    const double feetY = (std::stod(s["m_fCatcherMark.fBottom"]) - std::stod(s["m_fPitcherMark.fBottom"])) * 720;
    EXPECT_GE(feetX * (r.last.x - r.first.x) + feetY * (r.last.y - r.first.y), 0) << c.what;
  }
}
