// The frames the ball is followed in: the search region cut out with a margin, a 4K frame in
// 2 x 2 blocks, and the bound past which nothing is kept.
#include <gtest/gtest.h>

#include "analysis/motion_route.h"
#include "support/fixtures.h"

namespace {

ImageBuffer Picture(int width, int height) {
  ImageBuffer picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) picture.Pixel(x, y)[c] = uint8_t((x * 7 + y * 3 + c * 50) % 256);
  return picture;
}

}  // namespace

TEST(FollowedFrames, TheRegionIsCutWithAMarginAndA4KFrameInBlocks) {
  TestWorkspace t;
  const PositionRect region{0.8f, 0.3f, 0.28f, 0.75f};  // top, bottom, left, right
  for (const int width : {1280, 3840}) {
    const int height = width * 9 / 16;
    t.ws.m_nWidth = width, t.ws.m_nHeight = height;
    const RegionCut cut = CutFor(t.ws, region);
    const int block = width > 2560 ? 2 : 1;
    ASSERT_EQ(cut.block, block) << width;
    // The region itself, in blocks, lies inside the cut with room on every side.
    EXPECT_EQ(cut.area.c0, int(0.28 * width / block)) << width;
    EXPECT_GT(cut.area.c0, cut.x0) << width;
    EXPECT_LT(cut.area.c1, cut.x0 + cut.w) << width;
    EXPECT_GT(cut.area.r0, cut.y0) << width;
    EXPECT_LT(cut.area.r1, cut.y0 + cut.h) << width;

    RegionCollector collector;
    collector.Restart(t.ws, cut);
    const ImageBuffer picture = Picture(width, height);
    ASSERT_TRUE(collector.Add(picture));
    ASSERT_TRUE(collector.Holds(cut));
    const ImageBuffer& part = collector.Frames().pictures.front();
    for (const auto [x, y] : {std::pair{0, 0}, std::pair{cut.w - 1, cut.h - 1}, std::pair{cut.w / 2, 3}})
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = 0; j < block; ++j)
          for (int i = 0; i < block; ++i)
            sum += picture.Pixel(block * (cut.x0 + x) + i, block * (cut.y0 + y) + j)[c];
        EXPECT_EQ(part.Pixel(x, y)[c], (sum + block * block / 2) / (block * block)) << width << " " << x << "," << y;
      }
    // A picture of another size is no frame of this clip: nothing is kept from then on.
    EXPECT_FALSE(collector.Add(Picture(width / 2, height)));
    EXPECT_FALSE(collector.Holds(cut));
    EXPECT_TRUE(collector.Overflowed());
  }
}

TEST(FollowedFrames, AClipLongerThanTheBoundIsNotKept) {
  TestWorkspace t;
  t.ws.m_nWidth = 320, t.ws.m_nHeight = 240;
  const RegionCut cut = CutFor(t.ws, {0.8f, 0.3f, 0.28f, 0.75f});
  RegionCollector collector;
  collector.Restart(t.ws, cut);
  const ImageBuffer picture = Picture(320, 240);
  const size_t each = size_t(cut.w) * size_t(cut.h) * 3;
  const size_t fit = FollowedFramesBound(320 * 240) / each;
  for (size_t i = 0; i < fit; ++i) ASSERT_TRUE(collector.Add(picture)) << i;
  EXPECT_TRUE(collector.Holds(cut));
  EXPECT_FALSE(collector.Add(picture));
  EXPECT_TRUE(collector.Overflowed());
  // The bound is that of a 1920 x 1080 clip's frames at every size up to it, and of 4K's in blocks.
  EXPECT_EQ(FollowedFramesBound(1920 * 1080), FollowedFramesBound(3840 * 2160));
  EXPECT_LT(FollowedFramesBound(1280 * 720), FollowedFramesBound(1920 * 1080));
}
