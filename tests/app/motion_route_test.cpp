// The frames the ball is followed in: the search region cut out with a margin, a 4K frame in
// 2 x 2 blocks, and the spots found frame by frame as a pass captures them, the same as over
// the whole clip at once.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/motion_route.h"
#include "support/fixtures.h"

namespace {

// A grey field with a white ball of 6 % of the width moving across it, frame by frame.
ImageBuffer Frame(int width, int height, int frame) {
  ImageBuffer picture(width, height);
  const double cx = width * (0.35 + 0.02 * frame), cy = height * (0.7 - 0.015 * frame), r = width * 0.006;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.Pixel(x, y);
      const bool ball = std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r;
      p[0] = ball ? 240 : uint8_t(60 + (x * 7 + y * 3) % 9);
      p[1] = ball ? 240 : uint8_t(110 + (x * 5 + y) % 7);
      p[2] = ball ? 240 : 50;
    }
  return picture;
}

// The cut of a frame as the follower takes it: block x block pixels averaged, rounded.
ImageBuffer Cut(const ImageBuffer& frame, const RegionCut& cut) {
  ImageBuffer part(cut.w, cut.h);
  const int k = cut.block;
  for (int y = 0; y < cut.h; ++y)
    for (int x = 0; x < cut.w; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = 0; j < k; ++j)
          for (int i = 0; i < k; ++i) sum += frame.Pixel(k * (cut.x0 + x) + i, k * (cut.y0 + y) + j)[c];
        part.Pixel(x, y)[c] = uint8_t((sum + k * k / 2) / (k * k));
      }
  return part;
}

bool SameSpots(const std::vector<MovingSpot>& a, const std::vector<MovingSpot>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].strength != b[i].strength || a[i].darker != b[i].darker)
      return false;
  return true;
}

}  // namespace

TEST(FollowedFrames, SpotsFoundAsAPassGoesAreThoseOfTheWholeClip) {
  const PositionRect region{0.8f, 0.3f, 0.28f, 0.75f};  // top, bottom, left, right
  for (const int width : {1280, 3840}) {
    SCOPED_TRACE(width);
    TestWorkspace t;
    const int height = width * 9 / 16;
    t.ws.m_nWidth = width, t.ws.m_nHeight = height;
    const RegionCut cut = CutFor(t.ws, region);
    ASSERT_EQ(cut.block, width > 2560 ? 2 : 1);
    // The region itself, in blocks, lies inside the cut with room on every side.
    EXPECT_EQ(cut.area.c0, int(0.28 * width / cut.block));
    EXPECT_GT(cut.area.c0, cut.x0);
    EXPECT_LT(cut.area.c1, cut.x0 + cut.w);
    EXPECT_GT(cut.area.r0, cut.y0);
    EXPECT_LT(cut.area.r1, cut.y0 + cut.h);

    for (const int gap : {1, 2}) {
      SpotCollector collector;
      collector.Restart(t.ws, cut, gap);
      RegionFrames whole;
      whole.x0 = cut.x0, whole.y0 = cut.y0;
      const int frames = 12;
      for (int f = 0; f < frames; ++f) {
        const ImageBuffer frame = Frame(width, height, f);
        ASSERT_TRUE(collector.Add(frame));
        whole.pictures.push_back(Cut(frame, cut));
      }
      collector.Finish();
      ASSERT_TRUE(collector.Holds(cut, gap));
      ASSERT_EQ(collector.Spots().size(), size_t(frames));
      int withBall = 0;
      for (int f = 0; f < frames; ++f) {
        const MovingSpots expected = FindMovingSpots(whole, size_t(f), gap, cut.scale, cut.area);
        EXPECT_TRUE(SameSpots(collector.Spots()[size_t(f)].brighter, expected.brighter)) << "frame " << f;
        EXPECT_TRUE(SameSpots(collector.Spots()[size_t(f)].darker, expected.darker)) << "frame " << f;
        withBall += !expected.brighter.empty();
      }
      EXPECT_EQ(withBall, frames) << "gap " << gap;
      EXPECT_FALSE(collector.Holds(cut, gap + 1));
    }
  }
}

TEST(FollowedFrames, APictureOfAnotherSizeEndsThePassesSpots) {
  TestWorkspace t;
  t.ws.m_nWidth = 640, t.ws.m_nHeight = 360;
  const RegionCut cut = CutFor(t.ws, {0.8f, 0.3f, 0.28f, 0.75f});
  SpotCollector collector;
  collector.Restart(t.ws, cut, 1);
  ASSERT_TRUE(collector.Add(Frame(640, 360, 0)));
  EXPECT_FALSE(collector.Add(Frame(320, 360, 1)));
  EXPECT_FALSE(collector.Add(Frame(640, 360, 2)));
  collector.Finish();
  EXPECT_FALSE(collector.Holds(cut, 1));
  // A frame too small to follow in has no cut.
  t.ws.m_nWidth = 20, t.ws.m_nHeight = 20;
  EXPECT_EQ(CutFor(t.ws, {0.8f, 0.3f, 0.28f, 0.75f}).w, 0);
}
