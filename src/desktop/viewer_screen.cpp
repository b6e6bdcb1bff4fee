#include "desktop/viewer_screen.h"

QImage RunDesktopViewer(Workspace&, QWidget*) { return {}; }
