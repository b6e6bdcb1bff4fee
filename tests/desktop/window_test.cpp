// The window at start, its controls, their data exchange, the keys, the menu and the status bar.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "desktop/display_widgets.h"
#include "desktop/updown.h"
#include "desktop/control_ids.h"
#include "desktop/window_fixture.h"

namespace {

// Climbs from the parent to the nearest enclosing group box. A control outside the groups gives an
// empty string, which is what the table below expects for the buttons 4, 5 and 6.
QString GroupOf(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* group = qobject_cast<QGroupBox*>(p)) return group->title();
  return {};
}

// The label left of a control in its row, as the user reads it.
QString LabelBeside(QWidget* control) {
  QWidget* group = control->parentWidget();
  while (group && !qobject_cast<QGroupBox*>(group)) group = group->parentWidget();
  if (!group) return {};
  // Control and label may have different parents, so both are mapped into the group's coordinates
  // before they are compared.
  const QPoint centre = control->mapTo(group, control->rect().center());
  QString best;
  // Larger than a distance inside a window can be, so the first label that qualifies is taken.
  int bestDistance = 1 << 30;
  for (QLabel* label : group->findChildren<QLabel*>()) {
    const QRect r(label->mapTo(group, QPoint(0, 0)), label->size());
    // A label counts as being in the row when the control's vertical centre falls within its
    // height, and as being on the left when its right edge is not past the control's centre.
    if (centre.y() < r.top() || centre.y() > r.bottom() || r.right() > centre.x()) continue;
    // The nearest label wins: with the centre at x = 200 and labels that end at 90 and 150, the
    // distances are 110 and 50 and the second is taken. On a tie the one found first stays.
    if (centre.x() - r.right() < bestDistance) {
      bestDistance = centre.x() - r.right();
      best = label->text();
    }
  }
  return best;
}

}  // namespace

TEST_F(WindowTest, StartsWithTheDefaults) {
  EXPECT_EQ(window().windowTitle(), "Zelvaro v2.61.1");
  EXPECT_EQ(window().StatusText(0), "Ready");
  // No video is open yet, so the workspace has neither a width nor a current frame.
  EXPECT_EQ(ws().m_nWidth, 0);
  EXPECT_FALSE(ws().m_pCurrentFrame);
  const std::pair<int, const char*> edits[] = {{1081, "0"},   {1009, "80"}, {1083, "150"}, {1094, "35"},
                                               {1115, "50"},  {1102, "30"}, {1036, "4"},   {1037, "4"}};
  // The id is added to the message because a failure inside the loop would not show which row of
  // the table it came from.
  for (auto [id, text] : edits) EXPECT_EQ(control<QLineEdit>(id)->text(), text) << id;
  const std::pair<int, const char*> lists[] = {
      {1012, "Candidate Map"}, {1013, "Candidate Map"}, {1020, "Candidate Map"}, {1098, "Candidate Information"}};
  for (auto [id, text] : lists) EXPECT_EQ(control<QComboBox>(id)->currentText(), text) << id;
  EXPECT_EQ(control<QPlainTextEdit>(kIdInfo)->toPlainText(), "<press display in tracing menu>");
  EXPECT_EQ(control<QLabel>(kIdFileName)->text(), "<no file selected>");
  EXPECT_TRUE(control<QLineEdit>(kIdFrameNumber)->isReadOnly());
  EXPECT_FALSE(control<QAbstractButton>(kIdAnalyzeContinuously)->isChecked());
  EXPECT_FALSE(control<QAbstractButton>(kIdFineTune)->isChecked());
}

TEST_F(WindowTest, EveryControlStandsInItsGroupWithItsCaptionOrLabel) {
  struct Expected {
    int id;
    const char* group;
    const char* text;  // a button's caption, or the label beside an edit or list
  };
  const Expected controls[] = {
      {1001, "Video Control", "&Browse"}, {1004, "Video Control", "&Play"}, {1006, "Video Control", "&Stop"},
      {1008, "Video Control", "S&tep"}, {1012, "Operation", "Primary:"}, {1013, "Operation", "Secondary:"},
      {1014, "Operation", "Display"}, {1009, "Operation", "Scale (%):"}, {1058, "Operation", "Clear"},
      {1059, "Operation", "Copy"}, {1111, "Operation", "Export"}, {1020, "Filter", "Source:"},
      {1035, "Filter", "Dilation"}, {1034, "Filter", "Erosion"}, {1040, "Filter", "Filter"},
      {1036, "Filter", "SE Width (pixel):"}, {1037, "Filter", "SE Height (pixel):"},
      {1079, "Analysis", "Get Image"}, {1085, "Analysis", "Find White"}, {1113, "Analysis", "Find Diff"},
      {1087, "Analysis", "Find Cand."}, {1088, "Analysis", "Compare"}, {1117, "Analysis", "Select"},
      {1089, "Analysis", "Backup Image"}, {1118, "Analysis", "Pre Task"}, {1119, "Analysis", "Post Task"},
      {1033, "Analysis", "Analyze Continuously"}, {1112, "Analysis", "Fine Tune"},
      {1081, "Analysis", "Frame Number:"}, {1083, "Analysis", "Intensity Threshold (color):"},
      {1094, "Analysis", "Color Diff Threshold (color):"}, {1102, "Analysis", "Compare Threshold (color):"},
      {1115, "Analysis", "Difference Threshold (color):"}, {1098, "Tracing", "Source:"},
      {1099, "Tracing", "Display"}, {1104, "Tracing", "Clear"}, {1141, "Tracing", "Import"},
      {1139, "Tracing", "Export"}, {1105, "Tracing", "Relate"}, {1106, "Tracing", "Get Route"},
      {1107, "Tracing", "Make Spline"}, {1109, "Tracing", "Get 3D"}, {1110, "Tracing", "View 3D"},
      {1120, "Tracing", "Result Picture"}, {5, "", "&Configure"}, {4, "", "&Automatic"}, {6, "", "&Manual"},
  };
  for (const Expected& e : controls) {
    // The group and the text are checked on the widget itself, so a missing control has to end the
    // test here, before it is used.
    QWidget* w = window().Control(e.id);
    ASSERT_NE(w, nullptr) << e.id;
    EXPECT_EQ(GroupOf(w), e.group) << e.id;
    // Buttons carry their own caption. Edits and lists have none, so for them the text in the
    // table is that of the label beside them.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_EQ(button->text(), e.text) << e.id;
    } else {
      EXPECT_EQ(LabelBeside(w), e.text) << e.id;
    }
  }
  // These controls have no caption or label in the table, so only their existence is checked.
  for (int id : {1003, 1097, 1140, 1002}) EXPECT_NE(window().Control(id), nullptr) << id;
  EXPECT_TRUE(control<QPushButton>(kIdAnalyzeContinuously)->isCheckable());  // push-like

  // The up-down controls and their ranges; the edits take digits only.
  const std::tuple<int, int, int, int> spins[] = {{1084, 1083, 1, 255}, {1095, 1094, 1, 255}, {1103, 1102, 1, 255},
                                                  {1116, 1115, 1, 255}, {1051, 1009, 1, 100},  {1052, 1036, 1, 100},
                                                  {1053, 1037, 1, 100}};
  // Each row holds the id of the up-down control, the id of its edit, and the lowest and highest
  // value of its arrows.
  for (auto [spin, edit, low, high] : spins) {
    auto* updown = control<UpDown>(spin);
    ASSERT_NE(updown, nullptr) << spin;
    EXPECT_EQ(updown->Low(), low) << spin;
    EXPECT_EQ(updown->High(), high) << spin;
    // The letter, the minus sign and the space are refused key by key, which leaves 123. That is
    // above the limit of 100 in the last three rows and still stays, so the range binds the arrows
    // and not the typing.
    TypeInto(edit, "12a-3 ");
    EXPECT_EQ(control<QLineEdit>(edit)->text(), "123") << edit;
  }
  const QStringList slotNames = {"Candidate Map", "Current Frame", "Result Picture", "Spline"};
  for (int id : {1012, 1013}) {
    QStringList items;
    for (int i = 0; i < control<QComboBox>(id)->count(); ++i) items << control<QComboBox>(id)->itemText(i);
    EXPECT_EQ(items, slotNames) << id;
  }
  EXPECT_EQ(control<QComboBox>(kIdTraceSource)->count(), 8);
  // The list has eight entries, so index 7 is the last one.
  EXPECT_EQ(control<QComboBox>(kIdTraceSource)->itemText(7), "3D Coordinate");
}

TEST_F(WindowTest, AnEditThatIsNoIntegerStopsTheExchangeAndTheCommandRunsOn) {
  // 1036 comes before the intensity edit in the exchange, 1094 after it.
  TypeInto(kIdSEWidth, "7");
  // The blank edit is the one that fails. The 7 typed before it in the exchange order reaches its
  // member, while the 99 after it does not, so that member keeps 35.
  TypeInto(kIdIntensityThreshold, "");
  TypeInto(kIdColorDiffThreshold, "99");
  ModalScript user;
  // Queued before the click, because Click() does not return until the box has been answered.
  user.Box(QMessageBox::Ok);
  Click(kIdTracingDisplay);  // the Tracing group's Display: a command with a visible result
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(user.shown, QStringList{"Please enter an integer."});
  EXPECT_EQ(ws().m_nSEWidth, 7);
  EXPECT_EQ(ws().m_nIntensityThreshold, 150);
  EXPECT_EQ(ws().m_nColorDiffThreshold, 35);
  EXPECT_EQ(control<QPlainTextEdit>(kIdInfo)->toPlainText(), "Candidate Information:\n[ID]\t[Frame]\t[X]\t[Y]\n\n");
  // The focus ends on the edit that could not be read, not on the button that was clicked.
  EXPECT_EQ(window().focusWidget(), window().Control(kIdIntensityThreshold));
  // The command wrote the members back: the edits show the values it used.
  EXPECT_EQ(control<QLineEdit>(kIdIntensityThreshold)->text(), "150");
  EXPECT_EQ(control<QLineEdit>(kIdColorDiffThreshold)->text(), "35");

  // A threshold typed beyond the arrows' range is taken as typed; the arrows step from the
  // range's end.
  TypeInto(kIdIntensityThreshold, "300");
  Click(kIdTracingDisplay);
  EXPECT_EQ(ws().m_nIntensityThreshold, 300);
  // One step up from 300 would be 301, which is cut to the upper limit of 255. The Down key in the
  // edit then works as the lower arrow and gives 254.
  control<UpDown>(kIdIntensityThresholdUpDown)->Step(+1);
  EXPECT_EQ(control<QLineEdit>(kIdIntensityThreshold)->text(), "255");
  QTest::keyClick(control<QLineEdit>(kIdIntensityThreshold), Qt::Key_Down);
  EXPECT_EQ(control<QLineEdit>(kIdIntensityThreshold)->text(), "254");
}

TEST_F(WindowTest, BrowseOpensTheChosenVideoAndTheScaleResizesThePicture) {
  const std::string clip = SampleClip();
  QStringList filters;
  QString title;
  // The filter list as the user sees it in the dialog.
  ModalScript user;
  // The lambda fills locals of this test by reference. That holds because it runs while Click()
  // below is still waiting for the dialog.
  user.Then([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    // The list of file types is found by the object name that Qt's own dialog gives it.
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    for (int i = 0; i < types->count(); ++i) filters << types->itemText(i);
    // Typing the path also accepts the dialog, which lets the click on Browse return.
    TypeFileName(dialog, QString::fromStdString(clip));
  });
  Click(kIdBrowse);
  EXPECT_EQ(title, "Zelvaro - Open Video File...");
  EXPECT_EQ(filters, (QStringList{"Video Files (*.mp4; *.mov; *.m4v; *.mkv; *.avi; *.mpg; *.mpeg; *.wmv; *.asf)",
                                  "AVI Videos (*.avi)", "MPEG Videos (*.mpg; *.mpeg)",
                                  "Other Videos (*.asf; *.qt; *.mov; *.m1v; *.wmv)", "All Files (*.*)"}));
  // The checks below need an open clip, so the test ends here without one.
  ASSERT_TRUE(ws().m_bVideoOpen);
  EXPECT_EQ(control<QLabel>(kIdFileName)->text().toStdString(), clip);
  EXPECT_EQ(control<QLineEdit>(kIdFrameNumber)->text(), "1");
  QWidget* picture = window().Control(kIdPicture);
  EXPECT_EQ(picture->size(), QSize(256, 192));  // 320 x 240 at 80 %
  // The scale is held between 1 and 100 percent. Typing 0 gives the size for 1 percent, 3.2 x 2.4
  // cut to 3 x 2, and 150 gives the full 320 x 240. The picture follows the typing, with no
  // command in between.
  const std::pair<const char*, QSize> scales[] = {
      {"50", {160, 120}}, {"0", {3, 2}}, {"150", {320, 240}}, {"100", {320, 240}}};
  for (auto [typed, size] : scales) {
    TypeInto(kIdScale, typed);
    EXPECT_EQ(picture->size(), size) << typed;
  }
  // The last scale typed was 100, so one step down is 99 percent: 316.8 x 237.6, with the
  // fractions cut off.
  control<UpDown>(kIdScaleUpDown)->Step(-1);
  EXPECT_EQ(picture->size(), QSize(316, 237));  // 99 %

  // The video screen shows the frame, stretched over it; Step moves on, Stop goes back.
  const QImage screen = static_cast<PictureWidget*>(window().Control(kIdVideoScreen))->Image();
  EXPECT_EQ(screen.size(), window().Control(kIdVideoScreen)->size());
  EXPECT_NE(screen.pixel(150, 100), qRgb(0, 0, 0));
  // The clip stands at frame 1 after opening, so two steps lead to frame 3.
  Click(kIdStep);
  Click(kIdStep);
  EXPECT_EQ(control<QLineEdit>(kIdFrameNumber)->text(), "3");
  EXPECT_EQ(window().StatusText(0), "Playing Frame 3");
  Click(kIdStop);
  EXPECT_EQ(control<QLineEdit>(kIdFrameNumber)->text(), "1");
}

TEST_F(WindowTest, EnterStartsTheAutomaticRunAndCtrlOAndF1WorkFromAnEdit) {
  ModalScript user;
  // Two answers for one key press: the file dialog is cancelled, and the run then reports in a box
  // that it has no video.
  user.File("").Box(QMessageBox::Ok);
  control<QLineEdit>(kIdIntensityThreshold)->setFocus();
  EXPECT_TRUE(control<QPushButton>(kIdAutomatic)->isDefault());
  // Return is sent to the edit, not to the button. It starts the run because Automatic is the
  // window's default button.
  QTest::keyClick(control<QLineEdit>(kIdIntensityThreshold), Qt::Key_Return);
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(user.shown, (QStringList{"Zelvaro - Open Video File...",
                                     "Open a video first: press Browse or Automatic and choose a clip."}));
  EXPECT_EQ(control<QComboBox>(kIdPrimary)->currentText(), "Candidate Map");

  // The first script is still alive and polling, but its queue is empty, so it leaves this dialog
  // to the new one.
  ModalScript again;
  again.File("");
  // Shortcuts go to the active window, so the main window is made active again after the dialogs.
  QApplication::setActiveWindow(&window());
  control<QLineEdit>(kIdColorDiffThreshold)->setFocus();
  QTest::keyClick(control<QLineEdit>(kIdColorDiffThreshold), Qt::Key_O, Qt::ControlModifier);
  // Waits instead of checking at once, so the test also holds when the dialog opens only after the
  // key click has returned.
  EXPECT_TRUE(WaitUntil([&] { return again.Done(); }, 5000));
  EXPECT_EQ(again.shown, QStringList{"Zelvaro - Open Video File..."});

  QApplication::setActiveWindow(&window());
  control<QLineEdit>(kIdColorDiffThreshold)->setFocus();
  QTest::keyClick(control<QLineEdit>(kIdColorDiffThreshold), Qt::Key_F1);
  QWidget* help = window().findChild<QWidget*>("help");
  // The help is a child of the window found by its object name. It is looked up after the key
  // click has returned, so it must not block as a modal dialog would.
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  help->close();

  // The mnemonics reach the buttons, and Tab walks the controls in their order.
  ModalScript mnemonic;
  mnemonic.File("");
  QApplication::setActiveWindow(&window());
  // Alt+B is the mnemonic of "&Browse", so the same file dialog is expected as from a click.
  QTest::keyClick(&window(), Qt::Key_B, Qt::AltModifier);
  EXPECT_TRUE(WaitUntil([&] { return mnemonic.Done(); }, 5000));
  EXPECT_EQ(mnemonic.shown, QStringList{"Zelvaro - Open Video File..."});
  QApplication::setActiveWindow(&window());
  window().Control(kIdBrowse)->setFocus();
  // Each Tab is sent to the widget that has the focus at that moment, so the walk follows the real
  // order: Browse, Play, Stop.
  QTest::keyClick(window().focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(window().focusWidget(), window().Control(kIdPlay));
  QTest::keyClick(window().focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(window().focusWidget(), window().Control(kIdStop));

  // Esc closes the window like "E&xit".
  QApplication::setActiveWindow(&window());
  // This has to be the last step, since it hides the window that the steps above work with.
  QTest::keyClick(control<QLineEdit>(kIdColorDiffThreshold), Qt::Key_Escape);
  EXPECT_FALSE(window().isVisible());
}

TEST_F(WindowTest, AResizeMakesTheStatusBarAnew) {
  // Both texts differ from those of a new status bar, so the checks after the resize can tell that
  // the bar was made again.
  window().SetStatus(0, "Analyzing Frame 3.");
  window().SetStatus(2, "XY: 001, 002");
  window().resize(window().width() + 40, window().height());
  // The new bar may come only when the resize event is handled, so the test pumps events for up to
  // two seconds.
  EXPECT_TRUE(WaitUntil([&] { return window().StatusText(0) == "Ready"; }, 2000));
  EXPECT_EQ(window().StatusText(2), "");
  // The parts' right edges stand 550, 380, 290, 170 and 50 pixels from the window's right, or
  // further left where a part's longest text needs more room (the edge of part 4 never moves).
  const int W = window().frameGeometry().width();
  QWidget* bar = window().findChild<QWidget*>("120");
  ASSERT_NE(bar, nullptr);
  const int rights[5] = {W - 550, W - 380, W - 290, W - 170, W - 50};
  for (int i = 0; i < 5; ++i) {
    auto* part = bar->findChild<QWidget*>(QString("part%1").arg(i));
    // QRect::right() is left + width - 1, so 1 is added to get the true edge: a part at 0 with a
    // width of 100 has right() 99 and its edge at 100.
    EXPECT_LE(part->geometry().right() + 1, rights[i]) << i;
    // A part may stand up to 60 pixels further left than its nominal edge, to leave room for long
    // texts.
    EXPECT_GE(part->geometry().right() + 1, rights[i] - 60) << i;
  }
  EXPECT_EQ(bar->findChild<QWidget*>("part4")->geometry().right() + 1, W - 50);
}

TEST_F(WindowTest, TheExportSubmenusAndTheirSelectedExports) {
  QStringList tables, bitmaps;
  // The menu ids run on without a gap: 37120 to 37127 are the eight tables and 37128 to 37131 the
  // four bitmaps. The loop below relies on this to check all twelve.
  for (int i = 0; i < 8; ++i) tables << window().MenuAction(37120 + i)->text();
  for (int j = 0; j < 4; ++j) bitmaps << window().MenuAction(37128 + j)->text();
  EXPECT_EQ(tables, (QStringList{"&0 Candidate Information", "&1 Candidate Relationship", "&2 Ball Trajectory",
                                 "&3 Node Information", "&4 Fine Tune Node", "&5 Spline Coordinate",
                                 "&6 Ground Coordinate", "&7 3D Coordinate"}));
  EXPECT_EQ(bitmaps, (QStringList{"&0 Current Frame", "&1 Candidate Map", "&2 Spline", "&3 Result Picture"}));
  for (int id = 37120; id < 37132; ++id) EXPECT_TRUE(window().MenuAction(id)->isChecked()) << id;

  // Unchecking "Candidate Relationship" leaves seven dialogs; the first one chosen writes its
  // table, the cancelled ones write nothing.
  window().MenuAction(kMenuFirstTable + 1)->trigger();
  EXPECT_FALSE(window().MenuAction(kMenuFirstTable + 1)->isChecked());
  const std::string first = dir.File("candidates.txt");
  ModalScript user;
  user.File(QString::fromStdString(first));
  // One path and six cancels make seven answers, one for each table still checked. With fewer, a
  // dialog would stay open and the trigger would not return.
  for (int i = 0; i < 6; ++i) user.File("");
  window().MenuAction(kMenuExportSelectedData)->trigger();
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(user.shown.size(), 7);
  EXPECT_EQ(user.shown.count("Zelvaro - Save Text File..."), 7);
  // No candidates exist, so the table is just its title, its column heads and an empty line. Each
  // of the three lines ends in two carriage returns and a line feed.
  EXPECT_EQ(ReadFile(first), "Candidate Information:\r\r\n[ID]\t[Frame]\t[X]\t[Y]\r\r\n\r\r\n");
  window().MenuAction(kMenuFirstTable + 1)->trigger();
  EXPECT_TRUE(window().MenuAction(kMenuFirstTable + 1)->isChecked());

  // No video: the bitmaps' dialogs still come, one per checked slot, and nothing is written.
  ModalScript bitmapUser;
  // The names are typed without an extension, while the check below looks for the first of them
  // with ".bmp".
  for (int i = 0; i < 4; ++i) bitmapUser.File(QString::fromStdString(dir.File("slot" + std::to_string(i))));
  window().MenuAction(kMenuExportSelectedBitmap)->trigger();
  EXPECT_TRUE(bitmapUser.Done());
  EXPECT_EQ(bitmapUser.shown.count("Zelvaro - Save Bitmap File..."), 4);
  EXPECT_FALSE(std::filesystem::exists(dir.File("slot0.bmp")));
}

TEST_F(WindowTest, TheAboutBox) {
  QString version, title;
  ModalScript user;
  user.Then([&](QWidget* modal) {
    title = modal->windowTitle();
    auto* label = modal->findChild<QLabel*>("1145");
    // A missing label is passed over here so that Return is still pressed and the box closes. The
    // version then stays empty and the comparison at the end fails.
    if (label) version = label->text();
    QTest::keyClick(modal, Qt::Key_Return);  // the default button "OK"
  });
  window().MenuAction(kMenuAbout)->trigger();
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(title, "About Zelvaro");
  EXPECT_EQ(version, "Zelvaro v2.61.1");
}
