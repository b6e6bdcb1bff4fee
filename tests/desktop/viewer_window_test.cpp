// The viewer in the real window: View 3D runs it over the video screen; a click on any other
// button or a key of the window's shortcuts ends it or goes to it, never to that command.
#include <QtGui/QOpenGLContext>
#include <QtOpenGLWidgets/QOpenGLWidget>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include "desktop/control_ids.h"
#include "desktop/window_fixture.h"
#include "viewer/viewer.h"

namespace {

class ViewerWindow : public WindowTest {
 protected:
  void SetUp() override {
    if (!QOpenGLContext().create()) GTEST_SKIP() << "no OpenGL on this platform";
    WindowTest::SetUp();
    endViewers = false;  // these tests end it themselves
    for (int i = 0; i < 40; ++i)
      ws().tables.vtr3DCoordinate.push_back({0.01f * i, 1.6f - 0.01f * i, 1.4752f + 0.4f * i, 10 * i});
  }
  // Runs step while View 3D runs the viewer, once it has drawn for a while.
  void ViewWhile(std::function<void()> step) {
    QTimer::singleShot(400, window_.get(), [this, step] {
      running = window_->findChild<QOpenGLWidget*>() != nullptr;
      step();
    });
    QTimer::singleShot(5000, window_.get(), [this] { QTest::keyClick(window_.get(), Qt::Key_Escape); });
    Click(kIdView3D);
  }
  bool running = false;
};

TEST_F(ViewerWindow, AClickOnAnotherButtonEndsTheViewerWithoutRunningItsCommand) {
  // "Tracing Clear" would empty the very table the viewer shows.
  auto* source = control<QComboBox>(kIdTraceSource);
  ASSERT_NE(source, nullptr);
  source->setCurrentText("3D Coordinate");
  QElapsedTimer timer;
  timer.start();
  ViewWhile([this] { Click(kIdTracingClear); });
  EXPECT_TRUE(running);
  EXPECT_LT(timer.elapsed(), 4000);  // the click ended it, not the safety Esc
  EXPECT_EQ(ws().tables.vtr3DCoordinate.size(), 40u);
  EXPECT_EQ(window_->findChild<QOpenGLWidget*>(), nullptr);
  EXPECT_TRUE(ws().m_bViewerShown);
  // Afterwards the button is the user's again.
  Click(kIdTracingClear);
  EXPECT_TRUE(ws().tables.vtr3DCoordinate.empty());
}

TEST_F(ViewerWindow, TheWindowsShortcutsGoToTheViewerAndEscEndsIt) {
  QWidget* opened = nullptr;
  ViewWhile([&] {
    QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);  // would open a video
    QTimer::singleShot(200, window_.get(), [&] {
      opened = QApplication::activeModalWidget();
      if (opened) QTest::keyClick(opened, Qt::Key_Escape);
      QTest::keyClick(window_.get(), Qt::Key_Escape);
    });
  });
  EXPECT_TRUE(running);
  // Ctrl+O reached the viewer as O (look-at z −), which shows no box and opens no dialog.
  EXPECT_EQ(opened, nullptr);
  const CameraSetting start = FramedView(kPredefinedViews[0].setting, ws().tables.vtr3DCoordinate);
  EXPECT_LT(ws().m_camTarget.vLookAt.z, start.vLookAt.z);
  EXPECT_EQ(window_->findChild<QOpenGLWidget*>(), nullptr);
}

TEST_F(ViewerWindow, ClosingTheWindowEndsTheViewerAndThenTheWindow) {
  // The flight on show has not been saved: the window asks once the viewer has ended.
  ModalScript user;
  user.Box(QMessageBox::Yes);
  ViewWhile([this] { window_->close(); });
  EXPECT_TRUE(running);
  ASSERT_TRUE(WaitUntil([&] { return user.Done(); }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(user.shown, QStringList{"Quit Zelvaro? The analysis has not been saved."});
  EXPECT_FALSE(window_->isVisible());
}

}  // namespace
