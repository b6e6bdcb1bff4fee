#include <gtest/gtest.h>

#include "detect/detect.h"
#include "detect/images.h"

namespace {

constexpr int N = 14, Ww = 21;
constexpr float kRatio = 1.5f, kBall = 0.2f;

// The lower-left pixels, as "(x0,y0)", of the N x Ww windows of byte 1 = 255, read as every stage
// reads them: the first marked pixel a scan meets is a window's lower-left pixel.
std::vector<std::string> MarkedWindows(ImageBuffer map) {
  std::vector<std::string> found;
  for (int y = 0; y + N <= map.m_nHeight; ++y)
    for (int x = 0; x + Ww <= map.m_nWidth; ++x) {
      if (map.Pixel(x, y)[1] != 255) continue;
      found.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ")");
      for (int wy = y; wy < y + N; ++wy)
        for (int wx = x; wx < x + Ww; ++wx) map.Pixel(wx, wy)[1] = 0;
    }
  return found;
}

TEST(FindCandidateWindows, NeedsMoreThanTheMinimumFillInsideACleanBorder) {
  struct Case {
    const char* what;
    int extra;  // pixels beyond a 10 x 5 block, on the row above it
    std::vector<std::string> windows;
  } cases[] = {
      {"59 interior pixels", 9, {"(0,0)"}},
      {"exactly Fmin = 58 is not enough", 8, {}},
  };
  for (const Case& c : cases) {
    ImageBuffer map(40, 30);
    DetectBlock(map, 5, 5, 10, 5);
    DetectBlock(map, 5, 10, c.extra, 1);
    FindCandidateWindows(&map, N, kBall, kRatio, WholeFrame());
    EXPECT_EQ(MarkedWindows(map), c.windows) << c.what;
    EXPECT_EQ(CountWith(map, 1, 255), int(c.windows.size()) * N * Ww) << c.what;
    EXPECT_EQ(CountWith(map, 0, 255), 50 + c.extra) << c.what;  // byte 0 stays
    EXPECT_EQ(CountWith(map, 2, 0), 40 * 30) << c.what;
  }
}

TEST(FindCandidateWindows, ABlobLargerThanTheInteriorReachesEveryBorder) {
  ImageBuffer map(60, 40);
  DetectBlock(map, 10, 10, 20, 13);  // 13 rows: no 12-row interior holds it
  FindCandidateWindows(&map, N, kBall, kRatio, WholeFrame());
  EXPECT_EQ(CountWith(map, 1, 255), 0);
}

TEST(FindCandidateWindows, TheLowerOrLeftBlobComesFirstAndOverlapsAreRefused) {
  struct Case {
    const char* what;
    int ax, ay, bx, by;  // lower-left pixels of two 8 x 8 blobs
    std::vector<std::string> windows;
  } cases[] = {
      // Windows at x0 = 13 .. 20 would hold the right blob cleanly but share pixels with the
      // left blob's window; the one at 21 shares none.
      {"same row", 5, 5, 22, 5, {"(0,0)", "(21,0)"}},
      // The lower blob's window is found first and leaves no room for the upper blob's.
      {"the lower blob first", 5, 8, 22, 3, {"(13,0)"}},
  };
  for (const Case& c : cases) {
    ImageBuffer map(80, 40);
    DetectBlock(map, c.ax, c.ay, 8, 8);
    DetectBlock(map, c.bx, c.by, 8, 8);
    FindCandidateWindows(&map, N, kBall, kRatio, WholeFrame());
    EXPECT_EQ(MarkedWindows(map), c.windows) << c.what;
    EXPECT_EQ(CountWith(map, 1, 255), int(c.windows.size()) * N * Ww) << c.what;
  }
}

TEST(FindCandidateWindows, MarksFromAnEarlierRunRefuseTheSameWindowsAgain) {
  ImageBuffer map(40, 30);
  DetectBlock(map, 5, 5, 8, 8);
  FindCandidateWindows(&map, N, kBall, kRatio, WholeFrame());
  const ImageBuffer once = map;
  FindCandidateWindows(&map, N, kBall, kRatio, WholeFrame());
  EXPECT_EQ(map.bytes, once.bytes);
}

TEST(FindCandidateWindows, OnlyPositionsInTheRegionAreTriedButTheWindowMayReachPastIt) {
  ImageBuffer map(40, 30);
  DetectBlock(map, 12, 8, 8, 8);
  // Rows [3, 9), columns [8, 12): the window at (8, 3) reaches far above and right of the region.
  FindCandidateWindows(&map, N, kBall, kRatio, PositionRect{0.3f, 0.1f, 0.2f, 0.3f});
  EXPECT_EQ(MarkedWindows(map), std::vector<std::string>{"(8,3)"});

  ImageBuffer other(40, 30);
  DetectBlock(other, 12, 8, 8, 8);
  FindCandidateWindows(&other, N, kBall, kRatio, PositionRect{0.3f, 0.3f, 0.0f, 1.0f});  // no rows
  EXPECT_EQ(CountWith(other, 1, 255), 0);
}

TEST(FindCandidateWindows, AWindowThatWouldReachPastTheImageIsSkipped) {
  // In a 30 x 20 map the highest window fits at y0 = 6 (rows 6 .. 19).
  struct Case {
    int blobRow;
    std::vector<std::string> windows;
  } cases[] = {{15, {"(0,6)"}}, {16, {}}};
  for (const Case& c : cases) {
    ImageBuffer map(30, 20);
    DetectBlock(map, 4, c.blobRow, 9, 4);
    FindCandidateWindows(&map, N, 0.1f, kRatio, WholeFrame());  // Fmin = 29
    EXPECT_EQ(MarkedWindows(map), c.windows) << "blob from row " << c.blobRow;
  }
}

// A 14 x 21 window marked at (0, 0) of a 30 x 20 frame pair holding P detected pixels, of which
// M changed.
struct CompareCase {
  const char* what;
  int P, M;
  int change;  // how much the moving pixels change in their green byte
  bool accepted;
};

TEST(CompareCandidateWindows, AcceptsWhenMoreThanEightyPercentOfThePixelsMoved) {
  const CompareCase cases[] = {
      {"P = 10, M = 8: 8 is not more than 8", 10, 8, 31, false},
      {"P = 10, M = 9", 10, 9, 31, true},
      {"P = 0 is always rejected", 0, 0, 31, false},
      {"a change of exactly the threshold is no motion", 10, 10, 30, false},
      {"P = 1, M = 1", 1, 1, 200, true},
  };
  for (const CompareCase& c : cases) {
    ImageBuffer current = Solid(30, 20, 50, 50, 50), previous = current, map(30, 20);
    for (int i = 0; i < c.P; ++i) {
      map.Pixel(2 + i, 3)[0] = 255;
      if (i < c.M) current.Pixel(2 + i, 3)[1] = uint8_t(50 + c.change);
    }
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < Ww; ++x) map.Pixel(x, y)[1] = 255;
    std::vector<CandidateRecord> table;
    CompareCandidateWindows(&current, &previous, &map, N, kRatio, 30, table, 7, WholeFrame());
    ASSERT_EQ(table.size(), c.accepted ? 1u : 0u) << c.what;
    EXPECT_EQ(CountWith(map, 1, 255), 0) << c.what;
    EXPECT_EQ(CountWith(map, 1, 254), c.accepted ? 0 : N * Ww) << c.what;
    EXPECT_EQ(CountWith(map, 2, 255), c.accepted ? N * Ww : 0) << c.what;
    if (c.accepted) {
      EXPECT_EQ(table[0].ID, 0);
      EXPECT_EQ(table[0].Frame, 7.0f);
      EXPECT_EQ(table[0].X, 10.5f);
      EXPECT_EQ(table[0].Y, 7.0f);
    }
  }
}

TEST(CompareCandidateWindows, RecordsWindowCentresInScanOrderAndOnlyOnce) {
  ImageBuffer current = Solid(80, 60, 50, 50, 50), previous = Solid(80, 60, 0, 0, 0), map(80, 60);
  // Candidate windows at (40, 20), (10, 20) and (10, 40), each with one moving pixel.
  for (auto [x0, y0] : {std::pair{40, 20}, std::pair{10, 20}, std::pair{10, 40}}) {
    map.Pixel(x0 + 5, y0 + 5)[0] = 255;
    for (int y = y0; y < y0 + N; ++y)
      for (int x = x0; x < x0 + Ww; ++x) map.Pixel(x, y)[1] = 255;
  }
  std::vector<CandidateRecord> table = {{0, 1.0f, 1, 1}, {1, 1.0f, 2, 2}};
  CompareCandidateWindows(&current, &previous, &map, N, kRatio, 30, table, 2, WholeFrame());
  ASSERT_EQ(table.size(), 5u);
  const float expected[3][2] = {{20.5f, 27.0f}, {50.5f, 27.0f}, {20.5f, 47.0f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table[size_t(2 + i)].ID, 2 + i);
    EXPECT_EQ(table[size_t(2 + i)].Frame, 2.0f);
    EXPECT_EQ(table[size_t(2 + i)].X, expected[i][0]);
    EXPECT_EQ(table[size_t(2 + i)].Y, expected[i][1]);
  }
  CompareCandidateWindows(&current, &previous, &map, N, kRatio, 30, table, 2, WholeFrame());
  EXPECT_EQ(table.size(), 5u);
}

TEST(CompareCandidateWindows, AMarkWhoseWindowWouldReachPastTheImageIsLeftAlone) {
  ImageBuffer current = Solid(30, 20, 255, 255, 255), previous(30, 20), map(30, 20);
  map.Pixel(10, 10)[0] = 255;
  map.Pixel(10, 10)[1] = 255;  // a window from here would need rows up to 23
  std::vector<CandidateRecord> table;
  CompareCandidateWindows(&current, &previous, &map, N, kRatio, 30, table, 1, WholeFrame());
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(map.Pixel(10, 10)[1], 255);
}

// Marks an unjudged N x Ww window at (x0, y0).
void MarkCandidate(ImageBuffer& map, int x0, int y0) {
  for (int y = y0; y < y0 + N; ++y)
    for (int x = x0; x < x0 + Ww; ++x) map.Pixel(x, y)[1] = 255;
}

TEST(SelectCandidateWindow, KeepsTheNearestAndOnATieTheOneMetFirst) {
  // The prediction (60, 57) stands for the window at (50, 50).
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> windows;
    float x, y;
  } cases[] = {
      {"a tie above and below keeps the lower", {{50, 70}, {50, 30}}, 60.5f, 37.0f},
      {"a tie on one row keeps the left", {{75, 50}, {25, 50}}, 35.5f, 57.0f},
      {"the nearer wins", {{25, 50}, {52, 65}}, 62.5f, 72.0f},
  };
  for (const Case& c : cases) {
    ImageBuffer map(100, 100);
    for (auto [x0, y0] : c.windows) MarkCandidate(map, x0, y0);
    std::vector<CandidateRecord> table = {{0, 1.0f, 0, 0}};
    SelectCandidateWindow(&map, N, kRatio, table, 9, 60, 57);
    ASSERT_EQ(table.size(), 2u) << c.what;
    EXPECT_EQ(table[1].ID, 1) << c.what;
    EXPECT_EQ(table[1].Frame, 9.0f) << c.what;
    EXPECT_EQ(table[1].X, c.x) << c.what;
    EXPECT_EQ(table[1].Y, c.y) << c.what;
    EXPECT_EQ(CountWith(map, 1, 255), 0) << c.what;
    EXPECT_EQ(CountWith(map, 1, 254), N * Ww) << c.what;
    EXPECT_EQ(CountWith(map, 2, 255), N * Ww) << c.what;
  }
}

TEST(SelectCandidateWindow, LooksOnlyWithinThreeWindowHeightsOfThePrediction) {
  ImageBuffer map(200, 200);
  MarkCandidate(map, 50 + 42, 50);  // 3N columns right of (50, 50): outside the square
  MarkCandidate(map, 50, 50 - 42);  // 3N rows below: inside
  std::vector<CandidateRecord> table;
  SelectCandidateWindow(&map, N, kRatio, table, 1, 60, 57);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].X, 60.5f);
  EXPECT_EQ(table[0].Y, 15.0f);
  EXPECT_EQ(map.Pixel(92, 50)[1], 255);  // never met
}

TEST(SelectCandidateWindow, APredictionNearOrPastTheEdgeReadsOnlyTheImage) {
  struct Case {
    int px, py;
    size_t rows;
  } cases[] = {{5, 5, 1}, {-30, -30, 1}, {-1000, 5, 0}, {INT32_MAX, INT32_MAX, 0}, {INT32_MIN, 0, 0}};
  for (const Case& c : cases) {
    ImageBuffer map(40, 30);
    MarkCandidate(map, 0, 0);
    map.Pixel(39, 29)[1] = 255;  // a window from here would reach past the image
    std::vector<CandidateRecord> table;
    SelectCandidateWindow(&map, N, kRatio, table, 1, c.px, c.py);
    EXPECT_EQ(table.size(), c.rows) << c.px << "," << c.py;
    EXPECT_EQ(map.Pixel(39, 29)[1], 255);
  }
}

TEST(SelectCandidateWindow, FindsNothingWithoutAnUnjudgedWindow) {
  ImageBuffer map = Solid(60, 60, 255, 254, 0);
  const ImageBuffer before = map;
  std::vector<CandidateRecord> table;
  SelectCandidateWindow(&map, N, kRatio, table, 1, 30, 30);
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(map.bytes, before.bytes);
}

}  // namespace

namespace {

// Refined, Compare and Select record the centroid of the window's detected pixels, each pixel
// standing for its centre; a pixel just outside the window does not count.
TEST(RefinedPositions, CompareAndSelectRecordTheCentroidOfTheDetectedPixels) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pixels;  // detected, relative to the window at (10, 20)
    float x, y;
  } const cases[] = {
      {"one pixel", {{5, 5}}, 15.5f, 25.5f},
      {"two pixels", {{4, 3}, {8, 7}}, 16.5f, 25.5f},
      {"a 3 x 2 block", {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}, 13.5f, 23.0f},
      {"a pixel outside is not counted", {{5, 5}, {-1, 5}, {Ww, 5}}, 15.5f, 25.5f},
  };
  for (const Case& c : cases) {
    for (bool select : {false, true}) {
      ImageBuffer current = Solid(80, 60, 50, 50, 50), previous = Solid(80, 60, 0, 0, 0), map(80, 60);
      for (auto [dx, dy] : c.pixels) map.Pixel(10 + dx, 20 + dy)[0] = 255;
      for (int y = 20; y < 20 + N; ++y)
        for (int x = 10; x < 10 + Ww; ++x) map.Pixel(x, y)[1] = 255;
      std::vector<CandidateRecord> table;
      if (select)
        SelectCandidateWindow(&map, N, kRatio, table, 3, 20, 27, true);
      else
        CompareCandidateWindows(&current, &previous, &map, N, kRatio, 30, table, 3, WholeFrame(), true);
      ASSERT_EQ(table.size(), 1u) << c.what;
      EXPECT_EQ(table[0].X, c.x) << c.what << (select ? " (Select)" : " (Compare)");
      EXPECT_EQ(table[0].Y, c.y) << c.what << (select ? " (Select)" : " (Compare)");
      EXPECT_EQ(table[0].Frame, 3.0f);
    }
  }
}

}  // namespace
