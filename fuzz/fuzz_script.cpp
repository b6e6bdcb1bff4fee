// libFuzzer target: reading a script (parsing only; running it would write files).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<ScriptLine> lines;
  std::string error;
  ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), &lines, &error);
  return 0;
}
