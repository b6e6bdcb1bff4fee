// The sheet's OK, Apply and Cancel over both pages, and the Configure button.
#include <gtest/gtest.h>

#include "config/sheet.h"
#include "support/fixtures.h"
#include "runs/buttons.h"

namespace {

TEST(ConfigureSheet, CancelAsksUntilApplied) {
  TestWorkspace t;
  ConfigureSheet sheet;
  sheet.Initialize(t.ws);
  EXPECT_TRUE(sheet.m_bApplyEnabled);  // loading the values counts as a change

  t.ui.answers = {BoxAnswer::Cancel};
  EXPECT_FALSE(sheet.Cancel(t.ws));
  ASSERT_EQ(t.ui.boxes.size(), 1u);
  EXPECT_EQ(t.ui.boxes[0].text, "Discard Changes?");
  EXPECT_EQ(t.ui.boxes[0].icon, BoxIcon::Question);
  EXPECT_EQ(t.ui.boxes[0].buttons, BoxButtons::OkCancel);
  t.ui.answers = {BoxAnswer::Ok};
  EXPECT_TRUE(sheet.Cancel(t.ws));

  sheet.baseball.m_nWindowSize = 30;
  EXPECT_EQ(sheet.Apply(t.ws, {"30", "150", "20"}), -1);
  EXPECT_EQ(t.ws.m_nSearchWindowSize, 30);
  EXPECT_FALSE(sheet.m_bApplyEnabled);
  EXPECT_TRUE(sheet.Cancel(t.ws));
  EXPECT_EQ(t.ui.boxes.size(), 2u);  // no question after Apply
  sheet.Modified();
  EXPECT_FALSE(sheet.Cancel(t.ws));  // nothing scripted: the box answers Cancel
}

TEST(ConfigureSheet, TextThatIsNoIntegerIsReportedAndKeepsItsValue) {
  TestWorkspace t;
  ConfigureSheet sheet;
  sheet.Initialize(t.ws);
  EXPECT_EQ(sheet.CopyToWorkspace(t.ws, {"20", "1x", "40"}), 1);
  ASSERT_EQ(t.ui.boxes.size(), 1u);
  EXPECT_EQ(t.ui.boxes[0].text, "Please enter an integer.");
  EXPECT_EQ(t.ui.boxes[0].icon, BoxIcon::Warning);
  EXPECT_EQ(t.ws.m_nSearchWindowSize, 20);
  EXPECT_EQ(t.ws.m_fWidthHeightRatio, 1.5f);
  EXPECT_EQ(t.ws.m_fBallWindowRatio, float(20) * 0.01f);  // 40 came after the bad text
}

TEST(ConfigureCommand, OpensTheSheetThroughTheFrontEnd) {
  TestWorkspace t;
  const Button* button = FindButton("Configure");
  ASSERT_NE(button, nullptr);
  button->command(t.ws);
  EXPECT_EQ(t.ui.configureRuns, 1);
}

}  // namespace
