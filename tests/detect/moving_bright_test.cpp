// A ball over a pale background and a ball of a few pixels: found by its motion where the white
// test finds nothing new, by the fit's second look and by the analysis' marks.
#include <gtest/gtest.h>

#include <cmath>

#include "detect/detect.h"
#include "detect/fit.h"

namespace {

constexpr int kW = 80, kH = 60;
// The stands behind the release: pale and colourless, so white themselves.
constexpr int kBandBottom = 40;
constexpr uint8_t kGrassGrey = 70, kStands = 185, kBall = 240;

// A disc of the given diameter centred at (cx, cy), in image coordinates.
bool InDisc(int x, int y, double cx, double cy, double diameter) {
  return std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= diameter / 2;
}

ImageBuffer Scene(double cx, double cy, double diameter, uint8_t ball = kBall) {
  ImageBuffer image(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = image.Pixel(x, y);
      const bool band = y >= kBandBottom;
      p[0] = p[1] = p[2] = band ? kStands : kGrassGrey;
      if (!band) p[0] = 50, p[1] = 116, p[2] = 44;
      if (diameter > 0 && InDisc(x, y, cx, cy, diameter)) p[0] = p[1] = p[2] = ball;
    }
  return image;
}

GreyPatch Grey(const ImageBuffer& image, int frame) {
  GreyPatch g;
  g.frame = frame, g.width = image.m_nWidth, g.height = image.m_nHeight;
  for (int y = 0; y < image.m_nHeight; ++y)
    for (int x = 0; x < image.m_nWidth; ++x) {
      const uint8_t* p = image.Pixel(x, y);
      g.values.push_back(uint8_t((p[0] + p[1] + p[2]) / 3));
    }
  return g;
}

PositionRect WholeFrame() { return {1.0f, 0.0f, 0.0f, 1.0f}; }

}  // namespace

// Why the fit's first look misses it: over the pale band nothing new is white.
TEST(MovingBright, TheWhiteBlobsMissABallOverThePaleStands) {
  const ImageBuffer before = Scene(20, 50, 6), now = Scene(28, 48, 6);
  EXPECT_TRUE(MovingWhiteBlobs(before, now, 2, 1, 150, 35).empty());
  // Over the grass the same ball is a sighting.
  EXPECT_EQ(MovingWhiteBlobs(Scene(20, 20, 6), Scene(28, 18, 6), 2, 1, 150, 35).size(), 1u);
}

TEST(MovingBright, TheBallIsTheBrightBlobThatIsNeitherWhereItWasNorWhereItWillBe) {
  struct Case {
    const char* what;
    double x, y, diameter;  // the ball in the look between
    uint8_t ball;
    bool standsStill;
    bool found;
  };
  const Case cases[] = {
      {"a 3 px ball over the pale stands", 30, 50, 3, kBall, false, true},
      {"a 3 px ball over the grass", 30, 20, 3, kBall, false, true},
      {"a ball at rest (in the glove)", 30, 20, 4, kBall, true, false},
      {"a grey thing darker than a ball", 30, 20, 4, 100, false, false},
      {"a speck of one pixel", 30.5, 20.5, 1, kBall, false, false},
  };
  for (const Case& c : cases) {
    const ImageBuffer middle = Scene(c.x, c.y, c.diameter, c.ball);
    const ImageBuffer before = c.standsStill ? middle : Scene(c.x - 8, c.y + 2, c.diameter, c.ball);
    const ImageBuffer after = c.standsStill ? middle : Scene(c.x + 8, c.y - 2, c.diameter, c.ball);
    const GreyPatch b = Grey(before, 1), n = Grey(middle, 2), a = Grey(after, 3);
    const std::optional<BallSighting2D> s = BrightMovingBlob(&b, n, &a, c.x + 1, c.y - 1, 6);
    ASSERT_EQ(s.has_value(), c.found) << c.what;
    if (!s) continue;
    EXPECT_EQ(s->frame, 2) << c.what;
    EXPECT_NEAR(s->x, c.x, 0.6) << c.what;
    EXPECT_NEAR(s->y, c.y, 0.6) << c.what;
  }
  // Without either neighbouring look there is nothing to tell motion by.
  const GreyPatch only = Grey(Scene(30, 20, 3), 2);
  EXPECT_FALSE(BrightMovingBlob(nullptr, only, nullptr, 30, 20, 6).has_value());
}

// The first look saw three sightings over the grass; the flight starts over the stands and ends,
// 3 px across, at rest in the glove. The follow goes back over the stands and on to the catch.
TEST(MovingBright, AShortRunIsFollowedOutToTheWholeFlight) {
  // Looks 1 .. 12, 2 clip frames apart; the ball flies from look 2 to look 10, then rests.
  std::vector<GreyPatch> looks;
  std::vector<BallSighting2D> truth;
  for (int look = 1; look <= 12; ++look) {
    const int step = std::clamp(look, 2, 10) - 2;  // 0 at the release, 8 at the catch
    const double x = 14 + 5.0 * step, y = 52 - 4.5 * step, d = 8 - 0.6 * step;
    const bool inHand = look < 2;
    looks.push_back(Grey(Scene(x, y, inHand ? 0 : d), 1 + 2 * (look - 1)));
    truth.push_back({1 + 2 * (look - 1), x, y, d});
  }
  // Looks 5, 6, 7 as the white blobs saw them.
  const std::vector<BallSighting2D> run = {truth[4], truth[5], truth[6]};
  const std::vector<BallSighting2D> flight = FollowFlight(looks, run);
  ASSERT_FALSE(flight.empty());
  // From the release (look 2, over the stands) to the last look before the ball came to rest.
  EXPECT_EQ(flight.front().frame, truth[1].frame);
  EXPECT_EQ(flight.back().frame, truth[8].frame);
  for (const BallSighting2D& s : flight) {
    const BallSighting2D& t = truth[size_t((s.frame - 1) / 2)];
    EXPECT_NEAR(s.x, t.x, 1.0) << "frame " << s.frame;
    EXPECT_NEAR(s.y, t.y, 1.0) << "frame " << s.frame;
  }
  // A run too short to give a way stays as it is.
  EXPECT_EQ(FollowFlight(looks, {truth[4]}).size(), 1u);
}

TEST(MovingBright, TheAnalysisMarksWhatBrightenedAndLeavesTheStandsAndSkin) {
  ImageBuffer before = Scene(20, 50, 0), now = Scene(30, 50, 3), map(kW, kH);
  // A hand (skin) that moved in, below the stands.
  for (int y = 10; y < 16; ++y)
    for (int x = 60; x < 66; ++x) {
      uint8_t* p = now.Pixel(x, y);
      p[0] = 230, p[1] = 170, p[2] = 140;
    }
  const MarkedArea white = FindWhitePixels(&now, &map, 150, 35, WholeFrame());
  const MarkedArea marks = MarkMovingBrightPixels(&now, &before, &map, 150, 35, 25, WholeFrame(), white);
  int ball = 0, elsewhere = 0, hand = 0, disc = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      disc += InDisc(x, y, 30, 50, 3);
      if (map.Pixel(x, y)[0] != 255) continue;
      if (InDisc(x, y, 30, 50, 3)) ++ball;
      else if (x >= 60 && y < 16) ++hand;
      else if (y < kBandBottom) ++elsewhere;
    }
  EXPECT_EQ(ball, disc) << "the ball's pixels are marked";
  EXPECT_EQ(hand, 0) << "skin is not the ball's colour";
  EXPECT_EQ(elsewhere, 0);
  // The marks' area takes in the ball's (the white test's alone is the whole band).
  EXPECT_LE(marks.y0, 49);
  // Frames of another size change nothing.
  ImageBuffer small(10, 10), map2(kW, kH);
  const MarkedArea same = MarkMovingBrightPixels(&small, &before, &map2, 150, 35, 25, WholeFrame(), white);
  EXPECT_EQ(same.y0, white.y0);
  EXPECT_EQ(same.x1, white.x1);
}
