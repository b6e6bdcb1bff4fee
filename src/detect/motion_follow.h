// Following the ball by its motion. On footage a camera records the white test loses the ball
// where it is a few pixels across, over pale stands or a white uniform, or mixed by the encoder
// with a glove's colour. Here each frame is compared with a background made of its neighbours
// (where the ball is elsewhere): what stands out brighter and small is a spot, and the spots
// that move along one smooth path through the frames are the ball.
#pragma once

#include <cstddef>
#include <vector>

#include "workspace/image.h"

// A part of the presented frames, cut out in order: every picture of one size, with the frame
// coordinates of its pixel (0, 0).
struct RegionFrames {
  int x0 = 0, y0 = 0;
  std::vector<ImageBuffer> pictures;
};

// The rectangle [c0, c1) x [r0, r1) of the frame, in which spots may stand.
struct SpotArea {
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};

struct MovingSpot {
  float x = 0, y = 0;   // frame coordinates; pixel (x, y) stands for its centre, x + 0.5, y + 0.5
  float strength = 0;   // how far the spot's blob stands out of the background
  bool darker = false;  // darker than the background, not brighter
};

// The spots of picture t brighter than the background, and those darker (as a ball in shade is
// before a sunlit field), each strongest first (at most a dozen). The background is the median
// of the pictures gap and 2 gap before and after t (two at least); scale is the frame's width
// against 1280 pixels, which sets the ball's size the spots are looked for at.
struct MovingSpots {
  std::vector<MovingSpot> brighter, darker;
};
MovingSpots FindMovingSpots(const RegionFrames& frames, size_t t, int gap, float scale, const SpotArea& area);

// The least-squares line through the n points (t, v), or with five points and more the parabola,
// at `at`; the last value where the points fix neither.
double PredictAlong(const double* t, const double* v, size_t n, double at);

struct FollowedSpot {
  int index = 0;  // the picture's
  MovingSpot spot;
};

// The longest path of spots, one per picture and at most two pictures missing in a row, along
// which the motion is smooth: each spot lies where the path's last few predict it. Empty when
// no three pictures in a row show a spot moving steadily. frameWidth bounds a step's length.
// The path starts from bright spots; the darker ones (by picture, or none) may carry it on
// where the ball flies through shade.
std::vector<FollowedSpot> FollowSpots(const std::vector<std::vector<MovingSpot>>& spots, float scale,
                                      int frameWidth, const std::vector<std::vector<MovingSpot>>& darker = {});
