// libFuzzer target: reading a table text file. The first byte picks the table and whether the
// right header goes in front; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "workspace/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view name = kTableNames[data[0] & 7];
  std::string file;
  if (data[0] & 8) file.append(name).append(":\n\n\n");
  file.append(reinterpret_cast<const char*>(data + 1), size - 1);
  TrackingTables tables;
  tables.vtrCandidateInformation = {{1, 2, 3, 4}};
  const int result = ImportTableText(tables, name, file);
  if (result != kImported && tables.vtrCandidateInformation.size() != 1) __builtin_trap();
  if (result == kImported) {
    // What was read writes out and reads back to the same text.
    const std::string text = TableFileText(tables, name);
    TrackingTables again;
    if (ImportTableText(again, name, text) != kImported) __builtin_trap();
    if (TableFileText(again, name) != text) __builtin_trap();
  }
  return 0;
}
