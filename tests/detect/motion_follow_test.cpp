// The ball followed by its motion: a small ball over stands as pale as itself and beside a
// moving arm, shrinking as it flies away; a ball that comes to rest in the glove; nothing that
// moves; pictures that do not fit together.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "detect/motion_follow.h"

namespace {

constexpr int kW = 320, kH = 180;

struct Ball {
  double x, y, diameter;
};

// A pale band of stands over striped grass; a skin-coloured arm swinging down to the left; the
// ball, a shade brighter than the stands.
ImageBuffer Scene(const Ball* ball, double armX) {
  ImageBuffer image(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = image.Pixel(x, y);
      if (y >= 110) {
        p[0] = p[1] = p[2] = uint8_t(200 + (x * 7 + y * 3) % 11);
      } else {
        const bool stripe = (x / 20) % 2 == 0;
        p[0] = 50, p[1] = uint8_t(stripe ? 120 : 105), p[2] = 44;
      }
      if (std::fabs(x - armX) < 8 && y > 60 && y < 140) p[0] = 210, p[1] = 150, p[2] = 120;
      if (ball && std::hypot(x + 0.5 - ball->x, y + 0.5 - ball->y) <= ball->diameter / 2)
        p[0] = p[1] = p[2] = 245;
    }
  return image;
}

// The ball's flight away from the camera, as a phone behind the pitcher films it: it slows
// down in the picture from 7 to under 4 pixels a frame and shrinks from 9 to 3 pixels, starting
// over the stands. From frame `rest` of the flight on it stands where it was.
Ball FlightAt(int frame, int rest) {
  const int t = std::min(frame, rest);
  const double depth = 1.0 + 0.15 * t;
  return {150.0 + 1.0 * t, 160.0 - 7.0 * t + 0.13 * t * t, 9.0 / depth};
}

RegionFrames Frames(int count, int first, int rest) {
  RegionFrames frames;
  for (int f = 0; f < count; ++f) {
    const Ball ball = FlightAt(f - first, rest - first);
    frames.pictures.push_back(Scene(f >= first ? &ball : nullptr, 120.0 - 4.0 * f));
  }
  return frames;
}

std::vector<FollowedSpot> Follow(const RegionFrames& frames) {
  std::vector<std::vector<MovingSpot>> spots;
  for (size_t t = 0; t < frames.pictures.size(); ++t)
    spots.push_back(FindMovingSpots(frames, t, 1, 0.5f, {0, kW, 0, kH}).brighter);
  return FollowSpots(spots, 0.5f, kW);
}

}  // namespace

TEST(MotionFollow, FollowsASmallBallOverPaleStandsAndPastAMovingArm) {
  const int first = 3;
  const RegionFrames frames = Frames(18, first, 1000);
  const std::vector<FollowedSpot> path = Follow(frames);
  ASSERT_GE(path.size(), 12u);
  for (const FollowedSpot& f : path) {
    ASSERT_GE(f.index, first);
    const Ball ball = FlightAt(f.index - first, 1000);
    EXPECT_LE(std::hypot(f.spot.x - ball.x, f.spot.y - ball.y), 1.0) << "picture " << f.index;
  }
  // The whole flight but the two pictures at the clip's end, whose background lacks the later
  // half.
  EXPECT_LE(path.front().index, first + 1);
  EXPECT_GE(path.back().index, 15);
}

TEST(MotionFollow, EndsAtTheFirstPictureOfTheBallAtRest) {
  const int first = 2, rest = 12;
  const std::vector<FollowedSpot> path = Follow(Frames(20, first, rest));
  ASSERT_FALSE(path.empty());
  // At rest the ball is in the background of the pictures after the first: no spot there.
  EXPECT_LE(path.back().index, rest);
  EXPECT_GE(path.back().index, rest - 1);
}

TEST(MotionFollow, NothingMovingOrPicturesThatDoNotFitGiveNothing) {
  RegionFrames still;
  for (int f = 0; f < 10; ++f) still.pictures.push_back(Scene(nullptr, 120.0));
  EXPECT_TRUE(Follow(still).empty());

  RegionFrames mixed = Frames(10, 0, 1000);
  mixed.pictures[4] = ImageBuffer(kW / 2, kH);
  EXPECT_TRUE(FindMovingSpots(mixed, 3, 1, 0.5f, {0, kW, 0, kH}).brighter.empty());
  // A background needs two neighbours; a gap of 0 or a picture beyond the last is no picture.
  RegionFrames two = Frames(2, 0, 1000);
  EXPECT_TRUE(FindMovingSpots(two, 0, 1, 0.5f, {0, kW, 0, kH}).brighter.empty());
  EXPECT_TRUE(FindMovingSpots(mixed, 3, 0, 0.5f, {0, kW, 0, kH}).brighter.empty());
  EXPECT_TRUE(FindMovingSpots(mixed, 10, 1, 0.5f, {0, kW, 0, kH}).brighter.empty());
  EXPECT_TRUE(FollowSpots({}, 0.5f, kW).empty());
}
