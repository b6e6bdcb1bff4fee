// libFuzzer target: reading what an earlier run left in a folder, as the next run looks at it
// before it replaces anything: a summary.json, and a batch's pitches.csv and pitches.json.
// The first byte picks which; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/batch.h"
#include "app/output_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: IsZelvaroSummaryText(bytes); break;
    case 1: IsBatchTableText("pitches.csv", bytes); break;
    default: IsBatchTableText("pitches.json", bytes); break;
  }
  return 0;
}
