// The window's tests need an application object, which needs a display; listing the tests
// (as CTest does before running them) needs neither.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtOpenGLWidgets/QOpenGLWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "desktop/gui.h"

// `test_desktop --start-up VIDEO...`: the program's own start on this display, with every box
// that opens printed and answered OK, and the window closed after a second when none does. The
// start-up tests run it on displays of other sizes and depths.
// With --viewer, the window is closed once the 3D viewer has drawn for a second instead (the
// video's automatic run, No to its questions, ends in the viewer): a whole session, for the leak
// checker.
static int StartUpChild(int argc, char** argv) {
  const bool untilViewer = argc > 1 && std::strcmp(argv[1], "--viewer") == 0;
  if (untilViewer) {
    --argc;
    ++argv;
  }
  QApplication app(argc, argv);
  auto* poll = new QTimer(&app);
  int viewerTicks = 0;
  QObject::connect(poll, &QTimer::timeout, [&viewerTicks, untilViewer] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::cout << "box: " << box->text().toStdString() << std::endl;
      // The session ends when told to: Yes to quitting with the result unsaved, No elsewhere.
      const bool quitting = box->text().startsWith("Quit Zelvaro?");
      QAbstractButton* answer = box->button(QMessageBox::Ok);
      if (!answer) answer = box->button(quitting ? QMessageBox::Yes : QMessageBox::No);
      if (answer) answer->click();
    }
    if (!untilViewer) return;
    bool viewing = false;
    for (QWidget* top : QApplication::topLevelWidgets()) viewing |= top->findChild<QOpenGLWidget*>() != nullptr;
    if (viewing && ++viewerTicks == 50) {
      std::cout << "viewed" << std::endl;
      QApplication::closeAllWindows();
    }
  });
  poll->start(20);
  if (!untilViewer)
    QTimer::singleShot(1500, [] {
      std::cout << "started" << std::endl;
      QApplication::closeAllWindows();
    });
  return GuiCommand(argc - 1, argv + 1);
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--start-up") == 0) return StartUpChild(argc - 1, argv + 1);
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Without a display the widgets still work on Qt's offscreen platform; the OpenGL tests skip.
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Mesa's drivers stay loaded until exit, so that the leak checker can name what they keep
  // (and tests/lsan.supp can let it go) instead of seeing addresses of an unloaded library.
  for (const char* driver : {"libGLX_mesa.so.0", "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(driver, RTLD_NOW | RTLD_NODELETE);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
