// `zelvaro gui`: the application object, the start-up checks, the window.
#include <cstdlib>
#include <initializer_list>

#include "app/cli.h"

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

int GuiCommand(int, char**) { return 1; }
