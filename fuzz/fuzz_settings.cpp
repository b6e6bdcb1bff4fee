// libFuzzer target: the --set values and the check of the whole. Each line of the input is one
// --set argument. What the check accepts is a workspace an analysis can use: every value set
// reads back, and setting what it reads back gives the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/analyze.h"
#include "app/headless.h"
#include "workspace/parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnalyzeOptions options;
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size() && options.sets.size() < 16) {
    const size_t end = std::min(text.find('\n', start), text.size());
    if (!ParseSetOption(text.substr(start, end - start), &options.sets, &error) && error.empty()) __builtin_trap();
    start = end + 1;
  }
  HeadlessFrontend ui;
  Workspace ws;
  if (!PrepareWorkspace(ws, ui, options, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  std::string why;
  if (!CheckParameters(ws, &why)) __builtin_trap();
  for (const auto& [name, value] : options.sets) {
    std::string read, again;
    if (!GetParameter(ws, name, &read)) __builtin_trap();
    Workspace other;
    HeadlessFrontend otherUi;
    other.ui = &otherUi;
    if (!SetParameter(other, name, read, &why) || !GetParameter(other, name, &again) || again != read)
      __builtin_trap();
  }
  return 0;
}
