/*
 * Checks the marking of pixels that brightened near a predicted position, first in its two parts
 * and then through the workspace command that joins them. The spline row nearest in time gives a
 * point, truncated to whole pixels, and the square reaching 3N - 1 pixels each way from it is
 * compared between the previous and current frames. Pixels that pass get 255 in byte 0 of the map.
 * The command tests set the frame number, spline table and frames before the call, then count
 * bytes in the candidate map.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "detect/detect.h"
#include "detect/images.h"
#include "support/fixtures.h"
#include "workspace/commands.h"

namespace {

// The distance in time must be strictly below one frame: 4.5 serves frame 5, 4.0 does not.
// Comparisons with NaN are false, so a NaN row once taken as the best could not be displaced by a
// later one.
TEST(FindNearestSplinePoint, TakesTheNearestRowWithinOneFrame) {
  struct Case {
    const char* what;
    std::vector<PlanePoint> rows;
    int frame;
    bool found;
    int px, py;
  } cases[] = {
      {"empty table", {}, 5, false, -1, -1},
      {"half a frame away", {{10.9f, 20.2f, 4.5f}}, 5, true, 10, 20},
      {"exactly one frame away", {{10.0f, 20.0f, 4.0f}}, 5, false, 10, 20},
      {"negative coordinates truncate toward zero", {{-3.7f, -0.5f, 5.0f}}, 5, true, -3, 0},
      {"nearest of several", {{1, 1, 3.0f}, {2, 2, 4.95f}, {3, 3, 5.1f}}, 5, true, 2, 2},
      {"a tie keeps the earlier row", {{7, 7, 4.5f}, {8, 8, 5.5f}}, 5, true, 7, 7},
      {"a row that is not a number is passed over", {{NAN, NAN, NAN}, {4, 4, 5.0f}}, 5, true, 4, 4},
      {"a coordinate past the int range saturates", {{1e12f, -1e12f, 5.0f}}, 5, true, INT32_MAX, INT32_MIN},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows whether the outputs were written. A row too far away still writes
    // them (10, 20) while the result is false, so callers must go by the return value.
    int px = -1, py = -1;
    EXPECT_EQ(FindNearestSplinePoint(c.rows, c.frame, &px, &py), c.found) << c.what;
    EXPECT_EQ(px, c.px) << c.what;
    EXPECT_EQ(py, c.py) << c.what;
  }
}

// One brightened pixel at (x, y) of a 100 x 100 pair, judged around (50, 50) with N = 2
// (3N = 6) and threshold T.
bool Marked(int x, int y, uint8_t r0, uint8_t g0, uint8_t b0, uint8_t r1, uint8_t g1, uint8_t b1, int T) {
  ImageBuffer previous = Solid(100, 100, 100, 100, 100), current = previous, map(100, 100);
  SetPixel(previous, x, y, r0, g0, b0);
  SetPixel(current, x, y, r1, g1, b1);
  FindDifferencePixels(&current, &previous, &map, 2, T, 50, 50);
  // The unchanged pixels of the square have a mean of 0, which must fail even at T = 0.
  EXPECT_EQ(CountWith(map, 0, 255), map.Pixel(x, y)[0] == 255 ? 1 : 0);
  return map.Pixel(x, y)[0] == 255;
}

// A darkened channel counts as 0 before averaging: +90/0/-90 becomes (90 + 0 + 0) / 3 = 30, marked
// at T = 29 but not at 30. Down means a smaller y.
TEST(FindDifferencePixels, MarksPixelsThatBrightenedNearThePrediction) {
  struct Case {
    const char* what;
    int x, y;
    uint8_t before[3], after[3];
    int T;
    bool marked;
  } cases[] = {
      {"all three up by 60", 50, 50, {100, 100, 100}, {160, 160, 160}, 50, true},
      {"mean exactly the threshold", 50, 50, {100, 100, 100}, {150, 150, 150}, 50, false},
      {"+90/0/-90 gives M = 30, not 0", 50, 50, {100, 100, 100}, {190, 100, 10}, 29, true},
      {"+90/0/-90 is not more than 30", 50, 50, {100, 100, 100}, {190, 100, 10}, 30, false},
      {"darkened never counts", 50, 50, {200, 200, 200}, {0, 0, 0}, 0, false},
      {"3N - 1 columns right is inside", 55, 50, {0, 0, 0}, {255, 255, 255}, 50, true},
      {"3N columns right is outside", 56, 50, {0, 0, 0}, {255, 255, 255}, 50, false},
      {"3N - 1 rows down is inside", 50, 45, {0, 0, 0}, {255, 255, 255}, 50, true},
      {"3N rows down is outside", 50, 44, {0, 0, 0}, {255, 255, 255}, 50, false},
      {"corner of the square", 45, 55, {0, 0, 0}, {255, 255, 255}, 50, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Marked(c.x, c.y, c.before[0], c.before[1], c.before[2], c.after[0], c.after[1], c.after[2], c.T),
              c.marked)
        << c.what;
}

TEST(FindDifferencePixels, ClearsTheMapAndWritesOnlyByteZero) {
  ImageBuffer previous(20, 20), current = Solid(20, 20, 255, 255, 255), map = Solid(20, 20, 255, 255, 255);
  // The map starts full of 255, so stale bytes would show in the counts.
  FindDifferencePixels(&current, &previous, &map, 1, 50, 10, 10);  // a 5 x 5 square
  EXPECT_EQ(CountWith(map, 0, 255), 25);
  EXPECT_EQ(CountWith(map, 1, 0), 400);
  EXPECT_EQ(CountWith(map, 2, 0), 400);
}

TEST(FindDifferencePixels, APredictionAtOrPastTheEdgeReadsOnlyTheImage) {
  ImageBuffer previous(20, 20), current = Solid(20, 20, 255, 255, 255), map(20, 20);
  struct Case {
    // At (-2, 10) the columns -4 .. 0 leave one inside the image, times rows 8 .. 12: 5 pixels.
    // With N = 1000000000, 3N exceeds the int range, yet the square must still cover all 400.
    int px, py, N, marked;
  } cases[] = {{0, 0, 1, 9}, {19, 19, 1, 9}, {-2, 10, 1, 5}, {-100, -100, 2, 0}, {INT32_MAX, 0, 5, 0},
               {10, 10, 1000000000, 400}, {10, 10, 0, 0}, {10, 10, -3, 0}};
  for (const Case& c : cases) {
    // The map is reused, so the 0 expected after the case with 400 also needs the old marks
    // cleared.
    FindDifferencePixels(&current, &previous, &map, c.N, 50, c.px, c.py);
    EXPECT_EQ(CountWith(map, 0, 255), c.marked) << c.px << "," << c.py << " N " << c.N;
  }
}

TEST(CmdFindDiff, WithoutASplineRowNearTheFrameTheMapIsCleared) {
  // The row at 2.0 is exactly one frame from frame 3, so it is refused.
  for (std::vector<PlanePoint> spline : {std::vector<PlanePoint>{}, std::vector<PlanePoint>{{5, 5, 2.0f}}}) {
    TestWorkspace t;
    t.ws.m_nWidth = t.ws.m_nHeight = 10;
    AllocateSlots(t.ws);
    t.ws.m_nFrameNumber = 3;
    t.ws.tables.vtrSplineCoordinate = spline;
    *t.ws.m_pCurrentFrame = Solid(10, 10, 255, 255, 255);
    *t.ws.m_pCandidateMap = Solid(10, 10, 255, 255, 255);
    CmdFindDiff(t.ws);
    EXPECT_EQ(CountWith(*t.ws.m_pCandidateMap, 0, 0), 100);
    EXPECT_EQ(CountWith(*t.ws.m_pCandidateMap, 1, 0), 100);
    EXPECT_EQ(t.ws.tables.vtrSplineCoordinate.size(), spline.size());
  }
}

TEST(CmdFindDiff, MarksAroundTheSplinePointOfThisFrame) {
  TestWorkspace t;
  t.ws.m_nWidth = t.ws.m_nHeight = 200;
  AllocateSlots(t.ws);
  t.ws.m_nFrameNumber = 3;
  // The first row is a full frame away; the second, 0.05 away, truncates to (100, 100).
  t.ws.tables.vtrSplineCoordinate = {{20.0f, 20.0f, 2.0f}, {100.7f, 100.2f, 3.05f}};
  *t.ws.m_pCurrentFrame = Solid(200, 200, 255, 255, 255);
  CmdFindDiff(t.ws);
  // N = 14: the square of side 6N - 1 = 83 around (100, 100).
  EXPECT_EQ(CountWith(*t.ws.m_pCandidateMap, 0, 255), 83 * 83);
  // The reach is 3 * 14 - 1 = 41, so this corner is inside and column 58 is just outside.
  EXPECT_EQ(t.ws.m_pCandidateMap->Pixel(100 - 41, 100 + 41)[0], 255);
  EXPECT_EQ(t.ws.m_pCandidateMap->Pixel(100 - 42, 100)[0], 0);
}

}  // namespace
