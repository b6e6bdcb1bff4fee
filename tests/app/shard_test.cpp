// A season in shards: the list file, the split, the season's record, the shards' tables read
// back with care, and `zelvaro batch --shard` with `zelvaro collect` from the command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "app/batch.h"
#include "app/shard.h"
#include "support/fixtures.h"
#include "support/processes.h"

namespace fs = std::filesystem;

namespace {

// Every reconstructed row carries the same frame counts and flight, so only the speed and the
// numbers derived from it tell rows apart. The two warnings hold a comma and double quotes, which
// puts the escaping of both the CSV and the JSON table to work in each such row.
ClipAnalysis Reconstructed(float speed) {
  ClipAnalysis a;
  a.code = 0;
  a.run.outcome = RunOutcome::Reconstructed;
  a.frames = 60;
  a.frameRate = 29.97f;
  a.run.nodes = 14;
  a.run.firstFrame = 21;
  a.run.lastFrame = 34;
  a.run.flightMs = 433;
  a.speeds = {true, speed, speed - 2, speed + 2, speed - 3, speed - 5, speed - 1};
  a.warnings = {"a gap, of 2 frames", "a \"turn\""};
  return a;
}

// A clip that failed still gets a row in the tables; it has an error text and an exit code, and
// its speeds stay at their defaults.
ClipAnalysis NotOpened() {
  ClipAnalysis a;
  a.code = 1;
  a.run.outcome = RunOutcome::CouldNotOpen;
  a.error = "cannot open the video: No such file or directory";
  return a;
}

// A season's clips whose names hold what the tables must quote or cannot hold as UTF-8.
const std::vector<std::string> kClips = {
    "a/pitch.avi", "b/pitch.avi", "comma,name.avi", "quote\"d.avi", "line\r\nend.avi",
    "caf\xC3\xA9.avi", "bad\xFF\xFE.avi", "plain.avi", "a/pitch.avi", "z.avi", "y.avi"};

// Folders are assigned over the whole list before any split, so a row's folder does not depend on
// which shard its clip falls into. Of the eleven clips in kClips, numbers 3 and 8 become rows that
// could not be opened; the others get rising speeds, such as 82.74 for clip 2, so a row out of its
// place changes the table.
std::vector<PitchRow> SeasonRows(const std::vector<std::string>& clips, const std::string& out) {
  const std::vector<std::string> folders = AssignOutputFolders(clips, out);
  std::vector<PitchRow> rows;
  for (size_t i = 0; i < clips.size(); ++i)
    rows.push_back({clips[i], folders[i], i % 5 == 3 ? NotOpened() : Reconstructed(80.0f + float(i) * 1.37f)});
  return rows;
}

// The season goes through SeasonOf, as a real batch's would, with the other options at their
// defaults. Callers pass the same output folder here as to SeasonRows, so that the record and the
// rows agree on the folders.
Season SeasonOfClips(const std::vector<std::string>& clips, const std::string& out, int shards) {
  BatchOptions whole;
  whole.clips = clips;
  whole.out = out;
  return SeasonOf(whole, shards);
}

// Each shard's two tables, as its task writes them.
void WriteShardTables(const std::string& dir, const std::vector<PitchRow>& rows, int shards) {
  // A shard that gets no clips still has both tables written, made from an empty list of rows. The
  // files are named by ShardName, for example 1-of-3.csv and 1-of-3.json.
  fs::create_directories(fs::path(dir) / kShardsFolder);
  for (int k = 0; k < shards; ++k) {
    std::vector<PitchRow> part;
    for (size_t i : ShardClips(rows.size(), {k, shards})) part.push_back(rows[i]);
    const std::string base = (fs::path(dir) / kShardsFolder / ShardName({k, shards})).string();
    WriteFile(base + ".csv", PitchesCsv(part));
    WriteFile(base + ".json", PitchesJson(part));
  }
}

// The child's stderr goes to a file in a scratch folder that lives until this returns, so the text
// has to be taken out of the result first. It replaces what err held, so a check after a call sees
// that run's messages only.
int Zelvaro(const std::vector<std::string>& args, std::string* err = nullptr) {
  TempDir scratch;
  const Ended ended = Wait(Start(args, scratch.File("err")), 120);
  if (err) *err = ended.err;
  return ended.code;
}

}  // namespace

TEST(Shard, TheListTakesOnePathALine) {
  const struct {
    std::string bytes;
    std::vector<std::string> clips;
  } cases[] = {
      {"a.avi\nb.avi\n", {"a.avi", "b.avi"}},
      {"a.avi\r\nb.avi\r\n", {"a.avi", "b.avi"}},  // CR LF
      {"a.avi\nb.avi", {"a.avi", "b.avi"}},        // no line end at the end
      {"\xEF\xBB\xBF" "a.avi\n", {"a.avi"}},       // a byte order mark
      {"# a comment\n\n   \n\t\na.avi\n#b.avi\n", {"a.avi"}},
      {" lead and trail .avi \n./#hash.avi\n", {" lead and trail .avi ", "./#hash.avi"}},
      {"caf\xC3\xA9.avi\nbad\xFF.avi\n", {"caf\xC3\xA9.avi", "bad\xFF.avi"}},  // the bytes as they are
      {"a\rb.avi\n", {"a\rb.avi"}},  // a CR inside a line is the path's
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> clips;
    std::string error;
    ASSERT_TRUE(ParseClipList(c.bytes, &clips, &error)) << error;
    EXPECT_EQ(clips, c.clips) << c.bytes;
  }
  std::vector<std::string> clips;
  std::string error;
  // The length of 14 is given because a string built from the bare literal would end at the NUL
  // byte. That byte sits in the second path, and the error has to name that line.
  EXPECT_FALSE(ParseClipList(std::string("a.avi\nb\0c.avi\n", 14), &clips, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

TEST(Shard, TheSplitCoversTheListOnceAndBalancesTheShards) {
  // The index counts from 0, so 4/4 is already out of range. Missing numbers, trailing characters
  // and a count of 2000000 are refused too.
  for (const char* bad : {"4/4", "-1/4", "1/0", "1", "1/", "/4", "a/4", "1/4x", "1/2000000"}) {
    Shard shard;
    std::string error;
    EXPECT_FALSE(ParseShard(bad, &shard, &error)) << bad;
  }
  Shard shard;
  std::string error;
  ASSERT_TRUE(ParseShard("3/8", &shard, &error));
  EXPECT_EQ(shard.index, 3);
  EXPECT_EQ(shard.count, 8);
  EXPECT_EQ(ShardName(shard), "3-of-8");
  for (size_t clips : {0, 1, 7, 24, 1001})
    for (int count : {1, 3, 4, 50}) {
      // The multiset keeps repeats and the set below drops them. If both hold as many entries as
      // there are clips, no clip was left out and none was given to two shards.
      std::multiset<size_t> seen;
      // The fewest starts at the number of clips because no shard can hold more. With 7 clips in
      // 50 shards it ends at 0 and the most at 1, so empty shards count as balanced.
      size_t fewest = clips, most = 0;
      for (int k = 0; k < count; ++k) {
        const std::vector<size_t> mine = ShardClips(clips, {k, count});
        seen.insert(mine.begin(), mine.end());
        fewest = std::min(fewest, mine.size());
        most = std::max(most, mine.size());
      }
      EXPECT_EQ(seen.size(), clips);
      EXPECT_EQ(std::set<size_t>(seen.begin(), seen.end()).size(), clips);
      EXPECT_LE(most - fewest, 1u) << clips << " clips in " << count;
    }
  // Clips are dealt out in turn: clip i goes to shard i modulo the count, in list order. Other
  // tests here rely on this to know which clips a shard holds.
  EXPECT_EQ(ShardClips(10, {1, 4}), (std::vector<size_t>{1, 5, 9}));
}

TEST(Shard, TheSeasonsRecordHoldsAnyBytes) {
  BatchOptions whole;
  whole.clips = kClips;
  // A line feed and a backslash in a path, and a backslash in the output folder, would break a
  // record of plain lines unless they were escaped on writing and restored on reading.
  whole.clips.push_back("new\nline\\back.avi");
  whole.out = "out dir\\x";
  whole.sets = {{"m_nIntensityThreshold", "140"}};
  whole.fit = AnalyzeOptions::Fit::Never;
  const Season season = SeasonOf(whole, 4);
  Season back;
  std::string error;
  ASSERT_TRUE(ParseSeason(SeasonText(season), &back, &error)) << error;
  EXPECT_EQ(back.clips, season.clips);
  EXPECT_EQ(back.out, season.out);
  EXPECT_EQ(back.settings, (std::vector<std::string>{"set m_nIntensityThreshold=140", "fit never"}));
  EXPECT_EQ(back.shards, 4);
  const std::string text = SeasonText(season);
  // Losing just the last byte must already be noticed, or a record cut short could pass for a
  // season with fewer clips.
  for (const std::string& cut : {text.substr(0, text.size() - 1), text.substr(0, text.size() / 2), std::string("x\n")})
    EXPECT_FALSE(ParseSeason(cut, &back, &error));
}

TEST(Shard, TheCollectedTablesAreTheWholeBatchsByteForByte) {
  // Twenty shards for eleven clips leave nine of them empty, and those must not count as gaps.
  // With four shards, clips 0 and 8, which are the same path, both land in shard 0, so a path
  // listed twice has to be accepted as two rows.
  for (int shards : {1, 3, 4, 20}) {
    TempDir dir;
    const std::vector<PitchRow> rows = SeasonRows(kClips, "season");
    WriteShardTables(dir.path().string(), rows, shards);
    const CollectedSeason collected = CollectShards(dir.path().string(), SeasonOfClips(kClips, "season", shards));
    ASSERT_TRUE(collected.whole) << shards << ": " << (collected.gaps.empty() ? "" : collected.gaps[0].why);
    EXPECT_EQ(collected.csv, PitchesCsv(rows)) << shards;
    EXPECT_EQ(collected.json, PitchesJson(rows)) << shards;
  }
}

TEST(Shard, ALostShardOrATableCutShortOrEditedNamesTheClipsToRedo) {
  const int shards = 3;
  const std::vector<PitchRow> rows = SeasonRows(kClips, "season");
  std::vector<PitchRow> otherShards;
  for (size_t i = 0; i < rows.size(); ++i)
    if (i % 3 != 1) otherShards.push_back(rows[i]);
  std::vector<std::string> shard1;
  // Shard 1 of 3 holds clips 1, 4, 7 and 10. Clip 4 is the one with a line break in its name,
  // which the case cut inside a quoted field needs.
  for (size_t i : ShardClips(kClips.size(), {1, shards})) shard1.push_back(kClips[i]);
  std::vector<PitchRow> part1;
  for (size_t i : ShardClips(rows.size(), {1, shards})) part1.push_back(rows[i]);
  const std::string csv = PitchesCsv(part1), json = PitchesJson(part1);
  // Dropping the final row leaves both tables well formed and in agreement, as a task killed
  // between two clips would. The three finished clips still count, so only clip 10 is missing.
  std::vector<PitchRow> lastLost(part1.begin(), part1.end() - 1);
  std::vector<PitchRow> foreign = part1;
  foreign[0] = rows[0];  // shard 0's clip
  std::vector<PitchRow> twice = part1;
  twice[1] = twice[0];

  const struct {
    const char* what;
    // An absent value means the file does not exist, which is a different case from a file that
    // exists with nothing in it.
    std::optional<std::string> csv, json;
    const char* why;  // a piece of the reason
    size_t missing;   // of shard 1's clips
  } cases[] = {
      {"never ran", std::nullopt, std::nullopt, "never ran", shard1.size()},
      {"only the csv", csv, std::nullopt, "only one", shard1.size()},
      {"killed before its last clip", PitchesCsv(lastLost), PitchesJson(lastLost), "did not finish", 1},
      {"csv cut in a line", csv.substr(0, csv.size() - 9), json, "no line end", shard1.size()},
      {"csv cut in a quote", csv.substr(0, csv.find("line\r\n") + 3), json, "quoted field", shard1.size()},
      {"json cut short", csv, json.substr(0, json.size() / 2), "cut short or edited", shard1.size()},
      {"empty files", "", "", "columns", shard1.size()},
      {"the json re-indented by another tool", csv, std::string(json).replace(json.find("\n    "), 5, "\n  "), "edited",
       shard1.size()},
      {"saved with LF line ends", [&] {
         // Every CR goes, the one inside the quoted name of clip 4 as well as those at the line
         // ends, so the data changes along with the format.
         std::string lf;
         for (char c : csv)
           if (c != '\r') lf += c;
         return lf;
       }(), json, "", shard1.size()},
      {"a column more", std::string("extra,") + csv, json, "columns", shard1.size()},
      {"a row of another shard", PitchesCsv(foreign), PitchesJson(foreign), "not a clip of this shard", shard1.size()},
      {"a row twice", PitchesCsv(twice), PitchesJson(twice), "repeats", shard1.size()},
      {"the csv of one run, the json of another", PitchesCsv(lastLost), json, "ended between", shard1.size()},
      {"binary garbage", std::string("\0\xFF\x01,\"", 5), std::string("\0{", 2), "", shard1.size()},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // All shards get good tables first and then only shard 1's are replaced. That is why exactly
    // one gap is expected: damage in one shard must not cast doubt on the others.
    WriteShardTables(dir.path().string(), rows, shards);
    const std::string base = dir.File(std::string(kShardsFolder) + "/1-of-3");
    // Both files are removed before the case's own are written; otherwise a case without a file
    // would find the good one still there.
    fs::remove(base + ".csv");
    fs::remove(base + ".json");
    if (c.csv) WriteFile(base + ".csv", *c.csv);
    if (c.json) WriteFile(base + ".json", *c.json);
    const CollectedSeason collected = CollectShards(dir.path().string(), SeasonOfClips(kClips, "season", shards));
    ASSERT_FALSE(collected.whole) << c.what;
    ASSERT_EQ(collected.gaps.size(), 1u) << c.what;
    EXPECT_EQ(collected.gaps[0].shard, 1) << c.what;
    EXPECT_NE(collected.gaps[0].why.find(c.why), std::string::npos) << c.what << ": " << collected.gaps[0].why;
    EXPECT_EQ(collected.gaps[0].missing.size(), c.missing) << c.what;
    if (c.missing == shard1.size()) {
      EXPECT_EQ(collected.gaps[0].missing, shard1) << c.what;
    }
    // A season with a gap gives no tables at all, not even the rows that were read well.
    EXPECT_TRUE(collected.csv.empty() && collected.json.empty()) << c.what;
  }
}

// The command line: shards at once into one folder, a second task of a shard refused, a task
// run again touching no other shard's files, and collect refusing over an earlier table.
TEST(Shard, ShardsFromTheCommandLineCollectToWhatOneBatchWrites) {
  TempDir dir;
  std::vector<std::string> clips;
  for (const char* options : {"", "--noise", "--seed 2", "--fps 60", "--static-object", "--seed 5"}) {
    const std::string clip = dir.File("pitch" + std::to_string(clips.size()) + ".avi");
    std::vector<std::string> args = {"sample", clip};
    std::string words = options;
    for (size_t at = 0; !words.empty();) {
      // Splits the options at single spaces. For "--seed 2" the first pass takes six characters
      // and moves to position 7; the second finds no space, takes the rest and ends the loop.
      const size_t space = words.find(' ', at);
      args.push_back(words.substr(at, space - at));
      if (space == std::string::npos) break;
      at = space + 1;
    }
    ASSERT_EQ(Zelvaro(args), 0) << options;
    clips.push_back(clip);
  }
  fs::create_directories(dir.File("other"));
  // The copy shares its stem with clip 0, so the two need different result folders. As clip 6 it
  // falls into shard 0, along with clips 0 and 3.
  fs::copy_file(clips[0], dir.File("other/pitch0.avi"));
  clips.push_back(dir.File("other/pitch0.avi"));
  std::string list = "# six variants and a second clip of one stem\r\n\r\n";
  for (const std::string& c : clips) list += c + "\r\n";
  WriteFile(dir.File("list.txt"), list);
  const std::string out = dir.File("season");

  // One batch of the whole list: the reference.
  ASSERT_EQ(Zelvaro({"batch", "--list", dir.File("list.txt"), "--out", out, "--quiet"}), 0);
  const std::string csv = ReadFile(out + "/pitches.csv"), json = ReadFile(out + "/pitches.json");
  // With the reference tables gone from the folder, the later comparisons can only read what
  // collect wrote, and the check that no shard writes pitches.csv means something.
  fs::remove(out + "/pitches.csv");
  fs::remove(out + "/pitches.json");

  std::vector<Child> tasks;
  // All three tasks are started before any is waited for, so they share the season's folder while
  // running. Each has its own file for stderr.
  for (int k = 0; k < 3; ++k)
    tasks.push_back(Start({"batch", "--list", dir.File("list.txt"), "--out", out,
                           "--shard", std::to_string(k) + "/3", "--quiet"},
                          dir.File("err" + std::to_string(k))));
  for (const Child& task : tasks) EXPECT_EQ(Wait(task, 120).code, 0);
  EXPECT_FALSE(fs::exists(out + "/pitches.csv"));  // a shard writes its own table only
  ASSERT_EQ(Zelvaro({"collect", out}), 0);
  EXPECT_EQ(ReadFile(out + "/pitches.csv"), csv);
  EXPECT_EQ(ReadFile(out + "/pitches.json"), json);
  // Collected again over its own tables, but never over a file of the user's.
  ASSERT_EQ(Zelvaro({"collect", out}), 0);
  WriteFile(out + "/pitches.json", "{\"mine\": 1}\n");
  EXPECT_EQ(Zelvaro({"collect", out}), 1);
  EXPECT_EQ(ReadFile(out + "/pitches.json"), "{\"mine\": 1}\n");
  // The user's file has to go, or the later runs of collect could be refused because of it and not
  // for the reason under test.
  fs::remove(out + "/pitches.json");

  // A second task of shard 1 is refused while one holds it.
  const std::string shards = out + "/" + kShardsFolder;
  // The file is opened without O_CREAT, so this also requires that the finished task left its lock
  // file behind. O_CLOEXEC keeps the descriptor out of the child started below; the child must
  // open the file itself and so meet the lock as a stranger.
  const int held = open((shards + "/1-of-3.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  std::string err;
  EXPECT_EQ(Zelvaro({"batch", "--list", dir.File("list.txt"), "--out", out, "--shard", "1/3"}, &err), 1);
  EXPECT_NE(err.find("another task of shard 1/3 is running"), std::string::npos) << err;
  // Closing the only descriptor releases the lock, which the re-run of shard 1 below needs.
  close(held);

  // Shard 1 run again: the other shards' tables and folders stay as they were.
  auto stamp = [](const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    // The inode changes when a file is replaced by a new one, the modification time when it is
    // rewritten in place; together they show either, even if the bytes come out the same.
    return std::pair{st.st_ino, st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1000000000LL};
  };
  const auto table0 = stamp(shards + "/0-of-3.csv"), folder0 = stamp(out + "/pitch0.zelvaro/summary.json");
  const auto folder1 = stamp(out + "/pitch1.zelvaro/summary.json");
  ASSERT_EQ(Zelvaro({"batch", "--list", dir.File("list.txt"), "--out", out, "--shard", "1/3", "--quiet"}), 0);
  EXPECT_EQ(stamp(shards + "/0-of-3.csv"), table0);
  EXPECT_EQ(stamp(out + "/pitch0.zelvaro/summary.json"), folder0);
  EXPECT_NE(stamp(out + "/pitch1.zelvaro/summary.json"), folder1);  // shard 1's own clip, redone

  // Shard 2 lost: collect names its clips and keeps the earlier table.
  fs::remove(shards + "/2-of-3.csv");
  fs::remove(shards + "/2-of-3.json");
  EXPECT_EQ(Zelvaro({"collect", out}, &err), 1);
  EXPECT_NE(err.find("shard 2/3: it has no table"), std::string::npos) << err;
  EXPECT_NE(err.find("  missing: " + clips[2] + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("  missing: " + clips[5] + "\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("  missing: " + clips[0] + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("re-run the shards 2 "), std::string::npos) << err;
  // The failed collect must leave the table of the earlier, complete one untouched.
  EXPECT_EQ(ReadFile(out + "/pitches.csv"), csv);

  // Another season into the same folder is refused, naming what differs.
  EXPECT_EQ(Zelvaro({"batch", clips[0], "--out", out, "--shard", "0/3"}, &err), 1);
  EXPECT_NE(err.find("another season"), std::string::npos) << err;
  EXPECT_EQ(Zelvaro({"batch", "--list", dir.File("list.txt"), "--out", out, "--shard", "0/4"}, &err), 1);
  EXPECT_NE(err.find("it is of 3 shards, this task's of 4"), std::string::npos) << err;
  // A list that cannot be read ends with code 2, unlike the refusals around it, which end with 1.
  EXPECT_EQ(Zelvaro({"batch", "--list", dir.File("missing.txt"), "--out", out, "--shard", "0/3"}, &err), 2);
  EXPECT_EQ(Zelvaro({"collect", dir.File("nothing here")}, &err), 1);
  EXPECT_NE(err.find("holds no season"), std::string::npos) << err;
}
