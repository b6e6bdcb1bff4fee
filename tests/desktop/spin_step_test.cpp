// The arrows of the window's up-downs and of the configuration sheet's spin edits step alike.
#include <gtest/gtest.h>

#include <climits>

#include "desktop/updown.h"

// Runs SpinStep over a table: the start value is clamped before stepping and the result after, so
// "300" in 1..255 stepped by -1 gives 254, not 255.
TEST(SpinStep, FromTheIntegerShownBroughtIntoTheRange) {
  const struct {
    // Text with no leading integer, or one too large for int, starts from low: "99999999999" plus
    // 1 gives 2, not 999.
    const char* text;
    // The sum may exceed int: 5 plus INT_MAX must still end at high.
    int low, high, steps;
    int expected;
  } cases[] = {
      {"80", 1, 100, 1, 81},          {"80", 1, 100, -1, 79},     {"100", 1, 100, 1, 100},
      {"1", 1, 100, -1, 1},           {"300", 1, 255, -1, 254},   {"300", 1, 255, 1, 255},
      {"-7", 1, 255, 1, 2},           {"", 1, 99, 1, 2},          {"abc", 1, 99, -1, 1},
      {" 12 ", 1, 99, 1, 13},         {"+12", 1, 99, 1, 13},      {"1.5", 1, 99, 1, 2},
      {"99999999999", 1, 999, 1, 2},  {"5", 1, 999, 10, 15},      {"5", 1, 999, INT_MAX, 999},
      {"5", 1, 999, INT_MIN, 1},      {"2147483647", 1, INT_MAX, 1, INT_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpinStep(c.text, c.low, c.high, c.steps), c.expected)
        << '"' << c.text << "\" " << c.low << ".." << c.high << " by " << c.steps;
}
