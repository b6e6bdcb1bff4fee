// A season on a cluster: every task of a job array runs `zelvaro batch` on the whole list with
// `--shard K/N` and analyses its own part into the one folder DIR; `zelvaro collect DIR` then
// makes the season's pitches.csv and pitches.json out of the shards' tables.
//
// DIR/shards/ holds what the tasks share and what each writes of its own:
//   season.txt     the season: the whole list, --out, N and the settings (written once, by the
//                  first task; every later task must bring the same season)
//   K-of-N.csv     shard K's table, as a batch of its clips writes it (the folder column
//   K-of-N.json    naming the folders a batch of the whole list gives them)
//   K-of-N.lock    held while a task of shard K runs: a second task of the shard is refused
// A task holds a shared lock on DIR (so the tasks do not lock each other out, while a whole
// batch, an analysis or collect into DIR, which lock it alone, wait for none of them) and
// writes nothing outside its clips' folders and its own three files.
#pragma once

#include <QtCore/QJsonObject>

#include <string>
#include <vector>

#include "app/batch.h"

inline constexpr char kShardsFolder[] = "shards";
inline constexpr char kSeasonFile[] = "season.txt";

// Shard `index` (0 <= index < count) of a season of `count` shards.
struct Shard {
  int index = 0;
  int count = 0;
};

// "K/N"; false with the reason.
bool ParseShard(const std::string& text, Shard* shard, std::string* error);
// "K-of-N", the name of the shard's files.
std::string ShardName(const Shard& shard);
// The positions in the list of the clips shard takes: every count-th from its index on. The
// split depends on the list's length alone, so every task computes the same one; the shards
// differ by one clip at most, and a trend along the list (a later month filmed larger) is
// shared by all of them.
std::vector<size_t> ShardClips(size_t clips, const Shard& shard);

// The clips of a --list file: one path a line, as the bytes stand (non-UTF-8 bytes too, and
// blanks at either end, which a path may hold). A line end may be LF or CR LF; a UTF-8 byte
// order mark at the start is dropped; empty lines, lines of blanks and tabs only, and lines
// starting with '#' are skipped (a clip whose name starts with # is given as ./#...). A NUL
// byte refuses the list. False with the reason.
bool ParseClipList(const std::string& bytes, std::vector<std::string>* clips, std::string* error);
bool ReadClipList(const std::string& path, std::vector<std::string>* clips, std::string* error);

// What makes the tasks one season: its folder names and its settings.
struct Season {
  int shards = 0;
  std::string out;                    // --out as the tasks give it: the folder column's prefix
  std::vector<std::string> settings;  // "set NAME=VALUE" in order, then "fit ..."
  std::vector<std::string> clips;     // the whole list
};
Season SeasonOf(const BatchOptions& whole, int shards);
std::string SeasonText(const Season& season);
bool ParseSeason(const std::string& text, Season* season, std::string* error);

// A task's hold on DIR and on its shard. Take refuses (with the reason) when DIR is locked by
// a whole batch or a collect, when another task of the shard runs, or when DIR/shards holds
// another season; else it removes the shard's earlier table and gives the shard's part of the
// batch (its clips with their whole-list folders).
class ShardFolder {
 public:
  ShardFolder() = default;
  ShardFolder(const ShardFolder&) = delete;
  ShardFolder& operator=(const ShardFolder&) = delete;
  ~ShardFolder();
  bool Take(const BatchOptions& whole, const Shard& shard, BatchOptions* part, std::string* error);
  // The shard's two tables with these rows, each through a temporary.
  bool WriteTables(const std::vector<PitchRow>& rows, std::string* error);
  const std::string& CsvPath() const { return csv_; }

 private:
  int folderFd_ = -1;
  int lockFd_ = -1;
  std::string csv_, json_;
};

// One shard's table read back: each row's CSV fields and its JSON object, in the file's order.
struct ShardTable {
  std::vector<std::vector<std::string>> fields;
  std::vector<QJsonObject> objects;
};
// The two files of a shard's table, checked to be exactly what the batch's writer makes of
// the rows they hold (a table cut short, edited, or written by a version with other columns
// is refused, with the reason and the line where it differs).
bool ReadShardTable(const std::string& csv, const std::string& json, ShardTable* table, std::string* error);

// The season's tables out of DIR/shards, or what keeps them from being whole.
struct CollectedSeason {
  bool whole = false;
  std::string csv, json;  // when whole: what one batch of the whole list writes
  int clips = 0;
  // When not whole: one entry per shard that lacks clips or whose table is unreadable.
  struct Gap {
    int shard = 0;
    std::string why;
    std::vector<std::string> missing;  // the clips it lacks, in list order
  };
  std::vector<Gap> gaps;
};
CollectedSeason CollectShards(const std::string& dir, const Season& season);
