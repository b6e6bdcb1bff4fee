// The optimised stages against their plain reading, on random maps, frames and parameters.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "detect/detect.h"
#include "detect/reference_detect.h"

namespace {

// Each test seeds its own generator with a fixed number, so a trial number in a failure message
// leads back to the same input under the same standard library. Trials share one stream: adding,
// removing or reordering a draw changes the input of every later draw in that test.
class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
  float Float(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(engine_); }
  // The list must not be empty, since Int(0, -1) breaks the distribution's precondition that lo is
  // at most hi. A value listed twice is drawn twice as often.
  template <class T>
  T Pick(std::initializer_list<T> values) {
    return values.begin()[Int(0, int(values.size()) - 1)];
  }

  // A map of detected specks and blocks, with stray marks in bytes 1 and 2 and now and then a
  // byte 0 that is neither 0 nor 255.
  ImageBuffer Map(int w, int h) {
    ImageBuffer map(w, h);
    const double density = Pick({0.0, 0.02, 0.2, 0.6, 0.95});
    // The loop steps over pixels, three bytes each. The draws within a pixel are independent, so
    // an odd byte 0 may replace a 255 just written, and bytes 1 and 2 may be marked where byte 0
    // is not.
    for (size_t i = 0; i < map.bytes.size(); i += 3) {
      if (Chance(density)) map.bytes[i] = 255;
      if (Chance(0.01)) map.bytes[i] = uint8_t(Int(1, 254));
      if (Chance(0.02)) map.bytes[i + 1] = Pick<uint8_t>({255, 254, 7});
      if (Chance(0.02)) map.bytes[i + 2] = 255;
    }
    // Blocks may overlap and are cut at the right and upper limits: with w = 10, x0 = 8 and bw =
    // 5, only columns 8 and 9 are marked.
    for (int blocks = Int(0, 4); blocks > 0; --blocks) {
      const int x0 = Int(0, w - 1), y0 = Int(0, h - 1), bw = Int(1, 14), bh = Int(1, 14);
      for (int y = y0; y < std::min(h, y0 + bh); ++y)
        for (int x = x0; x < std::min(w, x0 + bw); ++x) map.Pixel(x, y)[0] = 255;
    }
    return map;
  }

  // A frame of random colours, many of them near grey and bright, so that the thresholds matter;
  // or, as most of a real frame is, a dark one with a few bright specks.
  ImageBuffer Frame(int w, int h) {
    ImageBuffer frame(w, h);
    // With 0.5 listed twice, about one frame in three is of the dark kind.
    const double bright = Pick({0.5, 0.5, 0.01});
    for (size_t i = 0; i < frame.bytes.size(); i += 3) {
      // Chance is drawn here only for a dark frame. About one in a hundred of its pixels falls
      // through to the two brighter branches below; the others stay under 100 in each channel,
      // which is the lowest intensity the white pixel test draws.
      if (bright < 0.5 && !Chance(bright)) {
        for (int c = 0; c < 3; ++c) frame.bytes[i + size_t(c)] = uint8_t(Int(0, 99));
      } else if (Chance(0.5)) {
        const int grey = Int(120, 255);
        // The channels stray from the grey separately, so two of them can lie up to 80 apart. The
        // clamp is needed before the cast: 250 + 40 = 290 would otherwise wrap to 34 instead of
        // staying at 255.
        for (int c = 0; c < 3; ++c) frame.bytes[i + size_t(c)] = uint8_t(std::clamp(grey + Int(-40, 40), 0, 255));
      } else {
        for (int c = 0; c < 3; ++c) frame.bytes[i + size_t(c)] = uint8_t(Int(0, 255));
      }
    }
    return frame;
  }

  // Seven times in ten the four sides are drawn independently, so a region may be inverted, empty
  // or partly outside the frame, and both versions must still agree on it. The braces fix the
  // order of the four draws.
  PositionRect Region() {
    if (Chance(0.3)) return {0.8f, 0.3f, 0.28f, 0.75f};
    return {Float(-0.3f, 1.3f), Float(-0.3f, 1.3f), Float(-0.3f, 1.3f), Float(-0.3f, 1.3f)};
  }
  // The heights -1 and 0 are included so that the two versions are also compared on windows that
  // cannot hold a pixel.
  int WindowHeight() { return Pick({-1, 0, 1, 2, 3, 5, 8, 14, 20}); }
  float Ratio() { return Pick({0.1f, 0.5f, 1.0f, 1.5f, 2.0f}); }

 private:
  std::mt19937 engine_;
};

constexpr int kTrials = 1000;

// The smallest area outside which every byte of the map is 0.
MarkedArea BoundsOf(const ImageBuffer& map) {
  // The area starts inside out, so the first marked pixel sets all four limits. x1 and y1 are
  // exclusive: a single mark at (3, 5) gives columns 3 to 4 and rows 5 to 6. Without marks the
  // limits stay crossed, and a default area is returned instead.
  MarkedArea a{map.m_nWidth, 0, map.m_nHeight, 0};
  for (int y = 0; y < map.m_nHeight; ++y)
    for (int x = 0; x < map.m_nWidth; ++x) {
      const uint8_t* p = map.Pixel(x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      a = {std::min(a.x0, x), std::max(a.x1, x + 1), std::min(a.y0, y), std::max(a.y1, y + 1)};
    }
  return a.empty() ? MarkedArea{} : a;
}

// The area a stage says its marks lie in holds them all, and no more.
void ExpectBounds(const MarkedArea& said, const ImageBuffer& map, int trial) {
  const MarkedArea real = BoundsOf(map);
  // For an unmarked map only emptiness counts, because there are no meaningful limits to compare.
  if (real.empty()) {
    EXPECT_TRUE(said.empty()) << "trial " << trial;
    return;
  }
  EXPECT_EQ(std::tie(said.x0, said.x1, said.y0, said.y1), std::tie(real.x0, real.x1, real.y0, real.y1))
      << "trial " << trial;
}

TEST(OptimisedStages, FindWhitePixelsMatchesThePlainReading) {
  Random random(1);
  for (int trial = 0; trial < kTrials; ++trial) {
    const int w = random.Int(1, 60), h = random.Int(1, 60);
    const ImageBuffer frame = random.Frame(w, h);
    // plain is copied after fast has been filled, so both versions start from the same old marks.
    // Whatever a stage does with marks left in the map, clearing them or keeping them, is
    // therefore compared too.
    ImageBuffer fast = random.Map(w, h), plain = fast;
    const int intensity = random.Int(100, 220), colourDiff = random.Int(-40, 60);
    const PositionRect region = random.Region();
    const MarkedArea marks = FindWhitePixels(&frame, &fast, intensity, colourDiff, region);
    reference::FindWhitePixels(frame, plain, intensity, colourDiff, region);
    ASSERT_EQ(fast.bytes, plain.bytes) << "trial " << trial;
    // The bytes were just found equal, so the limits measured on fast hold for the plain result as
    // well.
    ExpectBounds(marks, fast, trial);
  }
}

TEST(OptimisedStages, FindDifferencePixelsMatchesThePlainReading) {
  Random random(2);
  for (int trial = 0; trial < kTrials; ++trial) {
    const int w = random.Int(1, 60), h = random.Int(1, 60);
    const ImageBuffer current = random.Frame(w, h), previous = random.Frame(w, h);
    ImageBuffer fast = random.Map(w, h), plain = fast;
    const int N = random.WindowHeight(), T = random.Int(-5, 80);
    // The position may lie up to 40 pixels outside the frame, so that windows partly or wholly off
    // the image are tried.
    const int px = random.Int(-40, w + 40), py = random.Int(-40, h + 40);
    const MarkedArea marks = FindDifferencePixels(&current, &previous, &fast, N, T, px, py);
    reference::FindDifferencePixels(current, previous, plain, N, T, px, py);
    ASSERT_EQ(fast.bytes, plain.bytes) << "trial " << trial;
    ExpectBounds(marks, fast, trial);
  }
}

TEST(OptimisedStages, DilationErosionAndFilterMatchThePlainReading) {
  Random random(3);
  for (int trial = 0; trial < kTrials; ++trial) {
    const int w = random.Int(1, 70), h = random.Int(1, 70);
    // The work map starts with marks of its own, so a stage that reads old work bytes where the
    // plain version does not would show up as a difference.
    ImageBuffer fast = random.Map(w, h), fastWork = random.Map(w, h);
    // Half the maps are marked only inside a rectangle, as a search region leaves them.
    if (trial % 2) {
      // The upper limits are exclusive and may equal the lower ones, in which case both maps are
      // wiped completely.
      const int x0 = random.Int(0, w), x1 = random.Int(x0, w), y0 = random.Int(0, h), y1 = random.Int(y0, h);
      for (ImageBuffer* map : {&fast, &fastWork})
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (y < y0 || y >= y1 || x < x0 || x >= x1) std::fill_n(map->Pixel(x, y), 3, uint8_t(0));
    }
    ImageBuffer plain = fast, plainWork = fastWork;
    const int SW = random.Int(-1, 9), SH = random.Int(-1, 9);
    // Taking the remainder by 3 here and by 2 above gives each operation both kinds of map,
    // restricted and unrestricted.
    switch (trial % 3) {
      case 0:
        DilateMap(&fast, &fastWork, SW, SH);
        reference::DilateMap(plain, plainWork, SW, SH);
        break;
      case 1:
        ErodeMap(&fast, &fastWork, SW, SH);
        reference::ErodeMap(plain, plainWork, SW, SH);
        break;
      default: {
        // Every other filter is told where the source's marks lie, as its maker tells it: the
        // exact area or one that reaches further.
        MarkedArea marks = BoundsOf(fast);
        // Filters run in trials 2, 5, 8, 11 and so on: trial 2 gets the widened area, 5 the exact
        // one, 8 none and 11 the exact one. The widened area can stick out of the map, so
        // FilterMap has to cope with limits beyond it.
        if (trial % 4 == 2) marks = {std::max(0, marks.x0 - 3), marks.x1 + 2, marks.y0 - 1, marks.y1 + 5};
        FilterMap(&fast, &fastWork, SW, SH, trial % 4 == 0 ? nullptr : &marks);
        // The filter is defined by these four steps in this order: dilate and erode, then erode
        // and dilate. Swapping the pairs would describe a different filter.
        reference::DilateMap(plain, plainWork, SW, SH);
        reference::ErodeMap(plain, plainWork, SW, SH);
        reference::ErodeMap(plain, plainWork, SW, SH);
        reference::DilateMap(plain, plainWork, SW, SH);
      }
    }
    ASSERT_EQ(fast.bytes, plain.bytes) << "trial " << trial << " SE " << SW << " x " << SH;
    // The work map is part of the contract here: it must match the plain version's byte for byte,
    // not just the result.
    ASSERT_EQ(fastWork.bytes, plainWork.bytes) << "trial " << trial;
  }
}

TEST(OptimisedStages, FindCandidateWindowsMatchesThePlainReading) {
  Random random(4);
  int found = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const int w = random.Int(1, 90), h = random.Int(1, 70);
    const ImageBuffer input = random.Map(w, h);
    ImageBuffer fast = input, plain = input;
    const int N = random.WindowHeight();
    const float ball = random.Pick({-0.1f, 0.0f, 0.05f, 0.1f, 0.2f, 0.5f}), ratio = random.Ratio();
    const PositionRect region = random.Region();
    FindCandidateWindows(&fast, N, ball, ratio, region);
    reference::FindCandidateWindows(plain, N, ball, ratio, region);
    ASSERT_EQ(fast.bytes, plain.bytes) << "trial " << trial << " N " << N;
    // Counts the trials in which the stage changed its map. Without the check after the loop, the
    // test could pass on inputs where neither version ever marks anything.
    found += fast.bytes != input.bytes;
  }
  EXPECT_GT(found, 0);
}

TEST(OptimisedStages, CompareAndSelectMatchThePlainReading) {
  Random random(5);
  size_t rows = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const int w = random.Int(1, 90), h = random.Int(1, 70);
    // In about half the trials the previous frame equals the current one, which covers windows
    // without any change.
    const ImageBuffer current = random.Frame(w, h), previous = random.Chance(0.5) ? random.Frame(w, h) : current;
    const int N = random.WindowHeight();
    const float ratio = random.Ratio();
    const PositionRect region = random.Region();
    ImageBuffer fast = random.Map(w, h);
    // The plain version prepares the windows, so this test does not depend on the optimised
    // FindCandidateWindows.
    reference::FindCandidateWindows(fast, N, random.Pick({0.0f, 0.1f, 0.2f}), ratio, region);
    ImageBuffer plain = fast;
    // The tables start with one row, so that both versions are compared on a table that already
    // has content. That row is taken off again when the rows are counted.
    std::vector<CandidateRecord> fastTable = {{0, 1.0f, 2.0f, 3.0f}}, plainTable = fastTable;
    const int frame = random.Int(1, 50);
    if (trial % 2 == 0) {
      const int threshold = random.Int(-5, 60);
      CompareCandidateWindows(&current, &previous, &fast, N, ratio, threshold, fastTable, frame, region);
      reference::CompareCandidateWindows(current, previous, plain, N, ratio, threshold, plainTable, frame, region);
    } else {
      const int px = random.Int(-40, w + 40), py = random.Int(-40, h + 40);
      SelectCandidateWindow(&fast, N, ratio, fastTable, frame, px, py);
      reference::SelectCandidateWindow(plain, N, ratio, plainTable, frame, px, py);
    }
    ASSERT_EQ(fast.bytes, plain.bytes) << "trial " << trial;
    // This must stop the test on a mismatch, because the loop below indexes both tables by the
    // length of one.
    ASSERT_EQ(fastTable.size(), plainTable.size()) << "trial " << trial;
    for (size_t i = 0; i < fastTable.size(); ++i) {
      EXPECT_EQ(fastTable[i].ID, plainTable[i].ID);
      EXPECT_EQ(fastTable[i].Frame, plainTable[i].Frame);
      EXPECT_EQ(fastTable[i].X, plainTable[i].X);
      EXPECT_EQ(fastTable[i].Y, plainTable[i].Y);
    }
    rows += fastTable.size() - 1;
  }
  EXPECT_GT(rows, 20u);
}

}  // namespace
