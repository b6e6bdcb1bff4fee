/*
 * Checks how a pointer position in the client area becomes an image point, and how that point and
 * its colour become status texts. Client y grows downwards while image row 0 is at the bottom, so
 * the mapping turns y over. MapPointToImage answers 1 for the video window, 2 for the picture box
 * and -1 for neither, and ShowPointerReadout takes that same number to decide whether to write.
 */
#include <gtest/gtest.h>

#include "detect/detect.h"
#include "support/fixtures.h"

namespace {

// The video window at (10, 10)-(330, 250) and the picture box at (400, 10)-(560, 130), for a
// 320 x 240 frame.
const ClientRect kVideo{10, 10, 330, 250};
// At 160 x 120 this is half the frame each way, so one client pixel spans two image pixels:
// (401,129) becomes column 1 x 320 / 160 = 2.
const ClientRect kPicture{400, 10, 560, 130};

TEST(MapPointToImage, MapsEitherWindowWithItsEdgesInside) {
  struct Case {
    const char* what;
    int px, py;
    int area, x, y;
  } cases[] = {
      {"video, top-left corner", 10, 10, 1, 0, 240},
      {"video, bottom-left corner is row 0", 10, 250, 1, 0, 0},
      {"video, right edge is one past the last column", 330, 100, 1, 320, 150},
      {"video, middle", 170, 130, 1, 160, 120},
      {"picture, scaled by half", 480, 70, 2, 160, 120},
      {"picture, right and top edges", 560, 10, 2, 320, 240},
      {"picture, near the bottom-left corner", 401, 129, 2, 2, 2},
  };
  for (const Case& c : cases) {
    ImagePoint p{-7, -7};
    EXPECT_EQ(MapPointToImage(kVideo, kPicture, c.px, c.py, 320, 240, &p), c.area) << c.what;
    EXPECT_EQ(p.x, c.x) << c.what;
    EXPECT_EQ(p.y, c.y) << c.what;
  }
}

TEST(MapPointToImage, APointOnNeitherLeavesTheImagePointAlone) {
  // The points lie between the two windows, one pixel left of the video window and one pixel below
  // the picture box.
  for (auto [px, py] : {std::pair{365, 100}, std::pair{9, 10}, std::pair{480, 131}}) {
    ImagePoint p{-7, -8};
    EXPECT_EQ(MapPointToImage(kVideo, kPicture, px, py, 320, 240, &p), -1);
    EXPECT_EQ(p.x, -7);
    EXPECT_EQ(p.y, -8);
  }
}

TEST(MapPointToImage, TheVideoWindowWinsWhereBothOverlapAndAnEmptyWindowHoldsNothing) {
  ImagePoint p;
  EXPECT_EQ(MapPointToImage(kVideo, kVideo, 20, 20, 320, 240, &p), 1);
  // Products first, then the quotient truncated: 1 x 10 / 3 = 3.
  EXPECT_EQ(MapPointToImage(ClientRect{0, 0, 3, 3}, kPicture, 1, 1, 10, 10, &p), 1);
  EXPECT_EQ(p.x, 3);
  // The distance from the top is scaled and truncated before it is taken from the height: 10 - 3 =
  // 7. Scaling the distance from the bottom would give 2 x 10 / 3 = 6.
  EXPECT_EQ(p.y, 7);
  // A picture box of no width (before the first resize) would divide by zero.
  EXPECT_EQ(MapPointToImage(ClientRect{}, ClientRect{50, 50, 50, 90}, 50, 60, 320, 240, &p), -1);
}

TEST(ReadoutTexts, PadsToThreeDigitsAndSignsTheColourDifferences) {
  const PointerReadout a = ReadoutTexts({5, 240}, {250, 40, 7});
  EXPECT_EQ(a.xy, "XY: 005, 240");
  EXPECT_EQ(a.rgb, "RGB: 250, 040, 007");
  EXPECT_EQ(a.iuv, "IUV: 099, 210, 033");
  const PointerReadout b = ReadoutTexts({1234, 0}, {10, 20, 25});
  EXPECT_EQ(b.xy, "XY: 1234, 000");
  EXPECT_EQ(b.iuv, "IUV: 018, -010, -005");
}

TEST(ShowPointerReadout, FillsPartsTwoToFourAndNothingOffTheWindows) {
  TestWorkspace t;
  ShowPointerReadout(t.ws, 2, {3, 4}, ScreenColour{1, 2, 3});
  EXPECT_EQ(t.ui.status[2], "XY: 003, 004");
  EXPECT_EQ(t.ui.status[3], "RGB: 001, 002, 003");
  EXPECT_EQ(t.ui.status[4], "IUV: 002, -001, -001");
  ShowPointerReadout(t.ws, -1, {9, 9}, ScreenColour{9, 9, 9});
  // Area -1 keeps the earlier texts and does not blank them.
  EXPECT_EQ(t.ui.status[2], "XY: 003, 004");
  ShowPointerReadout(t.ws, 1, {7, 8}, std::nullopt);
  EXPECT_EQ(t.ui.status[2], "XY: 007, 008");
  // Without a colour both colour parts are emptied, so that the last pixel's values do not stand
  // beside the new position.
  EXPECT_EQ(t.ui.status[3], "");
  EXPECT_EQ(t.ui.status[4], "");
}

}  // namespace
