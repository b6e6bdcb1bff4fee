// Mesa's driver stays loaded until the process ends.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/viewer_gl.h"

namespace {

// The loaded graphics drivers: Mesa's DRI drivers and its GLX vendor library.
std::vector<std::string> LoadedDrivers() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libGLX_mesa.so")))
          static_cast<std::vector<std::string>*>(out)->push_back(name);
        return 0;
      },
      &names);
  return names;
}

}  // namespace

void KeepGraphicsDriverLoaded() {
  // The driver keeps a few allocations of its own set-up until it is unloaded, which happens
  // when the window's display connection closes at exit; the leak checker then finds them
  // owned by no library it can name. Loaded until the end, they stay the driver's.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const std::string& name : LoadedDrivers()) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  });
}
