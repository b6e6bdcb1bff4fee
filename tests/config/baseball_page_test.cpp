// The Baseball page: its values, the repair of what is typed, and the preview.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

#include "config/baseball_page.h"
#include "support/fixtures.h"

namespace {

// The page edits whole percentages while the workspace holds the two ratios as floats, 150 against
// 1.5f and 20 against about 0.2f. The test pins both directions, then that repeating them does not
// shift a value.
TEST(BaseballPage, LoadsDefaultsAndWritesThemBackWithoutCreep) {
  TestWorkspace t;
  BaseballPage page;
  EXPECT_FALSE(page.m_bLoaded);
  page.Initialize(t.ws);
  EXPECT_TRUE(page.m_bLoaded);
  EXPECT_EQ(page.Texts(), (std::array<std::string, 3>{"14", "150", "20"}));
  EXPECT_EQ(page.m_strHelp.substr(0, 55), "Here, you can configure the behavior of the baseball. T");
  EXPECT_NE(page.m_strHelp.find("ratio of  width"), std::string::npos);

  page.CopyToWorkspace(t.ws);
  EXPECT_EQ(t.ws.m_nSearchWindowSize, 14);
  EXPECT_EQ(t.ws.m_fWidthHeightRatio, 1.5f);
  // 20 times the single-precision 0.01 is one step below 0.2f.
  EXPECT_EQ(t.ws.m_fBallWindowRatio, std::strtof("0.19999999", nullptr));
  EXPECT_NE(t.ws.m_fBallWindowRatio, 0.2f);

  // Every percentage the arrows can give comes back the same after a round trip.
  for (int percent = 1; percent <= 999; ++percent) {
    page.m_nWidthHeightPercent = page.m_nBallPercent = percent;
    page.CopyToWorkspace(t.ws);
    // A second page loads from the workspace, so the number compared has really gone through the
    // float. 20 is stored as 0.19999999, and times 100 that falls just short of 20: a load that
    // cut the fraction off would show 19.
    BaseballPage again;
    again.Initialize(t.ws);
    ASSERT_EQ(again.m_nWidthHeightPercent, percent);
    ASSERT_EQ(again.m_nBallPercent, percent);
  }
}

TEST(BaseballPage, StabilizeIsLoadedAndWrittenBack) {
  for (bool on : {false, true}) {
    TestWorkspace t;
    t.ws.m_bStabilize = on;
    BaseballPage page;
    page.Initialize(t.ws);
    EXPECT_EQ(page.m_bStabilize, on);
    page.m_bStabilize = !on;
    page.CopyToWorkspace(t.ws);
    EXPECT_EQ(t.ws.m_bStabilize, !on);
  }
}

TEST(BaseballPage, AbsurdWorkspaceRatiosLoadWithinRange) {
  // A float beyond the range of int has no defined conversion in C++, so the value has to be
  // limited before the cast.
  EXPECT_EQ(RatioToPercent(1e30f), 1000000000);
  EXPECT_EQ(RatioToPercent(-1e30f), -1000000000);
  // This bit pattern is a quiet NaN, which fails ordinary range comparisons and so needs an answer
  // of its own.
  EXPECT_EQ(RatioToPercent(std::bit_cast<float>(0x7FC00000u)), 0);
  // 0.145f is a little below 0.145: a product in double precision gives 14.4999996 and rounds to
  // 14, while in single precision it becomes exactly 14.5.
  EXPECT_EQ(RatioToPercent(0.145f), 15);  // 14.5 rounded away from zero
}

// Blanks around the number and one sign are accepted, but the rest must be a decimal integer that
// fits a 32-bit int: 2147483648 fails instead of wrapping.
TEST(BaseballPage, ParsesIntegersAsTheDialogExchangeDoes) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"14", true, 14},       {" 14 ", true, 14},     {"-3", true, -3},        {"+7", true, 7},
      {"0", true, 0},         {"", false, 0},         {"  ", false, 0},        {"abc", false, 0},
      {"12a", false, 0},      {"1 2", false, 0},      {"-", false, 0},         {"1.5", false, 0},
      {"2147483647", true, 2147483647},               {"2147483648", false, 0},
      {"-2147483648", true, -2147483647 - 1},         {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    int value = -99;
    EXPECT_EQ(ParseDialogInteger(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// SaveTexts returns the index of the first text it cannot read, or -1, having stored those before
// it and left the later members alone. Repair then sets to 1 a member that is below 1 or whose
// text is empty. For "0", "", "0" the save stores 0 and stops at index 1, so Repair gives 1, 1,
// 20: the third text never reached its member. "abc" is not empty, so 150 stays.
TEST(BaseballPage, ExchangeStopsAtTheFirstBadTextAndRepairRaisesToOne) {
  struct Case {
    std::array<std::string, 3> texts;
    int failed;                     // SaveTexts' answer
    std::array<int, 3> afterSave;   // members after SaveTexts, from 14, 150, 20
    bool repaired;                  // Repair changed a member
    std::array<int, 3> afterRepair;
  } cases[] = {
      {{"30", "200", "50"}, -1, {30, 200, 50}, false, {30, 200, 50}},
      {{"30", "abc", "50"}, 1, {30, 150, 20}, false, {30, 150, 20}},
      {{"", "200", "50"}, 0, {14, 150, 20}, true, {1, 150, 20}},
      {{"14", "0", "20"}, -1, {14, 0, 20}, true, {14, 1, 20}},
      {{"14", "150", "-5"}, -1, {14, 150, -5}, true, {14, 150, 1}},
      {{"0", "", "0"}, 1, {0, 150, 20}, true, {1, 1, 20}},
      {{"999999999", "999999999", "999999999"}, -1, {999999999, 999999999, 999999999}, false,
       {999999999, 999999999, 999999999}},
  };
  for (const Case& c : cases) {
    BaseballPage page;
    page.m_nWindowSize = 14, page.m_nWidthHeightPercent = 150, page.m_nBallPercent = 20;
    EXPECT_EQ(page.SaveTexts(c.texts), c.failed) << c.texts[0] << "|" << c.texts[1] << "|" << c.texts[2];
    EXPECT_EQ((std::array<int, 3>{page.m_nWindowSize, page.m_nWidthHeightPercent, page.m_nBallPercent}),
              c.afterSave);
    EXPECT_EQ(page.Repair(c.texts), c.repaired);
    EXPECT_EQ((std::array<int, 3>{page.m_nWindowSize, page.m_nWidthHeightPercent, page.m_nBallPercent}),
              c.afterRepair);
  }
}

struct PreviewCount {
  int red = 0, grey = 0, other = 0;
  // The boxes start inside out, so the first pixel counted sets all four sides. Right and bottom
  // are exclusive, hence the x + 1 and y + 1 in Count.
  PixelRect redBox{1 << 30, 1 << 30, -1, -1}, greyBox{1 << 30, 1 << 30, -1, -1};
};

PreviewCount Count(const PreviewCanvas& canvas) {
  PreviewCount n;
  auto grow = [](PixelRect& box, int x, int y) {
    box.left = std::min(box.left, x), box.top = std::min(box.top, y);
    box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
  };
  for (int y = canvas.frame.top; y < canvas.frame.bottom; ++y)
    for (int x = canvas.frame.left; x < canvas.frame.right; ++x) {
      const uint8_t* p = canvas.At(x, y);
      // A fourth byte of 0 marks a pixel the preview has not painted. The others are in blue,
      // green, red order, so 0, 0, 255 is red.
      if (p[3] == 0) continue;
      if (p[0] == 0 && p[1] == 0 && p[2] == 255) {
        ++n.red;
        grow(n.redBox, x, y);
      } else if (p[0] == 160 && p[1] == 160 && p[2] == 160) {
        ++n.grey;
        grow(n.greyBox, x, y);
      } else {
        ++n.other;
      }
    }
  return n;
}

TEST(BallPreview, DefaultsDrawTheWindowAndTheBall) {
  // The second frame is also 188 x 136 but starts at (10, 20), which catches drawing that ignores
  // the frame's origin.
  for (PixelRect frame : {PixelRect{0, 0, kPreviewWidth, kPreviewHeight}, PixelRect{10, 20, 198, 156}}) {
    PreviewCanvas canvas(frame);
    DrawBallPreview(canvas, 14, 150, 20);
    const PreviewCount n = Count(canvas);
    const int cx = frame.left + 94, cy = frame.top + 68;
    // 20 x 14 red, of which the ball's 58 pixels are grey: 8 columns of 8 minus 6.
    EXPECT_EQ(n.red + n.grey, 20 * 14);
    EXPECT_EQ(n.grey, 58);
    EXPECT_EQ(n.other, 0);
    // 14 times 150 % is 21; half of that, cut to 10 on each side of the centre, gives 20 columns.
    EXPECT_EQ(n.redBox.left, cx - 10);
    EXPECT_EQ(n.redBox.right, cx + 10);
    EXPECT_EQ(n.redBox.top, cy - 7);
    EXPECT_EQ(n.redBox.bottom, cy + 7);
    EXPECT_EQ(n.greyBox.left, cx - 3);
    EXPECT_EQ(n.greyBox.right, cx + 5);
    EXPECT_EQ(n.greyBox.top, cy - 4);
    EXPECT_EQ(n.greyBox.bottom, cy + 4);
    // The last column holds two pixels at its top.
    EXPECT_EQ(canvas.At(cx + 4, cy - 4)[0], 160);
    EXPECT_EQ(canvas.At(cx + 4, cy - 3)[0], 160);
    EXPECT_EQ(canvas.At(cx + 4, cy - 2)[0], 0);
  }
}

// Red counts what the ball leaves of the window. For 99 x 999 the window is 98 high, 49 each way,
// and as wide as the frame; the ball hides it in 140 columns, so 98 * 48 = 4704 red pixels remain.
// The ball is not cut to the window: its columns reach the frame's full 136 rows.
TEST(BallPreview, SmallLargeAndAbsurdValues) {
  struct Case {
    int S, R, B;
    int red, grey;
    const char* what;
  } cases[] = {
      {14, 1, 20, 0, 0, "a ratio of 1 %: a window 0 wide and no ball"},
      {14, 150, 0, 280, 0, "a ball of 0 %"},
      {14, 0, 20, 0, 0, "a ratio of 0 %"},
      {1, 1, 1, 0, 0, "ones"},
      {99, 999, 20, 98 * (188 - 140), 139 * 136 + 120, "99 x 999: cut at the frame's edges"},
      {999999999, 999999999, 999999999, 0, 188 * 136, "absurd: the ball covers the frame"},
      {14, -150, 20, 0, 0, "a negative ratio"},
  };
  for (const Case& c : cases) {
    PreviewCanvas canvas;
    DrawBallPreview(canvas, c.S, c.R, c.B);
    const PreviewCount n = Count(canvas);
    EXPECT_EQ(n.red, c.red) << c.what;
    EXPECT_EQ(n.grey, c.grey) << c.what;
    EXPECT_EQ(n.other, 0) << c.what;
  }
}

}  // namespace
