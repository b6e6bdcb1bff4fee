// `zelvaro gui`: the application object, the start-up checks, the window.
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <clocale>
#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "desktop/gui.h"
#include "desktop/shell.h"
#include "desktop/tracking_dlg.h"
#include "video/ffmpeg_media.h"

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

int GuiCommand(int argc, char** argv) {
  // One application object per process: a caller (a test) may have made it already.
  std::unique_ptr<QApplication> owned;
  static int qtArgc = 1;
  static char name[] = "zelvaro";
  static char* qtArgv[] = {name, nullptr};
  if (!QApplication::instance()) owned = std::make_unique<QApplication>(qtArgc, qtArgv);
  // Qt takes the desktop's locale at start-up; numbers in files and texts never follow it.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Zelvaro");
  QApplication::setWindowIcon(ApplicationIcon());
  QuietFfmpegLog();

  CTrackingDlg window;
  window.showMaximized();
  Workspace& ws = window.workspace();
  if (!CheckVideoRenderer(ws) || !CheckDisplay(ws, &window)) return 1;
  if (argc > 1 && std::string(argv[1]) == "--") {  // "gui -- -clip.avi"
    --argc;
    ++argv;
  }
  if (argc > 1) {
    const std::string video = argv[1];
    QTimer::singleShot(0, &window, [&window, video] { window.OpenAsDropped(video); });
  }
  return QApplication::exec();
}
