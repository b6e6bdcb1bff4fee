#include "desktop/configure_sheet.h"

void RunConfigureSheet(Workspace&, QWidget*) {}
