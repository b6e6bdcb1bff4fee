// `zelvaro batch`: the folders, the two tables, the exit codes, and a batch of good and bad
// clips analysed at once, each exactly as `zelvaro analyze` analyses it.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/batch.h"
#include "support/fixtures.h"
#include "video/clip_writer.h"
#include "trace/sample_truth.h"

namespace fs = std::filesystem;

namespace {

// The figures agree with each other: 14 nodes run from frame 21 to 34, those 13 frame steps at
// 29.97 frames a second give 433 ms, and 1.118 s less 0.617 s is 0.501 s. The speeds are in metres
// per second, release first and then plate, each followed by its low and high end. The tables turn
// them into miles per hour, so 40.9 becomes 91.491.
ClipAnalysis Reconstructed() {
  ClipAnalysis a;
  a.code = 0;
  a.run.outcome = RunOutcome::Reconstructed;
  a.frames = 60;
  a.frameRate = 29.97f;
  a.run.nodes = 14;
  a.run.firstFrame = 21;
  a.run.lastFrame = 34;
  a.run.flightMs = 433;
  a.speeds = {true, 40.9f, 38.0f, 44.0f, 37.4f, 35.0f, 40.0f};
  a.speeds.releaseSeconds = 0.617;
  a.speeds.plateSeconds = 1.118;
  a.speeds.flightSeconds = 0.501;
  return a;
}

// Only the code, the outcome and the error are set. The rest keeps its defaults, which the tables
// must show as blanks or nulls and not as measured zeros.
ClipAnalysis CouldNotOpen(const std::string& why) {
  ClipAnalysis a;
  a.code = 1;
  a.run.outcome = RunOutcome::CouldNotOpen;
  a.error = why;
  return a;
}

// Every file of a folder by name; summary.json without its "seconds" line, the one figure
// that measures the run instead of the clip.
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
  // Keyed by bare file name, so the contents of two different folders can be compared entry by
  // entry.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string bytes = ReadFile(entry.path().string());
    if (entry.path().filename() == "summary.json") {
      const size_t at = bytes.find("\"seconds\"");
      // Erases up to the newline but keeps it, so the remaining lines stay where they were. If no
      // newline follows, the count is huge and erase stops at the end of the string.
      if (at != std::string::npos) bytes.erase(at, bytes.find('\n', at) - at);
    }
    files[entry.path().filename().string()] = bytes;
  }
  return files;
}

// Runs the program through the shell, so the arguments are split at spaces and a path with a space
// would need its own quotes. ZELVARO_BIN must be set before the call, because a std::string cannot
// be built from a null pointer. Standard output is dropped and standard error goes through a
// scratch file.
int Zelvaro(const std::string& arguments, std::string* err = nullptr) {
  const char* bin = std::getenv("ZELVARO_BIN");
  TempDir scratch;
  const std::string errFile = scratch.File("err");
  const int status = std::system((std::string(bin) + " " + arguments + " >/dev/null 2>" + errFile).c_str());
  if (err) *err = ReadFile(errFile);
  // A program ended by a signal has no exit code. It gives -1, which matches none of the codes
  // expected below.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Folders come back in the order of the clips, and the suffix depends on that order. In the second
// case x/pitch.avi takes pitch-2 first, so pitch-2.avi finds its own stem in use and becomes
// pitch-2-2. y/pitch.mov shares the stem despite its other extension and gets the next free
// number, pitch-3.
TEST(Batch, ClipsOfOneStemGetFoldersOfTheirOwn) {
  const struct {
    std::vector<std::string> clips;
    std::vector<std::string> folders;
  } cases[] = {
      {{"a/pitch.avi", "b/pitch.avi"}, {"out/pitch.zelvaro", "out/pitch-2.zelvaro"}},
      // A clip named like a suffixed folder does not take another clip's folder.
      {{"pitch.avi", "x/pitch.avi", "pitch-2.avi", "y/pitch.mov"},
       {"out/pitch.zelvaro", "out/pitch-2.zelvaro", "out/pitch-2-2.zelvaro", "out/pitch-3.zelvaro"}},
      {{"same.avi", "same.avi"}, {"out/same.zelvaro", "out/same-2.zelvaro"}},
      {{"one.avi", "two.avi"}, {"out/one.zelvaro", "out/two.zelvaro"}},
  };
  for (const auto& c : cases) EXPECT_EQ(AssignOutputFolders(c.clips, "out"), c.folders) << c.clips[0];
}

// Zero asked means as many jobs as clips or cores, whichever is fewer, and each job gets the whole
// part of cores over jobs. Three clips on 16 cores give 3 jobs of 5 threads. An explicit number
// may exceed the cores but not the clips: 64 asked for 32 clips on 8 cores gives 32 jobs. Neither
// result falls below one, even with no clips or an unknown core count of 0.
TEST(Batch, JobsTimesDecoderThreadsStayWithinTheCores) {
  const struct {
    int asked, clips, cores, jobs, threads;
  } cases[] = {{0, 32, 15, 15, 1}, {0, 3, 16, 3, 5}, {1, 32, 15, 1, 15}, {4, 32, 16, 4, 4},
               {64, 32, 8, 32, 1}, {0, 0, 4, 1, 4},  {0, 10, 0, 1, 1}};
  for (const auto& c : cases) {
    const JobShare share = ShareCores(c.asked, c.clips, c.cores);
    EXPECT_EQ(share.jobs, c.jobs) << c.asked << " " << c.clips << " " << c.cores;
    EXPECT_EQ(share.decoderThreads, c.threads) << c.asked << " " << c.clips << " " << c.cores;
  }
}

// Each bound is a whole number of jobs, rounded down. For one 3840 by 2160 clip, four fifths of
// 3,000,000,000 bytes is 2,400,000,000, and at about 282 MB a job that is 8.5, so 8. With 100 MiB
// not even one job fits, yet the answer is still 1, so that the batch can go on.
TEST(Batch, TheJobsStayWithinTheMemory) {
  const long long k4 = 3840LL * 2160, small = 320LL * 240, gib = 1LL << 30;
  const struct {
    std::vector<long long> pixels;
    int threads;
    long long available;
    int jobs;
  } cases[] = {
      {{k4}, 1, 3000000000LL, 8},          // four fifths of 3 GB over 282 MB
      {{k4}, 6, 3000000000LL, 5},          // decoder threads hold frames of their own
      {{small, k4, small}, 1, 16 * gib, 48},  // the largest clip counts
      {{small}, 1, 16 * gib, 595},         // the frames kept for the later passes count
      {{k4}, 1, 100 << 20, 1},             // never fewer than one
      {{k4}, 1, -1, kNoMemoryBound},       // unknown: no bound
      {{}, 1, 16 * gib, kNoMemoryBound},   // no clip opens: each fails by itself
  };
  for (const auto& c : cases)
    EXPECT_EQ(JobsMemoryAllows(c.pixels, c.threads, c.available), c.jobs) << c.available << " " << c.threads;
  // Under an address-space limit the threads' reservations count too.
  EXPECT_EQ(JobsAddressSpaceAllows({k4}, 1, 3000000000LL), 5);
  // An unknown limit is passed as -1 here too and must not be taken for a tiny amount of memory,
  // which would force a single job.
  EXPECT_EQ(JobsAddressSpaceAllows({k4}, 1, -1), kNoMemoryBound);

  // The kB figure is multiplied by 1024, so 2048 kB gives 2097152 bytes. MemTotal and MemFree do
  // not stand in for a missing MemAvailable. A missing or unreadable figure gives -1, the value
  // that the job count above takes as no bound.
  const struct {
    const char* meminfo;
    long long bytes;
  } texts[] = {
      {"MemTotal:       32768000 kB\nMemFree:  100 kB\nMemAvailable:    2048 kB\n", 2048 * 1024},
      {"MemTotal:       32768000 kB\n", -1},
      {"MemAvailable: lots kB\n", -1},
      {"", -1},
  };
  for (const auto& t : texts) EXPECT_EQ(MemAvailableFromMeminfo(t.meminfo), t.bytes) << t.meminfo;
  // This one asks the running machine, so it fails on a system where the figure cannot be had.
  EXPECT_GT(MemAvailableBytes(), 0);
}

// Three rows cover the different shapes a row can take: a full result, a clip that gave only an
// error, and a clip that was read but held no route. The same rows go through both tables, so the
// quoting of one and the escaping of the other are tried on the same awkward text.
TEST(Batch, TheTablesQuoteAsRfc4180AndStayValidJson) {
  std::vector<PitchRow> rows(3);
  rows[0].file = "clips/pitch 1.avi";
  rows[0].folder = "out/pitch 1.zelvaro";
  rows[0].analysis = Reconstructed();
  // One warning holds a comma and the other holds quotes. Joined by "; " into one CSV field, they
  // need the field quoted and the inner quotes doubled. In JSON they stay two separate strings.
  rows[0].analysis.warnings = {"only 5 nodes, 6 wanted", "a \"gap\" of 3 frames"};
  rows[1].file = "odd, \"quoted\"\nname.avi";
  rows[1].folder = "out/odd.zelvaro";
  rows[1].analysis = CouldNotOpen("cannot open the video odd: No such file or directory");
  rows[2].file = "bad-\xff\xfe.avi";  // not UTF-8
  rows[2].folder = "out/bad.zelvaro";
  // Frames and frame rate are known here but no route is, so the CSV row shows 25, 8 and 0 nodes,
  // and then blanks from first_frame onwards.
  rows[2].analysis.code = 3;
  rows[2].analysis.run.outcome = RunOutcome::NoRoute;
  rows[2].analysis.frames = 8;
  rows[2].analysis.frameRate = 25;

  const std::string csv = PitchesCsv(rows);
  const std::string header =
      "file,result,frame_rate,frames,nodes,first_frame,last_frame,flight_ms,tracked_ms,release_seconds,"
      "plate_seconds,flight_seconds,release_speed_mph,"
      "release_speed_mph_low,release_speed_mph_high,plate_speed_mph,plate_speed_mph_low,plate_speed_mph_high,"
      "warnings,error,folder\r\n";
  // The whole text is compared, so column order, three-decimal rounding, blank fields and the \r\n
  // line ends are all fixed here. The newline inside the quoted file name stays a bare \n, since
  // it is data and not the end of a row. The bytes that are not UTF-8 pass into the CSV unchanged.
  EXPECT_EQ(csv, header +
                     "clips/pitch 1.avi,reconstructed,29.97,60,14,21,34,433,433,0.617,1.118,0.501,91.491,85.004,"
                     "98.425,83.661,78.293,"
                     "89.477,\"only 5 nodes, 6 wanted; a \"\"gap\"\" of 3 frames\",,out/pitch 1.zelvaro\r\n"
                     "\"odd, \"\"quoted\"\"\nname.avi\",could not open,,,,,,,,,,,,,,,,,,cannot open the video odd: "
                     "No such file or directory,out/odd.zelvaro\r\n"
                     "bad-\xff\xfe.avi,no route found,25,8,0,,,,,,,,,,,,,,,,out/bad.zelvaro\r\n");

  QJsonParseError parse;
  const std::string json = PitchesJson(rows);
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parse);
  // Parsing stops at bytes that are not UTF-8, so this holds only if the third file name was
  // escaped first. It is an ASSERT because the checks below would mean nothing on an empty
  // document.
  ASSERT_EQ(parse.error, QJsonParseError::NoError) << json;
  const QJsonArray clips = doc.object()["clips"].toArray();
  ASSERT_EQ(clips.size(), 3);
  EXPECT_EQ(clips[0]["result"].toString(), "reconstructed");
  EXPECT_EQ(clips[0]["nodes"].toInt(), 14);
  // JSON keeps the low and high ends as one pair where the CSV has two columns. Index 1 is the
  // high end: 44.0 metres per second is 98.425 miles per hour.
  EXPECT_DOUBLE_EQ(clips[0]["release_speed_mph_range"][1].toDouble(), 98.425);
  EXPECT_EQ(clips[0]["warnings"].toArray().size(), 2);
  // A missing member would be undefined, and isNull() is false for that. The check therefore asks
  // for the member to be present and null.
  EXPECT_TRUE(clips[0]["error"].isNull());
  EXPECT_EQ(clips[1]["file"].toString(), QString("odd, \"quoted\"\nname.avi"));
  EXPECT_TRUE(clips[1]["nodes"].isNull());
  EXPECT_EQ(clips[1]["error"].toString(), "cannot open the video odd: No such file or directory");
  // The bytes that are no UTF-8 stay recoverable, escaped.
  EXPECT_EQ(clips[2]["file"].toString(), QString("bad-\\xff\\xfe.avi"));
  EXPECT_TRUE(clips[2]["release_speed_mph"].isNull());
}

// The two tables say the same of every row: each CSV column is the JSON member of its name (a
// range's two ends the pair under "_range"), whatever the columns' order.
TEST(Batch, EveryCsvColumnIsTheJsonMemberOfItsName) {
  std::vector<PitchRow> rows(3);
  rows[0] = {"a.avi", "out/a.zelvaro", Reconstructed()};
  rows[0].analysis.warnings = {"only 5 nodes of 6 wanted", "a gap of 3 frames"};
  rows[1] = {"b.avi", "out/b.zelvaro", CouldNotOpen("cannot open the video b")};
  rows[2] = {"c.avi", "out/c.zelvaro", Reconstructed()};
  // This row keeps the frames and speeds of a reconstructed clip beside an outcome that says there
  // is no route. Both tables must make the same choice about which of them to show.
  rows[2].analysis.code = 3;
  rows[2].analysis.run.outcome = RunOutcome::NoRoute;
  rows[2].analysis.run.nodes = 0;

  // None of these fields needs quotes, so a comma parts them.
  auto split = [](const std::string& line) {
    // Starting with one empty field makes a trailing comma yield a last empty field, so the blank
    // columns at the end of a row are counted.
    std::vector<std::string> fields(1);
    for (char c : line) {
      if (c == ',') fields.emplace_back();
      else fields.back().push_back(c);
    }
    return fields;
  };
  std::vector<std::vector<std::string>> lines;
  const std::string csv = PitchesCsv(rows);
  // Each pass cuts one line and then steps over the two bytes of "\r\n". Only terminated lines are
  // collected, so a last row without its line end would make the count below come out one short.
  for (size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(split(csv.substr(at, end - at)));
  ASSERT_EQ(lines.size(), rows.size() + 1);
  const QJsonArray clips = QJsonDocument::fromJson(QByteArray::fromStdString(PitchesJson(rows)))["clips"].toArray();
  ASSERT_EQ(clips.size(), qsizetype(rows.size()));

  // Writes a JSON value the way the CSV writes it: null as an empty field, a list joined by "; ",
  // and a number with up to ten significant digits and no trailing zeros, so 60 stays "60" and
  // 98.425 stays "98.425". An empty warnings list also becomes an empty field.
  auto text = [](const QJsonValue& v) -> std::string {
    if (v.isNull()) return "";
    if (v.isString()) return v.toString().toStdString();
    if (v.isArray()) {
      std::string joined;
      for (const QJsonValue& item : v.toArray()) joined += (joined.empty() ? "" : "; ") + item.toString().toStdString();
      return joined;
    }
    return QString::number(v.toDouble(), 'g', 10).toStdString();
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    const QJsonObject o = clips[qsizetype(r)].toObject();
    for (size_t c = 0; c < lines[0].size(); ++c) {
      const std::string& name = lines[0][c];
      const std::string& field = lines[r + 1][c];
      QJsonValue member = o[QString::fromStdString(name)];
      // A column such as release_speed_mph_low has no member of its own name. Its suffix is cut
      // and replaced, and the value is element 0 of release_speed_mph_range, or element 1 for
      // "_high".
      for (auto [end, index] : {std::pair{"_low", 0}, std::pair{"_high", 1}}) {
        const std::string_view tail = end;
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
          const QJsonValue range = o[QString::fromStdString(name.substr(0, name.size() - tail.size()) + "_range")];
          // Indexing a null range would give an undefined value, so the null itself is kept and
          // compares equal to the blank CSV field.
          member = range.isNull() ? range : range[index];
        }
      }
      // Needed beside the comparison below, because text() would turn an undefined member into "0"
      // and a column holding 0 would then seem to match.
      EXPECT_FALSE(member.isUndefined()) << name;
      EXPECT_EQ(text(member), field) << "row " << r << ", " << name;
    }
  }
}

// Worst is not the largest number: 1, a clip that failed outright, outranks 3, a clip without a
// route. Codes 3, 1 and 0 together therefore give 1.
TEST(Batch, TheExitCodeIsTheWorstRow) {
  auto rows = [](std::vector<int> codes) {
    std::vector<PitchRow> r(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) r[i].analysis.code = codes[i];
    return r;
  };
  EXPECT_EQ(BatchExitCode(rows({0, 0})), 0);
  EXPECT_EQ(BatchExitCode(rows({0, 3, 0})), 3);
  EXPECT_EQ(BatchExitCode(rows({3, 1, 0})), 1);
  EXPECT_EQ(BatchExitCode(rows({1})), 1);
}

// Good, truncated, zero-byte, non-video and missing clips, two of the same name from other
// folders and a clip whose folder cannot be made, on four jobs at once: every row says what
// happened, no clip's outputs land in another's folder, and each good clip's files are byte
// for byte those of `zelvaro analyze`.
TEST(Batch, AMixOfClipsAnalysedAtOnceAsAnalyzeWould) {
  // The order of the clips in the options ties this test together: the expected results and the
  // row numbers used further down all count from it. A new clip belongs at the end, or those
  // numbers have to move with it.
  TempDir dir;
  std::string error;
  const std::string sample = dir.File("sample.avi");
  ASSERT_TRUE(WriteSampleClip(sample, SampleOptions{}, &error)) << error;
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  fs::copy_file(sample, dir.path() / "a/pitch.avi");
  SampleOptions noisy;
  // The noise makes this clip differ from a/pitch.avi, which is a plain copy of the sample. With
  // two equal clips, swapped output folders could not be noticed.
  noisy.noise = true;
  ASSERT_TRUE(WriteSampleClip(dir.File("b/pitch.avi"), noisy, &error)) << error;
  const std::string bytes = ReadFile(sample);
  // A third of the file is still enough to open it, so this clip ends as "no route found" and not
  // as "could not open".
  WriteFile(dir.File("truncated.avi"), bytes.substr(0, bytes.size() / 3));
  WriteFile(dir.File("zero.avi"), "");
  WriteFile(dir.File("notes.avi"), "this is not a video, \"really\"\n");
  // Eight frames of one even grey: a valid video with nothing in it to track.
  ASSERT_TRUE(WriteClip(dir.File("empty.avi"), SampleClipFormat(), 64, 48, 8,
                        [](int, ImageBuffer& p) { std::fill(p.bytes.begin(), p.bytes.end(), 60); }, &error))
      << error;
  fs::copy_file(sample, dir.path() / "blocked.avi");
  const std::string out = dir.File("out");
  fs::create_directories(out);
  // A plain file under the folder's name makes creating that folder fail. Its text is read again
  // after the run to show that it was not replaced.
  WriteFile(out + "/blocked.zelvaro", "a file where the clip's folder would go");

  BatchOptions options;
  options.clips = {sample,       dir.File("a/pitch.avi"), dir.File("b/pitch.avi"), dir.File("truncated.avi"),
                   dir.File("zero.avi"), dir.File("notes.avi"), dir.File("missing.avi"), dir.File("empty.avi"),
                   dir.File("blocked.avi")};
  options.out = out;
  options.jobs = 4;
  options.quiet = true;
  const std::vector<PitchRow> rows = RunBatch(options, nullptr);
  ASSERT_EQ(rows.size(), options.clips.size());
  const char* results[] = {"reconstructed",  "reconstructed",  "reconstructed",  "no route found", "could not open",
                           "could not open", "could not open", "no route found", "could not write"};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].file, options.clips[i]);
    EXPECT_EQ(RowResult(rows[i].analysis), results[i]) << rows[i].file << ": " << rows[i].analysis.error;
  }
  EXPECT_EQ(rows[1].folder, out + "/pitch.zelvaro");
  EXPECT_EQ(rows[2].folder, out + "/pitch-2.zelvaro");
  // Only the start of the message is compared, so the reason given for a zero-byte file is left
  // open. For the missing file below the full text is fixed.
  EXPECT_EQ(rows[4].analysis.error.rfind("cannot open the video " + options.clips[4] + ": ", 0), 0u)
      << rows[4].analysis.error;
  EXPECT_EQ(rows[6].analysis.error, "cannot open the video " + options.clips[6] + ": No such file or directory");
  EXPECT_NE(rows[8].analysis.error.find("blocked.zelvaro"), std::string::npos) << rows[8].analysis.error;
  EXPECT_EQ(ReadFile(out + "/blocked.zelvaro"), "a file where the clip's folder would go");
  // A clip that could not be opened has no folder.
  for (int i : {4, 5, 6}) EXPECT_FALSE(fs::exists(rows[size_t(i)].folder)) << rows[size_t(i)].folder;
  EXPECT_EQ(BatchExitCode(rows), 1);

  // The two clips called pitch.avi are different pitches: each folder holds its own.
  EXPECT_NE(ReadFile(out + "/pitch.zelvaro/current_frame.bmp"),
            ReadFile(out + "/pitch-2.zelvaro/current_frame.bmp"));
  // Byte for byte what analyze writes for the same clip.
  for (size_t i : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(7)}) {
    // A fresh workspace for each clip, so that nothing kept from the previous analysis can reach
    // the files compared here.
    TestWorkspace t;
    AnalyzeOptions single;
    single.video = options.clips[i];
    single.out = dir.File("single-" + std::to_string(i));
    single.quiet = true;
    const int code = Analyze(t.ws, t.ui, single);
    EXPECT_EQ(code, rows[i].analysis.code) << single.video;
    const auto expected = FolderFiles(single.out);
    const auto batched = FolderFiles(rows[i].folder);
    // A floor on the number of files, since two empty folders would otherwise compare as equal.
    EXPECT_GE(expected.size(), 13u) << single.video;
    ASSERT_EQ(batched.size(), expected.size()) << single.video;
    for (const auto& [name, content] : expected) {
      // Equal counts together with every expected name being found prove that both folders hold
      // the same set of files. It also has to come before at(), which throws for an unknown name.
      ASSERT_TRUE(batched.count(name)) << name;
      // Compared inside EXPECT_TRUE, so that a mismatch prints the file's name and not the bytes
      // of a bitmap.
      EXPECT_TRUE(batched.at(name) == content) << rows[i].folder << "/" << name << " differs from analyze's";
    }
  }
}

TEST(Batch, ExitCodesAndTheTablesFromTheCommandLine) {
  if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
  TempDir dir;
  std::string error, err;
  ASSERT_TRUE(WriteSampleClip(dir.File("s.avi"), SampleOptions{}, &error)) << error;
  ASSERT_TRUE(WriteClip(dir.File("empty.avi"), SampleClipFormat(), 64, 48, 8,
                        [](int, ImageBuffer& p) { std::fill(p.bytes.begin(), p.bytes.end(), 60); }, &error))
      << error;
  const std::string s = dir.File("s.avi"), empty = dir.File("empty.avi"), out = dir.File("out");
  // The same clip given twice is analysed twice, into s.zelvaro and s-2.zelvaro, both of which are
  // looked for below.
  EXPECT_EQ(Zelvaro("batch " + s + " " + s + " --out " + out + " --jobs 2", &err), 0) << err;
  EXPECT_NE(err.find("batch: 2 of 2 clips done"), std::string::npos) << err;
  EXPECT_EQ(err.find('\r'), std::string::npos) << "a log holds no carriage returns";
  const std::string csv = ReadFile(out + "/pitches.csv");
  EXPECT_NE(csv.find(s + ",reconstructed,29.97,60,14,21,34,433,"), std::string::npos) << csv;
  EXPECT_TRUE(fs::exists(out + "/pitches.json"));
  EXPECT_TRUE(fs::exists(out + "/s.zelvaro/summary.json"));
  EXPECT_TRUE(fs::exists(out + "/s-2.zelvaro/summary.json"));

  // Reuses the output folder of the run before. The flat clip has no route, so its 3 outranks the
  // good clip's 0, and --quiet keeps standard error empty even though the code is not 0.
  EXPECT_EQ(Zelvaro("batch " + s + " " + empty + " --out " + out + " --quiet", &err), 3);
  EXPECT_EQ(err, "");
  EXPECT_EQ(Zelvaro("batch " + s + " " + dir.File("missing.avi") + " " + empty + " --out " + out), 1);
  // Found only if the last run replaced the table, as the two earlier runs had no missing clip.
  EXPECT_NE(ReadFile(out + "/pitches.csv").find("No such file or directory"), std::string::npos);

  // An output folder that cannot be made: 1 before any clip, nothing written.
  WriteFile(dir.File("file"), "x");
  // The parent of this output folder is a regular file, so the folder cannot be created whatever
  // the user's permissions are.
  EXPECT_EQ(Zelvaro("batch " + s + " --out " + dir.File("file/out"), &err), 1);
  EXPECT_NE(err.find("cannot use the output folder"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(dir.File("file")), "x");

  // Bad usage: 2, before any clip.
  for (const char* bad : {"batch", "batch s.avi --jobs 0", "batch s.avi --jobs many", "batch s.avi --frobnicate",
                          "batch s.avi --set m_nNoSuchThing=1", "batch s.avi --set m_nSearchWindowSize=2",
                          "batch s.avi --out"})
    EXPECT_EQ(Zelvaro(bad), 2) << bad;
}
