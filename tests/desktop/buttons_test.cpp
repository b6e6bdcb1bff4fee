// Every push button of the window, pressed by its id, runs a command of its own, and every
// command of the button table has its button: no button is dead and none is missing.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <set>
#include <string>

#include "desktop/control_ids.h"
#include "detect/detect.h"
#include "desktop/window_fixture.h"

TEST_F(WindowTest, EveryButtonRunsACommandOfItsOwn) {
  std::vector<Command> seen;
  window().WatchCommands([&](Command command) { seen.push_back(command); });
  std::set<Command> commands;
  std::set<int> pressed;
  for (const QPushButton* found : window().findChildren<QPushButton*>()) {
    bool numbered = false;
    const int id = found->objectName().toInt(&numbered);
    if (!numbered || id == kIdHelp) continue;  // the help button is hidden: F1 and the menu help
    auto* button = control<QPushButton>(id);
    ASSERT_EQ(button, found) << id;
    seen.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    const std::string what = std::to_string(id) + " \"" + button->text().toStdString() + "\"";
    ASSERT_EQ(seen.size(), 1u) << "button " << what;
    EXPECT_TRUE(commands.insert(seen[0]).second) << "button " << what << " runs another button's command";
    pressed.insert(id);
  }
  // The window's "Analyze Continuously" stays down while ticked: it reports the change the click
  // made instead of the table's toggle, which is for front ends without the button.
  // Commands with no button of the main window: the runs time the flight themselves (scripts
  // may press it), and the configuration sheet has the fit's button.
  const std::set<std::string, std::less<>> runsOnly = {"Time Flight", "Fit to Clip"};
  for (const Button& b : AllButtons()) {
    if (runsOnly.count(b.label)) continue;
    const Command windows = b.command == CmdToggleAnalyzeContinuously ? AnalyzeContinuouslyChanged : b.command;
    EXPECT_TRUE(commands.count(windows)) << "\"" << b.label << "\" has no button";
  }
  for (int id : {kIdBrowse, kIdStep, kIdTracingExport, kIdAnalyzeContinuously, kIdConfigure, kIdAutomatic, kIdManual})
    EXPECT_TRUE(pressed.count(id)) << id;
}
