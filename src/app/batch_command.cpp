// `zelvaro batch CLIP... [--list FILE] [--out DIR] [--shard K/N] [--jobs N] [--set NAME=VALUE]... [--fit|--no-fit]
// [--quiet] [--verbose]`.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/batch.h"
#include "app/cli.h"
#include "app/headless.h"
#include "app/shard.h"
#include "workspace/files.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: zelvaro batch CLIP... [--list FILE] [--out DIR] [--shard K/N] [--jobs N] [--set NAME=VALUE]...\n"
    "                     [--fit|--no-fit] [--quiet] [--verbose]\n";

int BadUsage(const std::string& why) {
  std::cerr << "zelvaro: batch: " << why << '\n' << kUsage;
  return 2;
}

bool ParseJobs(const std::string& text, int* jobs) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, *jobs);
  return r.ec == std::errc() && r.ptr == end && *jobs >= 1 && *jobs <= 1024;
}

// DIR made when it is missing, and able to take files.
bool MakeBatchFolder(const std::string& folder, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  if (!fs::is_directory(folder, ec)) {
    *error = "it is not a folder";
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int BatchCommand(int argc, char** argv) {
  BatchOptions options;
  Shard shard;  // count 0: the whole list
  bool optionsEnded = false;  // after "--" every word is a clip, also one that starts with '-'
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded) {
      options.clips.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (ParseFitOption(arg, &options.fit)) {
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--out" || arg == "--set" || arg == "--jobs" || arg == "--list" || arg == "--shard") {
      if (i + 1 >= argc) return BadUsage(arg + " needs a value");
      const std::string value = argv[++i];
      std::string error;
      if (arg == "--out") {
        options.out = value;
      } else if (arg == "--list") {
        if (!ReadClipList(value, &options.clips, &error)) return BadUsage(error);
      } else if (arg == "--shard") {
        if (!ParseShard(value, &shard, &error)) return BadUsage(error);
      } else if (arg == "--jobs") {
        if (!ParseJobs(value, &options.jobs)) return BadUsage("--jobs takes a number from 1 to 1024, not " + value);
      } else if (!ParseSetOption(value, &options.sets, &error)) {
        return BadUsage(error);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return BadUsage("unknown option " + arg);
    } else {
      options.clips.push_back(arg);
    }
  }
  if (options.clips.empty()) return BadUsage("no clip given");
  if (options.out.empty()) return BadUsage("--out needs a folder");
  {
    // The --set values are checked once, before any clip.
    HeadlessFrontend ui;
    Workspace ws;
    AnalyzeOptions check;
    check.sets = options.sets;
    std::string error;
    if (!PrepareWorkspace(ws, ui, check, &error)) return BadUsage(error);
  }
  // The tables go into DIR: a folder that cannot take them is said before the work, and so is
  // a clip that the batch's outputs would replace.
  // A whole batch's clips are checked against the earlier tables before taking the folder
  // removes them.
  std::string error;
  BatchFolder folder;
  // A shard runs its part of the list beside the season's other tasks and keeps a table of its own.
  ShardFolder shardFolder;
  BatchOptions whole;
  if (shard.count > 0) whole = options;
  if (!MakeBatchFolder(options.out, &error) ||
      (shard.count > 0 && !shardFolder.Take(whole, shard, &options, &error))) {
    std::cerr << "zelvaro: batch: cannot use the output folder " << options.out << ": " << error << '\n';
    return 1;
  }
  auto writeTables = [&](const std::vector<PitchRow>& rows, std::string* why) {
    return shard.count > 0 ? shardFolder.WriteTables(rows, why) : folder.WriteTables(rows, why);
  };
  const std::string table =
      shard.count > 0 ? shardFolder.CsvPath() : (fs::path(options.out) / "pitches.csv").string();
  if (!CheckInputsAgainstOutputs(options.clips,
                                 options.folders.empty() ? AssignOutputFolders(options.clips, options.out)
                                                         : options.folders,
                                 options.out, &error)) {
    std::cerr << "zelvaro: batch: " << error << '\n';
    return 1;
  }
  if (shard.count == 0 && !folder.Take(options.out, &error)) {
    std::cerr << "zelvaro: batch: cannot use the output folder " << options.out << ": " << error << '\n';
    return 1;
  }

  EndCleanlyOnSignals();
  // The tables follow the clips as they finish: at any moment they hold the finished clips'
  // rows, each agreeing with its folder.
  const std::vector<PitchRow> rows = RunBatch(options, stderr, [&](const std::vector<PitchRow>& finished) {
    // One that fails leaves the one before, which still agrees; the last write tells.
    std::string why;
    writeTables(finished, &why);
  }, stdout);
  int code = BatchExitCode(rows);
  // The last word is the whole table's: written once more, now that every clip is in it.
  const bool tables = writeTables(rows, &error);
  if (!tables) {
    std::cerr << "zelvaro: batch: " << error << '\n';
    code = 1;
  }
  if (!options.quiet) {
    int reconstructed = 0, noRoute = 0, failed = 0;
    for (const PitchRow& r : rows) {
      reconstructed += r.analysis.code == 0;
      noRoute += r.analysis.code == 3;
      failed += r.analysis.code == 1;
    }
    std::fprintf(stderr, "batch: %zu clips: %d reconstructed, %d without a route, %d not read or not written%s; ",
                 rows.size(), reconstructed, noRoute, failed,
                 failed ? " (their folders hold nothing of them)" : "");
    if (tables)
      std::fprintf(stderr, "the table is %s\n", table.c_str());
    else
      std::fprintf(stderr, "the tables were not written (%s)\n", error.c_str());
  }
  return code;
}
