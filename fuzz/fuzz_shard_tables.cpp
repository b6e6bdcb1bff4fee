// libFuzzer target: what a season's tasks and its collect read from files they did not write:
// a list of clips, a shard's name ("K/N"), the season's record, and a shard's two tables. The
// first byte picks which; the rest is the text (for the tables, the CSV, then after the first
// NUL byte the JSON). A table that is read must be exactly what the batch's writer makes of its
// rows, so the rows written again give back both files byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/pitch_tables.h"
#include "app/shard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  switch (data[0] % 4) {
    case 0: {
      std::vector<std::string> clips;
      if (ParseClipList(bytes, &clips, &error)) {
        for (const std::string& clip : clips)
          if (clip.empty() || clip.find('\0') != std::string::npos || clip.find('\n') != std::string::npos)
            __builtin_trap();  // the list gives paths, never an empty one nor one with a line end in it
      } else if (error.empty()) {
        __builtin_trap();  // a refusal names its reason
      }
      break;
    }
    case 1: {
      Shard shard;
      if (ParseShard(bytes, &shard, &error)) {
        if (shard.count <= 0 || shard.index < 0 || shard.index >= shard.count) __builtin_trap();
        if (ShardClips(size_t(shard.count) * 3 + 1, shard).empty()) __builtin_trap();
      } else if (error.empty()) {
        __builtin_trap();
      }
      break;
    }
    case 2: {
      Season season;
      if (ParseSeason(bytes, &season, &error)) {
        // What is read is what it writes again.
        Season again;
        if (!ParseSeason(SeasonText(season), &again, &error) || SeasonText(again) != SeasonText(season))
          __builtin_trap();
      }
      break;
    }
    default: {
      const size_t nul = bytes.find('\0');
      const std::string csv = bytes.substr(0, nul), json = nul == std::string::npos ? "" : bytes.substr(nul + 1);
      ShardTable table;
      if (ReadShardTable(csv, json, &table, &error)) {
        if (PitchesCsvOfFields(table.fields) != csv || PitchesJsonOfObjects(table.objects) != json) __builtin_trap();
      } else if (error.empty()) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
