// A task's part of a season: the split of the list, the list file, the season's record and
// the task's hold on DIR and on its shard.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/shard.h"
#include "workspace/files.h"

namespace fs = std::filesystem;

namespace {

// ParseShard and ParseSeason both use this limit, so a count that passes on the command line also
// passes when the season's record is read back.
constexpr int kMostShards = 1000000;
// ParseSeason compares the record's first line with this whole, so changing a character of it
// makes every record already written unreadable.
constexpr char kSeasonHead[] = "zelvaro season 1";

// The whole text must be one decimal int: from_chars skips no blanks, takes no plus sign and
// reports overflow. "12" passes; "", " 12", "12x" and "99999999999" fail. "-1" passes, so callers
// check the range themselves, and "12x" leaves 12 in *value though the result is false.
bool ParseCount(std::string_view text, int* value) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, *value);
  return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

// One line of season.txt: a path may hold any byte, line ends too.
std::string Escaped(const std::string& text) {
  // The backslash is escaped too, so a path holding a real backslash followed by the letter n
  // stays distinct from one holding a line end, and Unescaped can restore both.
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

bool Unescaped(const std::string& line, std::string* text) {
  text->clear();
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      *text += line[i];
      continue;
    }
    // Steps onto the character after the backslash; a backslash that ends the line has none and
    // fails, as does an escape that Escaped never writes.
    if (++i == line.size()) return false;
    if (line[i] == '\\') *text += '\\';
    else if (line[i] == 'n') *text += '\n';
    else if (line[i] == 'r') *text += '\r';
    else return false;
  }
  return true;
}

// These words go into the season's record, which Take compares byte for byte, so a changed word
// makes a running season look like another one.
const char* FitWord(AnalyzeOptions::Fit fit) {
  switch (fit) {
    case AnalyzeOptions::Fit::First: return "first";
    case AnalyzeOptions::Fit::Never: return "never";
    case AnalyzeOptions::Fit::WhenNeeded: break;
  }
  return "when-needed";
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a pipe; the regular-file
  // check below then turns the pipe away.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *error = std::strerror(errno);
    // The reason was taken from errno before this close, which may overwrite errno.
    if (fd >= 0) close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    *error = "it is not a regular file";
    return false;
  }
  bytes->clear();
  char buffer[1 << 16];
  // A read may return fewer bytes than asked, so only 0 means the end of the file; a read
  // interrupted by a signal is tried again.
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = std::strerror(errno);
      close(fd);
      return false;
    }
    bytes->append(buffer, size_t(got));
  }
  close(fd);
  return true;
}

// What differs between the season a task brings and the one DIR/shards holds, in words.
std::string SeasonDifference(const Season& held, const Season& brought) {
  if (held.shards != brought.shards)
    return "it is of " + std::to_string(held.shards) + " shards, this task's of " + std::to_string(brought.shards);
  if (held.out != brought.out) return "its --out was " + held.out + ", this task's is " + brought.out;
  if (held.settings != brought.settings) return "its --set, --fit or --no-fit options differ from this task's";
  // Settling the lengths first keeps brought.clips[i] in range in the loop below.
  if (held.clips.size() != brought.clips.size())
    return "its list has " + std::to_string(held.clips.size()) + " clips, this task's " +
           std::to_string(brought.clips.size());
  for (size_t i = 0; i < held.clips.size(); ++i)
    if (held.clips[i] != brought.clips[i])
      return "its clip " + std::to_string(i + 1) + " is " + held.clips[i] + ", this task's " + brought.clips[i];
  return "it cannot be read";
}

}  // namespace

// "3/8" gives index 3 of 8. "8/8" fails because indexes start at 0, and "1/2/3" fails because
// "2/3" is not a number. *shard is set only on success.
bool ParseShard(const std::string& text, Shard* shard, std::string* error) {
  const size_t slash = text.find('/');
  Shard s;
  if (slash == std::string::npos || !ParseCount(std::string_view(text).substr(0, slash), &s.index) ||
      !ParseCount(std::string_view(text).substr(slash + 1), &s.count) || s.count < 1 || s.count > kMostShards ||
      s.index < 0 || s.index >= s.count) {
    *error = "--shard takes K/N with 0 <= K < N <= " + std::to_string(kMostShards) + ", not " + text;
    return false;
  }
  *shard = s;
  return true;
}

// The count is part of the name, so the files of "0-of-4" and "0-of-8" never collide.
std::string ShardName(const Shard& shard) {
  return std::to_string(shard.index) + "-of-" + std::to_string(shard.count);
}

// Deals the clips out in turn: of 10 clips, shard 1/4 gets indexes 1, 5 and 9. Over all indexes of
// one count each clip falls to exactly one shard, and a shard past the end of a short list gets
// none. The count must be at least 1 or the loop would not advance.
std::vector<size_t> ShardClips(size_t clips, const Shard& shard) {
  std::vector<size_t> mine;
  for (size_t i = size_t(shard.index); i < clips; i += size_t(shard.count)) mine.push_back(i);
  return mine;
}

bool ParseClipList(const std::string& bytes, std::vector<std::string>* clips, std::string* error) {
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first path.
  size_t at = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (int line = 1; at < bytes.size(); ++line) {
    size_t end = bytes.find('\n', at);
    // A last line without a line end still counts; at then moves past the size and ends the loop.
    if (end == std::string::npos) end = bytes.size();
    std::string path = bytes.substr(at, end - at);
    at = end + 1;
    if (!path.empty() && path.back() == '\r') path.pop_back();
    if (path.find('\0') != std::string::npos) {
      *error = "line " + std::to_string(line) + " holds a NUL byte, which no path can hold";
      return false;
    }
    // Only a # in the first column marks a remark: " #a.mp4" is a path, and blanks around a path
    // are kept.
    if (path.find_first_not_of(" \t") == std::string::npos || path[0] == '#') continue;
    clips->push_back(path);
  }
  return true;
}

bool ReadClipList(const std::string& path, std::vector<std::string>* clips, std::string* error) {
  std::string bytes, why;
  if (!ReadWholeFile(path, &bytes, &why)) {
    *error = "cannot read the list " + path + ": " + why;
    return false;
  }
  if (!ParseClipList(bytes, clips, &why)) {
    *error = "the list " + path + ": " + why;
    return false;
  }
  return true;
}

// Takes just what the tasks of a season must agree on; jobs, quiet and verbose are left out, so
// tasks may differ in them.
Season SeasonOf(const BatchOptions& whole, int shards) {
  Season season;
  season.shards = shards;
  season.out = whole.out;
  for (const auto& [name, value] : whole.sets) season.settings.push_back("set " + name + "=" + value);
  season.settings.push_back(std::string("fit ") + FitWord(whole.fit));
  season.clips = whole.clips;
  return season;
}

// The same season must always give the same bytes, since Take compares texts. The clips line comes
// last of the head because ParseSeason takes every line after it as a path, even one that reads
// like "fit first".
std::string SeasonText(const Season& season) {
  std::string text = std::string(kSeasonHead) + "\n";
  text += "shards " + std::to_string(season.shards) + "\n";
  text += "out " + Escaped(season.out) + "\n";
  for (const std::string& s : season.settings) text += Escaped(s) + "\n";
  text += "clips " + std::to_string(season.clips.size()) + "\n";
  for (const std::string& clip : season.clips) text += Escaped(clip) + "\n";
  return text;
}

bool ParseSeason(const std::string& text, Season* season, std::string* error) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      *error = "it is cut short (its last line has no line end)";
      return false;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  Season s;
  size_t i = 0;
  // Captures i by reference, so the message names the line being read when it is called.
  auto bad = [&](const std::string& why) {
    *error = "line " + std::to_string(i + 1) + ": " + why;
    return false;
  };
  if (lines.empty() || lines[0] != kSeasonHead) return bad(std::string("it does not start with \"") + kSeasonHead + "\"");
  ++i;
  int clips = -1;
  // The loop stops once clips is set, but its ++i still runs, leaving i on the first path.
  for (; i < lines.size() && clips < 0; ++i) {
    std::string value;
    const std::string& line = lines[i];
    if (line.rfind("shards ", 0) == 0) {
      if (!ParseCount(std::string_view(line).substr(7), &s.shards) || s.shards < 1 || s.shards > kMostShards)
        return bad("a bad count of shards");
    } else if (line.rfind("out ", 0) == 0) {
      if (!Unescaped(line.substr(4), &s.out)) return bad("a bad escape");
    } else if (line.rfind("set ", 0) == 0 || line.rfind("fit ", 0) == 0) {
      // The word in front stays in the value, as SeasonOf stores it, so the settings of both
      // seasons compare directly.
      if (!Unescaped(line, &value)) return bad("a bad escape");
      s.settings.push_back(value);
    } else if (line.rfind("clips ", 0) == 0) {
      if (!ParseCount(std::string_view(line).substr(6), &clips) || clips < 0) return bad("a bad count of clips");
    } else {
      return bad("an unknown line");
    }
  }
  if (clips < 0 || s.shards < 1) return bad("no count of shards or clips");
  // Catches a record cut at a line end, which the check for a missing line end cannot see.
  if (lines.size() - i != size_t(clips))
    return bad("it names " + std::to_string(lines.size() - i) + " clips, not " + std::to_string(clips));
  for (; i < lines.size(); ++i) {
    std::string clip;
    if (!Unescaped(lines[i], &clip)) return bad("a bad escape");
    s.clips.push_back(clip);
  }
  *season = s;
  return true;
}

// Closing the descriptors lets go of the locks, so this object must outlive the task's last write.
ShardFolder::~ShardFolder() {
  if (lockFd_ >= 0) close(lockFd_);
  if (folderFd_ >= 0) close(folderFd_);
}

// The order matters: DIR's shared lock, then the shard's own, then the season check, and only then
// are earlier tables removed, so a refused task destroys no rows. After a failure the destructor
// releases what was taken.
bool ShardFolder::Take(const BatchOptions& whole, const Shard& shard, BatchOptions* part, std::string* error) {
  const fs::path shards = fs::path(whole.out) / kShardsFolder;
  // The tasks of a season share DIR; a whole batch, an analysis or a collect holds it alone.
  folderFd_ = open(whole.out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (flock(folderFd_, LOCK_SH | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK
                 ? "a whole batch, an analysis or a collect is writing into it; wait until it ends"
                 : std::string("cannot lock it: ") + std::strerror(errno);
    return false;
  }
  if (mkdir(shards.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot make " + shards.string() + ": " + std::strerror(errno);
    return false;
  }
  const std::string name = ShardName(shard);
  const std::string lock = (shards / (name + ".lock")).string();
  // O_CLOEXEC keeps a program started by this process from inheriting the descriptor and holding
  // the lock on. The lock file itself stays, since removing it would let two tasks lock different
  // files under one name.
  lockFd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (lockFd_ < 0) {
    *error = "cannot open " + lock + ": " + std::strerror(errno);
    return false;
  }
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK ? "another task of shard " + std::to_string(shard.index) + "/" +
                                        std::to_string(shard.count) + " is running (it holds " + lock + ")"
                                  : "cannot lock " + lock + ": " + std::strerror(errno);
    return false;
  }

  // The season's record: the first task writes it whole under a name of its own and links it
  // into place, so no task ever reads half of it; the others must bring the same season.
  const Season season = SeasonOf(whole, shard.count);
  const std::string text = SeasonText(season);
  const std::string path = (shards / kSeasonFile).string();
  const std::string mine = (shards / ("." + std::string(kSeasonFile) + "." + name + ".tmp")).string();
  std::string why;
  // The access test only saves work; link decides, since it fails with EEXIST when another task
  // was first and never replaces that task's record.
  if (access(path.c_str(), F_OK) != 0 && WriteFileAtomically(mine, text, &why)) {
    if (link(mine.c_str(), path.c_str()) != 0 && errno != EEXIST) why = std::strerror(errno);
    unlink(mine.c_str());
  }
  std::string held;
  // Read back even by the task that wrote it, because the record in place may be another's.
  if (!ReadWholeFile(path, &held, &why)) {
    *error = "cannot write or read " + path + ": " + why;
    return false;
  }
  if (held != text) {
    Season heldSeason;
    std::string unreadable;
    const bool readable = ParseSeason(held, &heldSeason, &unreadable);
    *error = "it holds the shards of another season (" + path + ": " +
             (readable ? SeasonDifference(heldSeason, season) : unreadable) +
             "); collect that one and move " + shards.string() + " away, or choose another --out";
    return false;
  }

  csv_ = (shards / (name + ".csv")).string();
  json_ = (shards / (name + ".json")).string();
  // From here on the shard's table claims no clip: the rows come back as its clips finish.
  for (const std::string& table : {csv_, json_})
    if (unlink(table.c_str()) != 0 && errno != ENOENT) {
      *error = "cannot remove the earlier " + table + ": " + std::strerror(errno);
      return false;
    }

  *part = whole;
  part->clips.clear();
  part->folders.clear();
  // Assigned over the whole list, not the part, so every task works from the same assignment;
  // RunBatch uses these folders instead of assigning its own.
  const std::vector<std::string> folders = AssignOutputFolders(whole.clips, whole.out);
  for (size_t i : ShardClips(whole.clips.size(), shard)) {
    part->clips.push_back(whole.clips[i]);
    part->folders.push_back(folders[i]);
  }
  return true;
}

// Needs the paths Take sets. Both texts are built before the first write; if the second write
// fails, the new CSV stays.
bool ShardFolder::WriteTables(const std::vector<PitchRow>& rows, std::string* error) {
  for (const auto& [path, text] : {std::pair{csv_, PitchesCsv(rows)}, std::pair{json_, PitchesJson(rows)}}) {
    std::string why;
    if (!WriteFileAtomically(path, text, &why)) {
      *error = "cannot write " + path + ": " + why;
      return false;
    }
  }
  return true;
}
