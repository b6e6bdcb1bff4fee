// The window at start, its controls and their data exchange.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "desktop/updown.h"
#include "desktop/window_fixture.h"

TEST_F(WindowTest, StartsWithTheDefaults) {
  window().grab().save("/tmp/window_start.png");
  EXPECT_EQ(window().windowTitle(), "Zelvaro v2.61.1");
  EXPECT_EQ(control<QLineEdit>(1081)->text(), "0");
  EXPECT_EQ(control<QLineEdit>(1009)->text(), "80");
}

TEST_F(WindowTest, AutomaticRunOnTheSampleClip) {
  const std::string clip = SampleClip();
  ModalScript user;
  user.File(QString::fromStdString(clip)).Box(QMessageBox::No).Box(QMessageBox::No);
  Click(4);
  EXPECT_TRUE(user.Done()) << user.shown.join(" | ").toStdString();
  EXPECT_EQ(window().StatusText(0), "Completed") << user.shown.join(" | ").toStdString();
  EXPECT_FALSE(ws().tables.vtrNodeInformation.empty());
  window().grab().save("/tmp/window_run.png");
}
