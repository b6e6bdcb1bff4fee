// The store's bound: 44 MB at 1280 x 720, as many frames for smaller ones, no more bytes for
// larger ones, and nothing where it would hold too few frames to cover a flight.
#include <gtest/gtest.h>

#include "runs/kept_frames_run.h"

TEST(KeptFramesBound, ScalesWithTheFrameUpTo1280By720AndKeepsNothingForTooFewFrames) {
  const struct {
    long long width, height;
    size_t bound;
  } cases[] = {
      {1280, 720, kKeptBytesAt720p},
      {640, 360, kKeptBytesAt720p / 4},
      {320, 240, size_t(double(kKeptBytesAt720p) * 76800.0 / 921600.0)},
      {1920, 1080, kKeptBytesAt720p},  // 14 frames
      {2560, 1440, kKeptBytesAt720p},  // 8 frames
      {3840, 2160, 0},                 // 3 frames
      {0, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KeptFramesBound(c.width * c.height), c.bound) << c.width << " x " << c.height;
}
