/*
 * Checks DrawWindowMarker pixel by pixel. Each test draws the marker from a patterned source, and
 * Effect reduces each pixel to a letter by comparing source, target before and target after. Those
 * letters are held against a rectangle worked out by hand, or against the same marker drawn far
 * from any edge. Drawing in place, centres off the image or not finite, and images of unequal size
 * are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "detect/detect.h"
#include "detect/images.h"

namespace {

// A source whose pixels all differ, so that a copy, an inversion and an untouched pixel can be
// told apart.
ImageBuffer Pattern(int w, int h) {
  // At 60 x 40 the largest values are 177, 195 and 198, so nothing wraps in the cast.
  ImageBuffer image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(image, x, y, uint8_t(x * 3), uint8_t(y * 5), uint8_t(100 + x + y));
  return image;
}

// What the marker did to pixel (x, y): 'i' inverted, 'c' copied, '-' untouched.
char Effect(const ImageBuffer& source, const ImageBuffer& before, const ImageBuffer& after, int x, int y) {
  const uint8_t *s = source.Pixel(x, y), *b = before.Pixel(x, y), *a = after.Pixel(x, y);
  // The order of the tests matters: when drawing in place, source and before are the same, so an
  // untouched pixel is reported as 'c'.
  if (a[0] == 255 - s[0] && a[1] == 255 - s[1] && a[2] == 255 - s[2]) return 'i';
  if (a[0] == s[0] && a[1] == s[1] && a[2] == s[2]) return 'c';
  if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) return '-';
  return '?';
}

TEST(DrawWindowMarker, BandsAreThreeWideLeftAndBottomAndTwoWideRightAndTop) {
  // A = 14, B = 21, T = 2 around (30, 20): the rectangle is columns 20 .. 39, rows 13 .. 26.
  const ImageBuffer source = Pattern(60, 40), before = Solid(60, 40, 1, 2, 3);
  ImageBuffer target = before;
  DrawWindowMarker(14, 21, source, target, 30.9f, 20.2f, 2);
  const std::set<int> bandRows = {13, 14, 15, 25, 26}, bandColumns = {20, 21, 22, 38, 39};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool inside = x >= 20 && x <= 39 && y >= 13 && y <= 26;
      const bool band = inside && (bandRows.count(y) || bandColumns.count(x));
      EXPECT_EQ(Effect(source, before, target, x, y), band ? 'i' : inside ? 'c' : '-') << x << "," << y;
    }
}

TEST(DrawWindowMarker, InPlaceInvertsOnlyTheBand) {
  ImageBuffer image = Pattern(60, 40);
  const ImageBuffer source = image;
  DrawWindowMarker(14, 21, image, image, 30.0f, 20.0f, 2);
  int inverted = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) inverted += Effect(source, source, image, x, y) == 'i';
  // The whole rectangle less its inside, columns 23 to 37 and rows 16 to 24: 280 - 135 = 145
  // pixels.
  EXPECT_EQ(inverted, 20 * 14 - 15 * 9);
}

TEST(DrawWindowMarker, IsClippedAtTheImagesEdges) {
  struct Case {
    float x, y;
  } cases[] = {{0.0f, 0.0f}, {59.5f, 39.5f}, {-5.0f, 20.0f}, {70.0f, 20.0f}, {-1e12f, 0}, {NAN, 5.0f}, {5.0f, INFINITY}};
  for (const Case& c : cases) {
    const ImageBuffer source = Pattern(60, 40), before = Solid(60, 40, 1, 2, 3);
    ImageBuffer target = before;
    DrawWindowMarker(14, 21, source, target, c.x, c.y, 2);
    // Within the image the marker is what it is around a centre far from the edges, shifted.
    ImageBuffer wide(200, 200), wideTarget = Solid(200, 200, 1, 2, 3);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) std::copy_n(source.Pixel(x, y), 3, wide.Pixel(x + 70, y + 70));
    // For a centre that is not finite or very far away nothing is drawn here, so the comparison
    // below expects an untouched target.
    if (std::isfinite(c.x) && std::isfinite(c.y) && std::fabs(c.x) < 1000)
      DrawWindowMarker(14, 21, wide, wideTarget, c.x + 70, c.y + 70, 2);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        ASSERT_EQ(Effect(source, before, target, x, y), Effect(wide, Solid(200, 200, 1, 2, 3), wideTarget, x + 70, y + 70))
            << c.x << "," << c.y << " at " << x << "," << y;
  }
}

TEST(DrawWindowMarker, ImagesOfDifferentSizesAreLeftAlone) {
  const ImageBuffer source = Pattern(30, 30);
  ImageBuffer target = Solid(31, 30, 1, 2, 3);
  const ImageBuffer before = target;
  DrawWindowMarker(14, 21, source, target, 15, 15, 2);
  EXPECT_EQ(target.bytes, before.bytes);
}

}  // namespace
