// The runs, the video source and the amendment in the window, driven as a user drives them.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <sys/wait.h>

#include "desktop/display_widgets.h"
#include "desktop/control_ids.h"
#include "desktop/result_panel.h"
#include "desktop/window_fixture.h"
#include "trace/sample_truth.h"
#include "video/sample.h"
#include "workspace/tables.h"

namespace {

// Drops files on the window as a file manager does.
void DropOn(QWidget* window, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data.setUrls(urls);
  const QPointF at(window->width() / 2.0, window->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
}

std::string Analyze(const std::string& clip, const std::string& out) {
  const char* bin = std::getenv("ZELVARO_BIN");
  if (!bin) return {};
  const std::string command = std::string(bin) + " analyze " + clip + " --out " + out + " --quiet";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return ReadFile(out + "/node_information.txt");
}

}  // namespace

TEST_F(WindowTest, ADroppedClipRunsAutomaticallyAndFindsWhatAnalyzeFinds) {
  const std::string clip = SampleClip();
  if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
  const std::string expected = Analyze(clip, dir.File("cli"));
  const char* shot = std::getenv("ZELVARO_SCREENSHOT");
  if (shot) {
    viewerTicks = 20;  // the picture shows the viewer's last frame of two seconds' replay
    window().resize(1600, 1000);
  }
  ModalScript user;
  user.Box(QMessageBox::No).Box(QMessageBox::No);  // no configuration, no amendment
  // Of several files dropped, the first is taken.
  DropOn(&window(), {QString::fromStdString(clip), QString::fromStdString(dir.File("other.avi"))});
  ASSERT_TRUE(WaitUntil([&] { return window().StatusText(0) == "Completed"; }, 60000)) << user.shown.join(" | ").toStdString();
  EXPECT_EQ(user.shown, (QStringList{"Do You Want to Configure the Analysis?", "Do you want to amend the result?"}));
  EXPECT_EQ(viewersEnded, 1);  // the run ended in the 3D viewer
  EXPECT_TRUE(ws().m_bViewerShown);
  EXPECT_EQ(ws().m_szVideoFile, clip);
  EXPECT_EQ(TableFileText(ws().tables, "Node Information"), expected);
  EXPECT_EQ(control<QComboBox>(kIdPrimary)->currentText(), "Result Picture");
  EXPECT_FALSE(control<QAbstractButton>(kIdFineTune)->isChecked());
  window().grab().save(QString::fromStdString(dir.File("after_run.png")));
  if (shot) window().grab().save(shot);
}

TEST_F(WindowTest, EscDuringTheFirstPassAbortsTheRun) {
  const std::string clip = SampleClip();
  ModalScript user;
  user.File(QString::fromStdString(clip)).Box(QMessageBox::No).Box(QMessageBox::Ok);
  // The window resizes during the pass (which makes the status bar anew); buttons pressed are
  // taken away with the rest of the input.
  const int width = window().width();
  QString hintAfterResize = "unset";
  Once([&] { return ws().m_nFrameNumber >= 2; }, [&] { window().resize(width + 24, window().height()); });
  Once([&] { return ws().m_nFrameNumber >= 6; },
       [&] {
         hintAfterResize = window().StatusText(1);
         QTest::mouseClick(window().Control(kIdStop), Qt::LeftButton);  // "&Stop" would rewind
         QTest::keyClick(&window(), Qt::Key_Escape);
       });
  Click(kIdAutomatic);
  EXPECT_EQ(window().width(), width + 24);
  EXPECT_EQ(hintAfterResize, "");
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(user.shown.last(), "Action Aborted by User!");
  EXPECT_GE(ws().m_nFrameNumber, 6);
  EXPECT_LT(ws().m_nFrameNumber, 20);
  EXPECT_TRUE(ws().tables.vtrNodeInformation.empty());  // no tracing after the abort
  EXPECT_EQ(control<QComboBox>(kIdPrimary)->currentText(), "Candidate Map");
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().StatusText(1), "") << "the pass is over: no Esc is invited";
}

TEST_F(WindowTest, TheAmendPhaseOffersTheRightClickMenuAndFinishedCompletes) {
  const std::string clip = SampleClip();
  ModalScript user;
  user.File(QString::fromStdString(clip)).Box(QMessageBox::No).Box(QMessageBox::Yes);
  Click(kIdAutomatic);
  ASSERT_TRUE(user.Done()) << user.shown.join(" | ").toStdString();
  EXPECT_EQ(control<QPushButton>(kIdAutomatic)->text(), "&Finished");
  EXPECT_EQ(window().StatusText(0), "Press the 'Step' button and right click on the image to amend...");
  EXPECT_EQ(ws().m_nFrameNumber, 1);
  const size_t nodes = ws().tables.vtrNodeInformation.size();

  // Frame 1 has no node: move and delete are greyed, add is offered. Adding one puts it at the
  // point clicked on the video screen.
  QStringList items;
  std::vector<bool> enabled;
  Once([] { return QApplication::activePopupWidget() != nullptr; }, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    for (QAction* a : menu->actions()) {
      items << (a->isSeparator() ? "-" : a->text());
      if (!a->isSeparator()) enabled.push_back(a->isEnabled());
    }
    QTest::keyClick(menu, Qt::Key_A);  // the mnemonic of "&Add a New Candidate Here"
  });
  QWidget* screen = window().Control(kIdVideoScreen);
  QTest::mouseClick(screen, Qt::RightButton, Qt::NoModifier, QPoint(screen->width() / 2, screen->height() / 2));
  EXPECT_EQ(items, (QStringList{"&Delete the Candidate in This Frame", "&Move the Candidate in This Frame to Here", "-",
                                "&Add a New Candidate Here"}));
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, true}));
  ASSERT_EQ(ws().tables.vtrNodeInformation.size(), nodes + 1);
  const CandidateRecord& added = ws().tables.vtrNodeInformation.front();
  EXPECT_EQ(added.Frame, 1.0f);
  EXPECT_EQ(added.X, float(screen->width() / 2 * 320 / screen->width()));
  EXPECT_EQ(window().StatusText(0).left(19), "Candidate Inserted ");
  EXPECT_EQ(control<QComboBox>(kIdPrimary)->currentText(), "Current Frame");

  ModalScript end;
  Click(kIdAutomatic);  // "&Finished": spline and 3D again, then the completion
  EXPECT_EQ(control<QPushButton>(kIdAutomatic)->text(), "&Automatic");
  EXPECT_EQ(window().StatusText(0), "Completed");
  EXPECT_FALSE(ws().m_bAmendMode);
}

TEST_F(WindowTest, PlayPausesAndAnalyzeContinuouslyRunsToTheEnd) {
  const std::string clip = SampleClip();
  ModalScript user;
  user.File(QString::fromStdString(clip));
  Click(kIdBrowse);
  ASSERT_TRUE(ws().m_bVideoOpen);
  Click(kIdPlay);
  EXPECT_EQ(control<QPushButton>(kIdPlay)->text(), "&Pause");
  ASSERT_TRUE(WaitUntil([&] { return ws().m_nFrameNumber >= 5; }, 5000));
  Click(kIdPlay);
  EXPECT_EQ(control<QPushButton>(kIdPlay)->text(), "&Play");
  const int paused = ws().m_nFrameNumber;
  QTest::qWait(100);
  EXPECT_EQ(ws().m_nFrameNumber, paused);

  Click(kIdStop);
  Click(kIdAnalyzeContinuously);
  EXPECT_TRUE(control<QAbstractButton>(kIdAnalyzeContinuously)->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return !control<QAbstractButton>(kIdAnalyzeContinuously)->isChecked(); }, 20000));
  EXPECT_EQ(window().StatusText(0), "Analyzing Completed");
  EXPECT_FALSE(ws().tables.vtrCandidateInformation.empty());
}

TEST_F(WindowTest, ThePointerReadoutShowsPositionAndColour) {
  const std::string clip = SampleClip();
  ModalScript user;
  user.File(QString::fromStdString(clip));
  Click(kIdBrowse);
  ASSERT_TRUE(ws().m_bVideoOpen);
  // The current frame on the picture at 100 %: one pixel of the picture per pixel of the frame.
  TypeInto(kIdScale, "100");
  auto* primary = control<QComboBox>(kIdPrimary);
  primary->setCurrentText("Current Frame");
  Click(kIdGetImage);
  Click(kIdDisplay);
  auto* picture = static_cast<PictureWidget*>(window().Control(kIdPicture));
  ASSERT_EQ(picture->size(), QSize(320, 240));
  QTest::mouseMove(picture, QPoint(10, 239));
  ASSERT_TRUE(WaitUntil([&] { return window().StatusText(2) == "XY: 010, 001"; }, 2000)) << window().StatusText(2).toStdString();
  const uint8_t* pixel = ws().m_pCurrentFrame->Pixel(10, 1);
  const int r = pixel[0], g = pixel[1], b = pixel[2];
  EXPECT_EQ(window().StatusText(3), QString::asprintf("RGB: %.3d, %.3d, %.3d", r, g, b));
  EXPECT_EQ(window().StatusText(4), QString::asprintf("IUV: %.3d, %.3d, %.3d", (r + g + b) / 3, r - g, g - b));
  // The top edge reads out y = H (QTest takes the point (0, 0) for the widget's centre).
  QTest::mouseMove(picture, QPoint(1, 0));
  EXPECT_TRUE(WaitUntil([&] { return window().StatusText(2) == "XY: 001, 240"; }, 2000)) << window().StatusText(2).toStdString();
}

TEST_F(WindowTest, BadDropsAndFailedOpensLeaveTheWindowUsable) {
  // A folder and a file that is no video: the open's failure boxes and the run's warning are
  // one box, the failures under its details.
  const std::string notVideo = dir.File("notes.avi");
  WriteFile(notVideo, "this is not a video");
  for (const std::string& path : {dir.path().string(), notVideo}) {
    SCOPED_TRACE(path);
    ModalScript user;
    QString details;
    user.Then([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      details = box->detailedText();
      box->button(QMessageBox::Ok)->click();
    });
    DropOn(&window(), {QString::fromStdString(path)});
    ASSERT_TRUE(WaitUntil([&] { return user.Done(); }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(user.shown, QStringList{"This file is not a video Zelvaro can read. Choose a clip such as an MP4, MOV, "
                                      "AVI, MKV, MPEG or WMV file."});
    EXPECT_TRUE(details.startsWith("Failed Command!")) << details.toStdString();
    EXPECT_TRUE(details.endsWith("Please Select a File First!")) << details.toStdString();
    EXPECT_FALSE(ws().m_bVideoOpen);
    EXPECT_EQ(control<QLabel>(1002)->text(), "<no file selected>");
  }

  // A video that fails to open after one that opened: the clip that was open stays open, with
  // its name, and Step still steps it.
  ModalScript good;
  good.File(QString::fromStdString(SampleClip()));
  Click(kIdBrowse);
  ASSERT_TRUE(ws().m_bVideoOpen);
  ModalScript bad;
  bad.File(QString::fromStdString(notVideo)).Box(QMessageBox::Ok);
  Click(kIdBrowse);
  EXPECT_TRUE(bad.Done());
  EXPECT_EQ(bad.shown.size(), 2);  // the dialog and one box
  EXPECT_TRUE(ws().m_bVideoOpen);
  EXPECT_EQ(ws().m_szVideoFile, SampleClip());
  EXPECT_EQ(control<QLabel>(1002)->text(), QString::fromStdString(SampleClip()));
  const int frame = ws().m_nFrameNumber;
  Click(kIdStep);
  EXPECT_EQ(ws().m_nFrameNumber, frame + 1);
  EXPECT_TRUE(window().isVisible());
}

TEST_F(WindowTest, ClosingDuringAPassOrPlaybackEndsCleanly) {
  const std::string clip = SampleClip();
  {
    ModalScript user;
    user.File(QString::fromStdString(clip)).Box(QMessageBox::No);
    Once([&] { return ws().m_nFrameNumber >= 3; }, [&] { window().close(); });
    Click(kIdAutomatic);
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(user.shown.size(), 2);  // no abort box, no amend question
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(ws().m_pMedia);  // the video is torn down
  }
  window_ = std::make_unique<CTrackingDlg>();
  window_->show();
  ModalScript user;
  user.File(QString::fromStdString(clip));
  Click(kIdBrowse);
  Click(kIdPlay);
  ASSERT_TRUE(WaitUntil([&] { return ws().m_nFrameNumber >= 3; }, 5000));
  window().close();
  EXPECT_FALSE(window().isVisible());
  const int frame = ws().m_nFrameNumber;
  QTest::qWait(100);
  EXPECT_EQ(ws().m_nFrameNumber, frame);
}

// A clip the defaults find no route in: the run fits the settings to the clip and runs again by
// itself, as `analyze` does, with no question but the run's own, and the panel says what it
// fitted and why. Every answer is a key, as a user gives it.
TEST_F(WindowTest, ANoRouteRunFitsTheClipByItselfAndSaysWhy) {
  SampleOptions large;
  large.width = 640, large.height = 480;
  const std::string clip = dir.File("large.avi");
  std::string error;
  ASSERT_TRUE(WriteSampleClip(clip, large, &error)) << error;
  const QString configure = "Do You Want to Configure the Analysis?", amend = "Do you want to amend the result?";
  auto key = [](Qt::Key k) { return [k](QWidget* box) { QTest::keyClick(box, k); }; };
  ModalScript user;
  user.Then(key(Qt::Key_N)).Then(key(Qt::Key_N));
  DropOn(&window(), {QString::fromStdString(clip)});
  ASSERT_TRUE(WaitUntil([&] { return window().StatusText(0) == "Completed"; }, 60000))
      << user.shown.join(" | ").toStdString();
  EXPECT_EQ(user.shown, (QStringList{configure, amend}));
  EXPECT_FALSE(ws().tables.vtr3DCoordinate.empty());
  EXPECT_EQ(ws().m_nSearchWindowSize, 28);
  EXPECT_EQ(ws().m_settingOrigins["m_nSearchWindowSize"], "fitted");
  const QString panel = window().Results()->Text();
  EXPECT_TRUE(panel.contains("; fitted to the clip: window 28")) << panel.toStdString();
  EXPECT_FALSE(panel.contains("m_n")) << panel.toStdString();
  EXPECT_EQ(viewersEnded, 1);
}
