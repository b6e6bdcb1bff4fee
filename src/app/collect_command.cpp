// `zelvaro collect DIR [--quiet]`: the season's pitches.csv and pitches.json out of the tables
// of its shards (`zelvaro batch --shard K/N --out DIR`).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>

#include "app/cli.h"
#include "results/output_folder.h"
#include "app/pitch_tables.h"
#include "app/shard.h"
#include "workspace/files.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] = "usage: zelvaro collect DIR [--quiet]\n";
constexpr size_t kClipsNamedPerShard = 20;

// Whether the file at path begins as the batch's table of its name does: the CSV's header, or
// the JSON's opening of its "clips". Only the head is read: a season's pitches.json is hundreds
// of megabytes.
bool BeginsAsBatchTable(const std::string& path, const std::string& name) {
  const std::string head = name == "pitches.csv" ? PitchesCsvOfFields({}) : "{\n    \"clips\": [";
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream file(path, std::ios::binary);
  std::string bytes(head.size(), '\0');
  file.read(bytes.data(), std::streamsize(bytes.size()));
  return file.gcount() == std::streamsize(head.size()) && bytes == head;
}

int BadUsage(const std::string& why) {
  std::cerr << "zelvaro: collect: " << why << '\n' << kUsage;
  return 2;
}

// What keeps the season from being whole, shard by shard, and what to run again.
void TellGaps(const CollectedSeason& collected, const Season& season, const std::string& dir) {
  size_t missing = 0;
  for (const auto& gap : collected.gaps) missing += gap.missing.size();
  std::fprintf(stderr, "zelvaro: collect: the season in %s is not whole (%zu of its %d clips have no row); nothing was written\n",
               dir.c_str(), missing, collected.clips);
  std::string rerun;
  for (const auto& gap : collected.gaps) {
    std::fprintf(stderr, "shard %d/%d: %s\n", gap.shard, season.shards, gap.why.c_str());
    for (size_t i = 0; i < gap.missing.size() && i < kClipsNamedPerShard; ++i)
      std::fprintf(stderr, "  missing: %s\n", gap.missing[i].c_str());
    if (gap.missing.size() > kClipsNamedPerShard)
      std::fprintf(stderr, "  ... and %zu more of this shard\n", gap.missing.size() - kClipsNamedPerShard);
    rerun += (rerun.empty() ? "" : ",") + std::to_string(gap.shard);
  }
  std::fprintf(stderr,
               "re-run the shards %s (zelvaro batch --list LIST --out %s --shard K/%d with the season's options;\n"
               "with Slurm: sbatch --array=%s scripts/slurm/season.sbatch LIST %s %d), then collect again\n",
               rerun.c_str(), season.out.c_str(), season.shards, rerun.c_str(), season.out.c_str(), season.shards);
}

}  // namespace

int CollectCommand(int argc, char** argv) {
  std::string dir;
  bool quiet = false, optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--quiet") {
      quiet = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return BadUsage("unknown option " + arg);
    } else if (dir.empty()) {
      dir = arg;
    } else {
      return BadUsage("one folder only");
    }
  }
  if (dir.empty()) return BadUsage("no folder given");

  const std::string seasonPath = (fs::path(dir) / kShardsFolder / kSeasonFile).string();
  std::error_code ec;
  if (!fs::is_regular_file(seasonPath, ec)) {
    std::cerr << "zelvaro: collect: " << dir << " holds no season (no " << seasonPath
              << "): its shards are written by zelvaro batch --shard K/N --out " << dir << '\n';
    return 1;
  }
  // The folder alone while the tables are read and written: no task of the season runs.
  OutputFolder lock;
  std::string error;
  if (!lock.Lock(dir, &error)) {
    std::cerr << "zelvaro: collect: cannot use " << dir << ": " << error
              << " (a task of the season may still be running)\n";
    return 1;
  }
  std::string text;
  Season season;
  {
    std::ifstream file(seasonPath, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(file), {});
  }
  if (!ParseSeason(text, &season, &error)) {
    std::cerr << "zelvaro: collect: " << seasonPath << " cannot be read: " << error << '\n';
    return 1;
  }
  const CollectedSeason collected = CollectShards(dir, season);
  if (!collected.whole) {
    TellGaps(collected, season, dir);
    return 1;
  }
  // Only tables Zelvaro wrote are replaced.
  for (const char* name : {"pitches.csv", "pitches.json"}) {
    const std::string path = (fs::path(dir) / name).string();
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found && !BeginsAsBatchTable(path, name)) {
      std::cerr << "zelvaro: collect: " << path << " is not a table Zelvaro wrote; nothing was written\n";
      return 1;
    }
  }
  for (const auto& [name, bytes] : {std::pair{"pitches.csv", &collected.csv}, std::pair{"pitches.json", &collected.json}}) {
    const std::string path = (fs::path(dir) / name).string();
    if (!WriteFileAtomically(path, *bytes, &error)) {
      std::cerr << "zelvaro: collect: cannot write " << path << ": " << error << '\n';
      return 1;
    }
  }
  if (!quiet)
    std::fprintf(stderr, "collect: %d clips from %d shards; the table is %s\n", collected.clips, season.shards,
                 (fs::path(dir) / "pitches.csv").c_str());
  return 0;
}
