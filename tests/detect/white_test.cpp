/*
 * Checks white-pixel marking and the size arithmetic around it against values worked out by hand.
 * The marking tests build small frames and maps, run FindWhitePixels and read the map back: a
 * white pixel has 255 in channel 0, and channels 1 and 2 are 0. Each test makes its own images, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "detect/detect.h"
#include "detect/images.h"

namespace {

TEST(FractionToPixel, MultipliesInDoubleFromTheSinglePrecisionFraction) {
  struct Case {
    int size;
    float fraction;
    int expected;
  } cases[] = {
      {480, 0.3f, 144},  // 0.3f is a little above 0.3
      {10, 0.7f, 6},     // 0.7f is a little below 0.7: 6.99999988 truncates to 6
      {320, 0.28f, 89},
      {240, 0.8f, 192},
      {100, -0.015f, -1},  // toward zero
      {100, NAN, 0},
      {100, 1e30f, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(FractionToPixel(c.size, c.fraction), c.expected) << c.size << " x " << c.fraction;
}

// Both results are cut, not rounded: 58.8 gives 58, and 10 x 0.7f gives 6 just as in
// FractionToPixel.
TEST(WindowSize, DefaultsGiveWidth21AndMinimumFill58) {
  EXPECT_EQ(WindowWidth(14, 1.5f), 21);
  EXPECT_EQ(MinimumFill(14, 0.2f, 1.5f), 58);  // 196 x 0.2f x 1.5 = 58.8000006
  EXPECT_EQ(WindowWidth(10, 0.7f), 6);
}

// One pixel judged with the given thresholds.
bool IsWhite(uint8_t r, uint8_t g, uint8_t b, int intensity, int colourDiff) {
  // A one-pixel map makes channel 0 the whole verdict; the other two channels are checked on every
  // call.
  ImageBuffer frame = Solid(1, 1, r, g, b), map(1, 1);
  FindWhitePixels(&frame, &map, intensity, colourDiff, WholeFrame());
  EXPECT_EQ(map.Pixel(0, 0)[1], 0);
  EXPECT_EQ(map.Pixel(0, 0)[2], 0);
  return map.Pixel(0, 0)[0] == 255;
}

// D is (R - B)^2 + (G - B)^2 and must be below the squared colour threshold, 35^2 = 1225, while
// the whole-number mean must exceed the intensity threshold. For 220, 180, 200, D is 400 + 400 =
// 800 and passes; adding (R - G)^2 = 1600 would make it fail.
TEST(FindWhitePixels, ThresholdsAreStrictAndRedGreenIsLeftOut) {
  struct Case {
    const char* what;
    uint8_t r, g, b;
    int intensity, colourDiff;
    bool white;
  } cases[] = {
      {"pure white", 255, 255, 255, 150, 35, true},
      {"pale yellow: D = 9800", 250, 250, 180, 150, 35, false},
      {"mean 151", 151, 151, 151, 150, 35, true},
      {"mean exactly the threshold", 150, 150, 150, 150, 35, false},
      {"mean 150 from 452 / 3", 150, 151, 151, 150, 35, false},
      {"D = 1224 (30^2 + 18^2)", 228, 180, 210, 150, 35, true},
      {"D exactly 35^2 (21^2 + 28^2)", 200 + 28 + 21, 200, 221, 150, 35, false},
      {"D = 34^2 + 0", 234, 200, 200, 150, 35, true},
      {"red-green 40 apart passes: B between them", 220, 180, 200, 150, 35, true},
      {"negative threshold acts as its absolute value", 255, 255, 255, 150, -35, true},
      {"colour threshold 0 finds nothing", 255, 255, 255, 150, 0, false},
      {"negative intensity threshold", 0, 0, 0, -1, 35, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWhite(c.r, c.g, c.b, c.intensity, c.colourDiff), c.white) << c.what;
}

// Rows are read sixteen pixels at a time and a group no byte of which exceeds the threshold is
// passed over: a pixel just bright enough is found wherever it falls in a group.
TEST(FindWhitePixels, APixelJustAboveTheThresholdIsFoundAnywhereInADarkRow) {
  // Forty pixels are two groups of sixteen and eight left over, so the positions cover group edges
  // and the remainder.
  for (int at : {0, 7, 15, 16, 31, 32, 39}) {
    ImageBuffer frame = Solid(40, 2, 150, 150, 150), map(40, 2);
    std::fill_n(frame.Pixel(at, 1), 3, uint8_t(151));
    const MarkedArea marks = FindWhitePixels(&frame, &map, 150, 35, WholeFrame());
    EXPECT_EQ(CountWith(map, 0, 255), 1) << at;
    EXPECT_EQ(map.Pixel(at, 1)[0], 255) << at;
    // The marked area is half-open: one pixel at column 7 of row 1 gives x 7 to 8 and y 1 to 2.
    EXPECT_EQ(std::make_tuple(marks.x0, marks.x1, marks.y0, marks.y1), std::make_tuple(at, at + 1, 1, 2)) << at;
  }
}

TEST(FindWhitePixels, MarksOnlyTheRegionAndClearsTheWholeMapFirst) {
  // 10 x 10: rows [3, 6), since 10 x 0.7f truncates to 6, and columns [2, 6).
  const PositionRect region{0.7f, 0.3f, 0.2f, 0.6f};
  ImageBuffer frame = Solid(10, 10, 255, 255, 255);
  ImageBuffer map = Solid(10, 10, 255, 255, 255);  // left over from an earlier command
  FindWhitePixels(&frame, &map, 150, 35, region);
  EXPECT_EQ(CountWith(map, 0, 255), 3 * 4);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = y >= 3 && y < 6 && x >= 2 && x < 6;
      EXPECT_EQ(map.Pixel(x, y)[0], inside ? 255 : 0) << x << "," << y;
    }
  EXPECT_EQ(CountWith(map, 1, 0), 100);
  EXPECT_EQ(CountWith(map, 2, 0), 100);

  // Starting from a finished map must give the same bytes, so no mark depends on what the map held
  // before.
  ImageBuffer again = map;
  FindWhitePixels(&frame, &again, 150, 35, region);
  EXPECT_EQ(again.bytes, map.bytes);
}

TEST(FindWhitePixels, AnEmptyRegionLeavesTheMapClear) {
  ImageBuffer frame = Solid(10, 10, 255, 255, 255), map = Solid(10, 10, 9, 9, 9);
  // Equal row fractions give rows [3, 3), yet the old 9s must still be cleared.
  FindWhitePixels(&frame, &map, 150, 35, PositionRect{0.3f, 0.3f, 0.0f, 1.0f});
  EXPECT_EQ(CountWith(map, 0, 0), 100);
  EXPECT_EQ(CountWith(map, 1, 0), 100);
}

TEST(FindWhitePixels, ARegionPastTheImageMarksOnlyWhatIsInside) {
  ImageBuffer frame = Solid(6, 4, 255, 255, 255), map(6, 4);
  // Unclipped, this is rows -4 to 8 and columns -3 to 18; clipped, it is all 6 x 4 = 24 pixels.
  FindWhitePixels(&frame, &map, 150, 35, PositionRect{2.0f, -1.0f, -0.5f, 3.0f});
  EXPECT_EQ(CountWith(map, 0, 255), 24);
}

TEST(FindWhitePixels, MissingOrMismatchedImagesChangeNothing) {
  ImageBuffer frame = Solid(4, 4, 255, 255, 255), small(3, 4), map = Solid(4, 4, 7, 7, 7);
  // The 7s would turn to 0 if a rejected call got as far as clearing the map.
  const ImageBuffer before = map;
  FindWhitePixels(nullptr, &map, 150, 35, WholeFrame());
  FindWhitePixels(&small, &map, 150, 35, WholeFrame());
  FindWhitePixels(&map, &map, 150, 35, WholeFrame());
  FindWhitePixels(&frame, nullptr, 150, 35, WholeFrame());
  EXPECT_EQ(map.bytes, before.bytes);
}

}  // namespace
