// `zelvaro batch`'s folder as the user meets it: killed reruns, two batches at once, clips
// lying where outputs go, and a disk that fills. The table on disk never contradicts the
// folders, and nothing the batch did not write is removed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/fixtures.h"
#include "support/processes.h"
#include "video/clip_writer.h"
#include "trace/sample_truth.h"
#include "video/sample.h"

namespace fs = std::filesystem;

namespace {

// Starts the program as a child process and checks what is left on disk after kills, a second
// batch, clashing names, a full disk and tight memory. The fixture writes one sample clip for the
// whole suite; tests copy it into a TempDir of their own or pass it as it is, and none writes to
// it. ExpectTableAgrees is the shared check, which reads pitches.csv and holds each row against
// the summary.json in that row's folder. It must run after Wait has returned for the batch, when
// the folder no longer changes.
class BatchFolderTest : public ::testing::Test {
 protected:
  // The folder is stored before the assertion, so TearDownTestSuite deletes it even when writing
  // the clip fails.
  static void SetUpTestSuite() {
    clips_ = new TempDir;
    std::string error;
    ASSERT_TRUE(WriteSampleClip(clips_->File("pitch.avi"), SampleOptions{}, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete clips_;
    // Cleared so that no deleted folder can be reached; SetUpTestSuite makes a new one if the
    // suite runs again.
    clips_ = nullptr;
  }
  // A skip in SetUp keeps the test's body from running, so the bodies need no check of their own.
  void SetUp() override {
    if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
  }
  static std::string Pitch() { return clips_->File("pitch.avi"); }
  // n copies of the pitch in dir, clip0.avi ...
  static std::vector<std::string> Copies(const TempDir& dir, int n) {
    std::vector<std::string> clips;
    for (int i = 0; i < n; ++i) {
      clips.push_back(dir.File("clip" + std::to_string(i) + ".avi"));
      fs::copy_file(Pitch(), clips.back(), fs::copy_options::overwrite_existing);
    }
    return clips;
  }
  static TempDir* clips_;
};
TempDir* BatchFolderTest::clips_ = nullptr;

// Splits at each comma and knows nothing of quotes: a,"b,c",d gives four fields. ExpectTableAgrees
// uses the first fields and the last, so a quoted warning or error in the middle does no harm, but
// a comma in a clip's name or folder would. An empty field after a final comma is dropped.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

// Every row of the table on disk agrees with its folder: a result only beside that clip's
// summary.json saying the same, and no summary beside a row that says the clip failed.
// Returns the rows.
int ExpectTableAgrees(const std::string& out, const std::string& context) {
  const std::string csv = ReadFile(out + "/pitches.csv");
  std::stringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  int rows = 0;
  for (; std::getline(lines, line);) {
    // Rows end in \r\n and getline takes off just the \n. A \r left behind would become part of
    // the folder's name, which is the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // Counted before the row is judged, so a malformed row still shows in the number returned and
    // is reported as a failure as well.
    ++rows;
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 3) {
      ADD_FAILURE() << context << ": " << line;
      continue;
    }
    // The folder is the last column and the result the second, so this relies on the order of the
    // table's columns.
    const std::string summary = f.back() + "/summary.json";
    const std::string result = f[1];
    if (result == "reconstructed" || result == "no route found") {
      // Text that is not JSON parses to an empty object, whose result reads as an empty string, so
      // a damaged summary fails the comparison.
      const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(summary))).object();
      EXPECT_EQ(o["result"].toString().toStdString(), result) << context << ": " << line;
    } else {
      EXPECT_FALSE(fs::exists(summary)) << context << ": " << line;
    }
  }
  return rows;
}

}  // namespace

TEST_F(BatchFolderTest, AKilledRerunLeavesATableThatAgreesWithItsFolders) {
  TempDir dir;
  const std::vector<std::string> clips = Copies(dir, 16);
  const std::string out = dir.File("K");
  auto args = [&](const std::string& set) {
    // Two jobs over 16 clips, so that more than one clip can be under way when the signal arrives.
    std::vector<std::string> a = {"batch", "--out", out, "--jobs", "2", "--quiet", "--set", set};
    a.insert(a.end(), clips.begin(), clips.end());
    return a;
  };
  const std::string errFile = dir.File("err.txt");
  ASSERT_EQ(Wait(Start(args("m_nIntensityThreshold=130"), errFile)).code, 0);
  // A complete table first: the reruns below need rows of an earlier run that could go stale.
  ASSERT_EQ(ExpectTableAgrees(out, "first run"), 16);
  int killed = 0;
  const int endings[] = {SIGINT, SIGTERM, SIGKILL};
  for (int k = 0; k < 9; ++k) {
    // Every other rerun finds no route, so a row of the earlier run would contradict its folder.
    const Child child = Start(args(k % 2 ? "m_nIntensityThreshold=250" : "m_nIntensityThreshold=130"), errFile);
    // The delays run from 30 to 430 ms in steps of 50, to strike at different stages. The settings
    // alternate in twos and the signals in threes, so within six reruns each signal meets both
    // settings: k = 5 is the run at 250, ended by SIGKILL after 280 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + 50 * k));
    // Sent before Wait collects the child, as its pid could belong to another process afterwards.
    kill(child.pid, endings[k % 3]);
    const Ended e = Wait(child);
    // A rerun that finishes or exits by itself has signal 0 and does not count as killed.
    killed += e.signal != 0;
    const std::string context = "rerun " + std::to_string(k) + " ended by " + std::to_string(e.signal);
    if (!fs::exists(out + "/pitches.csv")) continue;  // killed before its first clip finished
    // A killed rerun may leave fewer rows than clips, never more.
    EXPECT_LE(ExpectTableAgrees(out, context), 16) << context;
    // No temporary name may remain at the top of the folder. This holds for SIGKILL too, which a
    // process cannot catch to tidy up.
    for (const auto& entry : fs::directory_iterator(out))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << context << ": " << entry.path();
  }
  // Guards the test itself: if most reruns ended before their signal came, the checks above would
  // have shown little.
  EXPECT_GE(killed, 5);
}

TEST_F(BatchFolderTest, ASecondBatchIntoTheSameFolderIsRefusedAtOnce) {
  TempDir dir;
  const std::vector<std::string> clips = Copies(dir, 6);
  const std::string out = dir.File("out");
  // One job and six clips keep the first batch busy while the second one tries the folder.
  std::vector<std::string> args = {"batch", "--out", out, "--jobs", "1", "--quiet"};
  args.insert(args.end(), clips.begin(), clips.end());
  const Child first = Start(args, dir.File("first.txt"));
  // The first has its folder once its first clip's folder is there.
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls each millisecond but gives up after 30 seconds, so a first batch that never starts fails
  // the test and does not hang it.
  while (!fs::exists(out + "/clip0.zelvaro") && std::chrono::steady_clock::now() < patience)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto started = std::chrono::steady_clock::now();
  // The second batch runs to its end before the first is waited for. Waiting for the first
  // beforehand would free the folder, and nothing would be refused.
  const Ended second = Wait(Start(args, dir.File("second.txt")));
  // Taken before the wait for the first batch, whose remaining clips would otherwise count in the
  // second's time.
  const auto took = std::chrono::steady_clock::now() - started;
  const Ended e = Wait(first);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(second.code, 1);
  EXPECT_NE(second.err.find("cannot use the output folder " + out + ": another analysis is writing into it"),
            std::string::npos)
      << second.err;
  EXPECT_LT(took, std::chrono::seconds(2)) << "refused at once, not after its clips";
  // Six rows, those of the first batch: the refused one neither added to the table nor replaced
  // it.
  EXPECT_EQ(ExpectTableAgrees(out, "after both"), 6);
}

TEST_F(BatchFolderTest, AClipWhereAnOutputGoesRefusesTheBatchBeforeAnyClip) {
  TempDir dir;
  const std::string out = dir.File("out");
  const std::string a = dir.File("a.avi");
  fs::copy_file(Pitch(), a);
  fs::create_directories(out + "/a.zelvaro");
  fs::create_directories(out + "/b.zelvaro");
  // This clip lies at the very path where the outputs of a.avi would put their current_frame.bmp.
  const std::string inside = out + "/a.zelvaro/current_frame.bmp";
  fs::copy_file(Pitch(), inside);
  fs::copy_file(Pitch(), dir.File("b.avi"));
  // Two names for one file: the paths differ as text, so comparing names would not show that the
  // summary and the clip are the same.
  fs::create_hard_link(dir.File("b.avi"), out + "/b.zelvaro/summary.json");
  const std::string pitch = ReadFile(Pitch());
  const struct {
    const char* what;
    std::vector<std::string> clips;
    std::string message;
  } cases[] = {
      {"a clip under another clip's output name", {a, inside},
       "the clip " + inside + " is " + inside + ", which this batch would replace"},
      {"a clip whose hard link is a clip's summary", {dir.File("b.avi")},
       "the clip " + dir.File("b.avi") + " is " + out + "/b.zelvaro/summary.json"},
  };
  // All four runs use the same folder, which works because a refused batch must leave it as it
  // was.
  for (const auto& c : cases)
    for (const char* jobs : {"1", "2"}) {
      std::vector<std::string> args = {"batch", "--out", out, "--jobs", jobs, "--quiet"};
      args.insert(args.end(), c.clips.begin(), c.clips.end());
      const Ended e = Wait(Start(args, dir.File("err.txt")));
      EXPECT_EQ(e.code, 1) << c.what;
      EXPECT_NE(e.err.find(c.message), std::string::npos) << c.what << ": " << e.err;
      // The clips must still hold the bytes of the original pitch, as a batch that began writing
      // would have replaced one.
      for (const std::string& clip : c.clips) EXPECT_EQ(ReadFile(clip), pitch) << c.what << ": " << clip;
      EXPECT_FALSE(fs::exists(out + "/pitches.csv")) << c.what;
    }
}

TEST_F(BatchFolderTest, TablesOfTheUsersAreRefusedAndKept) {
  TempDir dir;
  const std::string out = dir.File("out");
  fs::create_directories(out);
  for (const char* name : {"pitches.csv", "pitches.json"}) {
    // Both tables are cleared so that each round holds one foreign file, which shows that
    // pitches.json alone is enough for a refusal.
    fs::remove(out + "/pitches.csv");
    fs::remove(out + "/pitches.json");
    WriteFile(out + "/" + name, "my own table\n");
    const Ended e = Wait(Start({"batch", "--out", out, "--quiet", Pitch()}, dir.File("err.txt")));
    EXPECT_EQ(e.code, 1) << name;
    EXPECT_NE(e.err.find(std::string("it holds ") + name + ", which Zelvaro did not write"), std::string::npos)
        << e.err;
    EXPECT_EQ(ReadFile(out + "/" + name), "my own table\n");
    EXPECT_FALSE(fs::exists(out + "/pitch.zelvaro")) << "no clip ran";
  }
}

namespace {


// The room a folder's files take on a file system that stores whole pages of 4096 bytes: a file of
// 1 byte counts 4096, one of 4097 counts 8192, an empty one nothing.
long long FolderPages(const std::string& folder) {
  long long bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    bytes += (static_cast<long long>(fs::file_size(entry.path())) + 4095) / 4096 * 4096;
  return bytes;
}

}  // namespace

TEST_F(BatchFolderTest, ADiskThatFillsKeepsNoPartialFoldersAndTheLastLineSaysWhatWasWritten) {
  TempDir dir;
  const std::string plain = dir.File("plain");
  // A run on the ordinary disk first, to measure what one clip's outputs need.
  ASSERT_EQ(Wait(Start({"analyze", Pitch(), "--out", plain, "--quiet"}, dir.File("err.txt"))).code, 0);
  // Room for one clip's outputs and a half.
  const long long one = FolderPages(plain);
  // If the outputs take 100 pages the disk gets 153, so after the first clip about 53 are left,
  // too few for a second one but enough for the tables.
  SmallDisk disk(dir.File("disk"), one * 3 / 2 + 3 * 4096);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root)";
  // The copies lie beside the small disk, not on it, so the batch's own files are what fills it.
  const std::vector<std::string> clips = Copies(dir, 3);
  const std::string out = dir.File("disk/out");
  // Not quiet, unlike the other batches here, since the closing line on stderr is checked below.
  std::vector<std::string> args = {"batch", "--out", out, "--jobs", "1"};
  args.insert(args.end(), clips.begin(), clips.end());
  const Ended e = Wait(Start(args, dir.File("err.txt")));
  EXPECT_EQ(e.code, 1) << e.err;
  // All three clips need a row although the disk filled up: failing to write a clip must not cost
  // the table.
  EXPECT_EQ(ExpectTableAgrees(out, "full disk"), 3);
  const std::string csv = ReadFile(out + "/pitches.csv");
  EXPECT_NE(csv.find(clips[0] + ",reconstructed,"), std::string::npos) << csv;
  // The second clip's partial outputs have to go before the third starts, and the third then fails
  // for want of the same room.
  for (size_t i : {size_t(1), size_t(2)}) {
    EXPECT_NE(csv.find(clips[i] + ",could not write,"), std::string::npos) << csv;
    const std::string folder = out + "/clip" + std::to_string(i) + ".zelvaro";
    EXPECT_FALSE(fs::exists(folder)) << folder << " holds a failed clip's outputs";
  }
  EXPECT_NE(csv.find("No space left on device"), std::string::npos) << csv;
  const std::string last = e.err.substr(e.err.rfind("batch: 3 clips"));
  EXPECT_NE(last.find("1 reconstructed, 0 without a route, 2 not read or not written"), std::string::npos) << last;
  EXPECT_NE(last.find("the table is " + out + "/pitches.csv"), std::string::npos) << last;
}

// Under a limit of the address space (as a small machine or a container gives it), a clip that
// does not fit fails with "out of memory" and the batch goes on to write its table; analyze
// says so in one line. Nothing ends by a signal.
TEST_F(BatchFolderTest, RunningOutOfMemoryFailsTheClipNeverTheBatch) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory takes more addresses than these limits leave";
#endif
  TempDir dir;
  std::string error;
  const std::string big = dir.File("big.avi");
  ASSERT_TRUE(WriteClip(big, SampleClipFormat(), 3840, 2160, 6,
                        [](int, ImageBuffer& p) { std::fill(p.bytes.begin(), p.bytes.end(), 60); }, &error))
      << error;
  int outOfMemory = 0;
  // How much memory is enough depends on the machine, so several limits are tried and a run may
  // pass or fail under each, as long as it ends in order.
  for (long long megabytes : {600, 900, 1500}) {
    const std::string context = std::to_string(megabytes) + " MB";
    const std::string single = dir.File("single" + context);
    // The shift turns megabytes into kilobytes: 600 << 10 is 614400.
    const Ended a = Wait(StartLimited(megabytes << 10, {"analyze", big, "--out", single, "--quiet"}, dir.File("a.txt")));
    EXPECT_EQ(a.signal, 0) << context << ": " << a.err;
    // Either the clip did not fit, 1, or it did and the plain grey picture gave no route, 3.
    EXPECT_TRUE(a.code == 1 || a.code == 3) << context << ": " << a.err;
    if (a.code == 1) {
      EXPECT_EQ(a.err.rfind("zelvaro: ", 0), 0u) << a.err;
      EXPECT_FALSE(fs::exists(single + "/summary.json")) << context;
      // Adds one when the message is exactly this line; other failures with code 1 are accepted
      // but not counted.
      outOfMemory += a.err == "zelvaro: out of memory\n";
    }
    const std::string out = dir.File("batch" + context);
    // The same clip four times on four jobs, so that their needs add up under one limit.
    const Ended b = Wait(StartLimited(megabytes << 10, {"batch", big, big, big, big, "--jobs", "4", "--out", out, "--quiet"},
                                      dir.File("b.txt")));
    EXPECT_EQ(b.signal, 0) << context << ": " << b.err;
    EXPECT_TRUE(b.code == 1 || b.code == 3) << context << ": " << b.err;
    EXPECT_EQ(ExpectTableAgrees(out, context), 4) << context << ": " << b.err;
    const std::string csv = ReadFile(out + "/pitches.csv");
    // Counts the rows that say so. The step past each match keeps find from returning the same
    // place for ever.
    for (size_t at = 0; (at = csv.find(",out of memory,", at)) != std::string::npos; ++at) ++outOfMemory;
  }
  EXPECT_GT(outOfMemory, 0) << "no limit was tight enough to try it";
}
