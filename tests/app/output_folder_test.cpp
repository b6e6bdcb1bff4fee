// `zelvaro analyze`'s output folder as one unit, and the inputs it refuses: the program run as
// a user, a script and a full disk would run it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "support/fixtures.h"
#include "support/processes.h"
#include "trace/sample_truth.h"
#include "video/sample.h"

namespace fs = std::filesystem;

namespace {

// Runs the program to its end with stderr in dir's stderr.txt. Calls that share dir share that
// file, so they must follow one another; tests with a second process alive use Start and Wait
// themselves.
Ended Zelvaro(const TempDir& dir, const std::vector<std::string>& args, int limit = 60) {
  return Wait(Start(args, dir.File("stderr.txt")), limit);
}

// The sample pitch and a clip without a ball, written once for every test here.
class AnalyzeFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by pointer so that the clips' folder goes in TearDownTestSuite, not at some point of
    // static destruction.
    clips_ = new TempDir;
    std::string error;
    ASSERT_TRUE(WriteSampleClip(clips_->File("pitch.avi"), SampleOptions{}, &error)) << error;
    // Every byte of every frame is 60, so no frame differs from the next and there is no ball to
    // follow. Tests below expect exit code 3 for this clip.
    ASSERT_TRUE(WriteClip(clips_->File("empty.avi"), SampleClipFormat(), 640, 480, 90,
                          [](int, ImageBuffer& p) { std::fill(p.bytes.begin(), p.bytes.end(), 60); }, &error))
        << error;
  }
  static void TearDownTestSuite() {
    delete clips_;
    clips_ = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running. The clips exist by then all the same,
    // because the suite's set-up comes before the first test.
    if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
  }
  static std::string Pitch() { return clips_->File("pitch.avi"); }
  static std::string Empty() { return clips_->File("empty.avi"); }
  static TempDir* clips_;
};
TempDir* AnalyzeFolder::clips_ = nullptr;

// Counts the data rows of an exported table. Lines end in \r\r\n, three bytes, and the first three
// are the title, the column names and a blank line: four line ends mean one row. Text with fewer
// than three gives 0, not a negative count.
int Rows(const std::string& table) {
  int lines = 0;
  for (size_t at = 0; (at = table.find("\r\r\n", at)) != std::string::npos; at += 3) ++lines;
  return std::max(0, lines - 3);
}

// Names in the folder that begin with a dot or contain .tmp anywhere, except the marker
// .zelvaro-output, which is meant to stay.
std::vector<std::string> Hidden(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code a missing folder gives an empty range instead of throwing, so callers may
  // ask about a folder that was never made.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().filename() == ".zelvaro-output") continue;
    else if (entry.path().filename().string()[0] == '.' || entry.path().filename().string().find(".tmp") != std::string::npos)
      names.push_back(entry.path().filename().string());
  return names;
}

// What a folder must always be: a summary.json only beside the outputs of the run it
// describes, and no temporaries left.
void ExpectConsistent(const std::string& out, const std::string& context) {
  EXPECT_TRUE(Hidden(out).empty()) << context << ": " << ::testing::PrintToString(Hidden(out));
  // No summary is a valid state, as after a killed run; whatever else lies there is then not
  // judged here.
  if (!fs::exists(out + "/summary.json")) return;
  const std::string summary = ReadFile(out + "/summary.json");
  // The summary's own result decides what must lie beside it: node rows and a plot for a
  // reconstructed pitch, neither of them otherwise.
  const bool found = summary.find("\"result\": \"reconstructed\"") != std::string::npos;
  const int nodes = Rows(ReadFile(out + "/node_information.txt"));
  EXPECT_EQ(found, nodes > 0) << context << ": " << nodes << " node rows beside " << summary;
  EXPECT_EQ(found, fs::exists(out + "/trajectory.png")) << context;
  // Only pitch.avi gives a route in these tests, so the video's name must agree with the result.
  // One run's summary beside another's outputs shows up here or in the two checks above.
  EXPECT_NE(summary.find(found ? "pitch.avi" : "empty.avi"), std::string::npos) << context;
  // These are expected with either result; a run without route still writes them.
  for (const char* name : {"candidate_information.txt", "3d_coordinate.csv", "result_picture.bmp"})
    EXPECT_TRUE(fs::exists(out + "/" + name)) << context << ": " << name;
}

}  // namespace

TEST_F(AnalyzeFolder, ARunWithoutRouteLeavesNothingOfTheEarlierRun) {
  TempDir dir;
  const std::string out = dir.File("out");
  ASSERT_EQ(Zelvaro(dir, {"analyze", Pitch(), "--out", out, "--quiet"}).code, 0);
  ASSERT_TRUE(fs::exists(out + "/trajectory.png"));
  WriteFile(out + "/notes.txt", "the user's own file");
  EXPECT_EQ(Zelvaro(dir, {"analyze", Empty(), "--out", out, "--quiet"}).code, 3);
  EXPECT_FALSE(fs::exists(out + "/trajectory.png"));
  EXPECT_EQ(Rows(ReadFile(out + "/node_information.txt")), 0);
  EXPECT_EQ(ReadFile(out + "/3d_coordinate.csv"), "t_ms,x_m,y_m,z_m,speed_mph,speed_kmh\n");
  EXPECT_EQ(ReadFile(out + "/notes.txt"), "the user's own file");
  ExpectConsistent(out, "after the run without route");
}

// Every file of a folder by name with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
  // Anything that is not a regular file is entered as "/": a subfolder that vanishes or turns into
  // a file shows up in a comparison, a change inside it does not.
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    files[entry.path().filename().string()] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "/";
  return files;
}

// Only files Zelvaro wrote are removed: a folder of the user's is refused before anything
// goes, and an earlier run's outputs stay until the new video has opened.
TEST_F(AnalyzeFolder, NothingOfTheUsersIsEverDeleted) {
  TempDir dir;
  const std::string earlier = dir.File("earlier");
  ASSERT_EQ(Zelvaro(dir, {"analyze", Pitch(), "--out", earlier, "--quiet"}).code, 0);
  ASSERT_TRUE(fs::is_regular_file(earlier + "/.zelvaro-output"));
  WriteFile(dir.File("n.avi"), "not a video\n");
  // The names are those of Zelvaro's outputs but the contents are not, and there is no marker, so
  // a check by name alone would take these files for its own.
  auto users = [](const std::string& out) {
    fs::create_directories(out);
    WriteFile(out + "/summary.json", "{\"my\": \"notes\"}");
    WriteFile(out + "/trajectory.png", "my picture");
    WriteFile(out + "/3d_coordinate.csv", "my table");
  };
  // Copies the files, marker included, and makes the folder itself, so out must not exist yet.
  auto earlierRun = [&](const std::string& out) { fs::copy(earlier, out); };
  // A folder of a version before the marker: the same outputs without it.
  auto olderVersion = [&](const std::string& out) {
    fs::copy(earlier, out);
    fs::remove(out + "/.zelvaro-output");
  };
  // ... and one whose run was killed once it had removed its summary.
  auto olderVersionKilled = [&](const std::string& out) {
    // Neither marker nor summary is left, and the outputs must still be recognised as Zelvaro's.
    olderVersion(out);
    fs::remove(out + "/summary.json");
  };
  // The refusal is expected to name bin, which sorts before notes.txt, just as 3d_coordinate.csv
  // sorts first in the other refused folders.
  auto onlyNotes = [](const std::string& out) {
    fs::create_directories(out + "/bin");
    WriteFile(out + "/notes.txt", "mine");
  };
  auto empty = [](const std::string& out) { fs::create_directories(out); };
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    bool pitch;   // the video: the pitch, else n.avi
    int code;
    const char* message;  // on stderr
    bool kept;            // the folder's files are all there, byte for byte
  } const cases[] = {
      {"the user's outputs, a video that does not open", users, false, 1,
       ": it holds 3d_coordinate.csv, which Zelvaro did not write; choose an empty or a new folder", true},
      {"the user's outputs, a good video", users, true, 1, "it holds 3d_coordinate.csv, which Zelvaro did not write",
       true},
      {"a folder of other things", onlyNotes, true, 1, "it holds bin, which Zelvaro did not write", true},
      {"an earlier run's outputs, a video that does not open", earlierRun, false, 1, "cannot open the video", true},
      {"an earlier run's outputs, a good video", earlierRun, true, 0, "", false},
      {"an earlier version's outputs", olderVersion, true, 0, "", false},
      {"an earlier version's outputs without their summary", olderVersionKilled, true, 0, "", false},
      {"a summary.json of the user's beside Zelvaro's tables", [&](const std::string& out) {
         // A summary that Zelvaro did not write makes the tables beside it count as the user's
         // too, whereas the same tables without any summary are accepted in the row before.
         olderVersion(out);
         WriteFile(out + "/summary.json", "{\"my\": \"notes\"}");
       }, true, 1, "it holds 3d_coordinate.csv, which Zelvaro did not write", true},
      {"an empty folder", empty, true, 0, "", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new folder for each case (out0, out1 and so on), so that nothing carries over from one to
    // the next.
    const std::string out = dir.File("out" + std::to_string(n++));
    c.make(out);
    // Taken after the folder is made and before the run, as the state a refused run has to leave
    // untouched.
    const auto before = Contents(out);
    const Ended e = Zelvaro(dir, {"analyze", c.pitch ? Pitch() : dir.File("n.avi"), "--out", out, "--quiet"});
    EXPECT_EQ(e.code, c.code) << c.what << ": " << e.err;
    // An empty message is found at position 0 of any text, so the rows that succeed pass this
    // check whatever stderr holds.
    EXPECT_NE(e.err.find(c.message), std::string::npos) << c.what << ": " << e.err;
    if (c.kept) {
      EXPECT_EQ(Contents(out), before) << c.what;
    } else {
      // Whether or not the folder had a marker before, a run that used it must leave one.
      EXPECT_TRUE(fs::is_regular_file(out + "/.zelvaro-output")) << c.what;
      ExpectConsistent(out, c.what);
    }
  }
}

// A signal the run was started with ignored stays ignored; one it was not still ends it.
TEST_F(AnalyzeFolder, NohupProtectsARun) {
  TempDir dir;
  // In the rows with an ignored signal the run must finish and leave the named file; in the last
  // row it must die of the signal, so written stays empty and is not looked at.
  const struct {
    const char* what;
    bool ignored;
    int signal;
    std::vector<std::string> args;
    const char* written;  // what a run that was not ended holds
  } cases[] = {
      {"analyze, SIGHUP ignored", true, SIGHUP, {"analyze", Pitch(), "--out", dir.File("a1")}, "a1/summary.json"},
      {"analyze, SIGINT ignored", true, SIGINT, {"analyze", Pitch(), "--out", dir.File("a2")}, "a2/summary.json"},
      {"batch, SIGHUP ignored", true, SIGHUP, {"batch", Pitch(), Pitch(), Pitch(), "--jobs", "1", "--out", dir.File("b1")},
       "b1/pitches.csv"},
      {"analyze, SIGHUP not ignored", false, SIGHUP, {"analyze", Pitch(), "--out", dir.File("a3")}, ""},
  };
  for (const auto& c : cases) {
    const std::string errFile = dir.File("stderr.txt");
    const Child child = c.ignored ? StartIgnoringHangUp(c.args, errFile) : Start(c.args, errFile);
    // Signalled while it runs, a few times.
    for (int k = 0; k < 3; ++k) {
      // The signals go out about 40, 80 and 120 ms after the start. A child that has already ended
      // keeps its process id until it is waited for, so a late kill reaches no other process.
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      kill(child.pid, c.signal);
    }
    const Ended e = Wait(child);
    if (c.ignored) {
      EXPECT_EQ(e.signal, 0) << c.what;
      EXPECT_EQ(e.code, 0) << c.what << ": " << e.err;
      EXPECT_TRUE(fs::exists(dir.File(c.written))) << c.what;
    } else {
      // The run must end by the signal itself, not by an exit code of its own, so that its parent
      // can see why it stopped.
      EXPECT_EQ(e.signal, c.signal) << c.what << ": " << e.err;
    }
  }
}

// The earlier outputs come from the pitch and the killed run analyses the empty clip. That run
// makes no plot and no node rows of its own, so any that are found must be the earlier run's.
TEST_F(AnalyzeFolder, ARunKilledAtAnyMomentLeavesNoSummaryAndNothingEarlier) {
  TempDir dir;
  const std::string earlier = dir.File("earlier"), out = dir.File("out");
  ASSERT_EQ(Zelvaro(dir, {"analyze", Pitch(), "--out", earlier, "--quiet"}).code, 0);
  // Started on a copy of the earlier run's outputs; the run has begun once it has removed them
  // (it does so before its analysis, the summary first).
  auto startAndAwaitClearing = [&] {
    // The copy does not overwrite, so what the previous round left has to go first.
    fs::remove_all(out);
    fs::copy(earlier, out);
    const Child child = Start({"analyze", Empty(), "--out", out}, dir.File("stderr.txt"));
    // Bounds the wait: if the earlier outputs never go, the child is returned anyway and the
    // checks fail instead of the test hanging.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto earlierLeft = [&] {
      // The node table counts as earlier only while it has rows, since the new run may already
      // have written its own empty one.
      return fs::exists(out + "/summary.json") || fs::exists(out + "/trajectory.png") ||
             (fs::exists(out + "/node_information.txt") && Rows(ReadFile(out + "/node_information.txt")) > 0);
    };
    // A short poll, so that the caller's delay starts close to the moment of clearing.
    while (earlierLeft() && std::chrono::steady_clock::now() < patience)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    return child;
  };
  // One run left to finish, to measure how long the work after the clearing takes; the kill times
  // below are fractions of that.
  const Child timed = startAndAwaitClearing();
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(timed).code, 3);
  const auto rest = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
  int killed = 0;
  // What is left after the clearing is a short time, which the load of other tests stretches
  // and shrinks: a run that ends before its signal arrives is tried again, up to a limit.
  for (int k = 0; killed < 12 && k < 96; ++k) {
    // This run killed once it has begun, from at once to (k mod 20) / 20 of the rest of a whole
    // run later.
    const Child child = startAndAwaitClearing();
    // With a rest of 400 ms, k = 7 waits 140 ms and so does k = 27; k = 0, 20 and so on signal at
    // once.
    std::this_thread::sleep_for(rest * (k % 20) / 20);
    // Even rounds send SIGTERM and odd ones SIGINT, so both ways of stopping a run are tried at
    // many moments.
    kill(child.pid, k % 2 ? SIGINT : SIGTERM);
    const Ended e = Wait(child);
    const std::string context = "killed after " + std::to_string(k) + "/20 of the run";
    // Only runs that the signal ended count towards the twelve. One that finished first must have
    // its normal exit code, 3.
    if (e.signal) {
      ++killed;
      // A summary only when this run had finished its outputs (ExpectConsistent looks).
      EXPECT_FALSE(fs::exists(out + "/trajectory.png")) << context << ": the earlier run's plot";
      // The table may be missing, or be the new run's with no rows; both are right.
      if (fs::exists(out + "/node_information.txt")) {
        EXPECT_EQ(Rows(ReadFile(out + "/node_information.txt")), 0) << context << ": the earlier run's nodes";
      }
    } else {
      EXPECT_EQ(e.code, 3) << context << e.err;
    }
    ExpectConsistent(out, context);
  }
  // Fails if the limit of 96 tries ran out first, for then too few runs were really interrupted.
  EXPECT_GE(killed, 12);
}

// The two runs use different videos, so a mixture of their outputs would contradict the summary in
// ExpectConsistent.
TEST_F(AnalyzeFolder, TwoAnalysesIntoOneFolderAtOnce) {
  TempDir dir;
  const std::string out = dir.File("out");
  int refused = 0;
  for (int trial = 0; trial < 40; ++trial) {
    // Every other time the folder is not there yet, and both runs make it.
    if (trial % 2 == 0) fs::remove_all(out);
    // Each run has its own stderr file, because both are alive at once and the refusal must be
    // traced to the right one.
    const Child a = Start({"analyze", Pitch(), "--out", out, "--quiet"}, dir.File("a.txt"));
    const Child b = Start({"analyze", Empty(), "--out", out, "--quiet"}, dir.File("b.txt"));
    const Ended ea = Wait(a), eb = Wait(b);
    const std::string context = "trial " + std::to_string(trial);
    // Each either did its work or was refused, naming the folder.
    for (const Ended* e : {&ea, &eb}) {
      if (e->code == 1) {
        // Being refused is not a failure: whether the two runs overlap in the folder depends on
        // timing.
        ++refused;
        EXPECT_NE(e->err.find("cannot use the output folder " + out + ": another analysis is writing into it"),
                  std::string::npos)
            << context << ": " << e->err;
      }
      // This message would mean that a run had entered the folder and then lost it to the other
      // halfway.
      EXPECT_EQ(e->err.find("cannot write"), std::string::npos) << context << ": " << e->err;
    }
    // The pitch ends with 0 and the empty clip with 3, so 1 can only be a refusal. Both may
    // succeed when one is done before the other needs the folder, but they may not both be
    // refused.
    EXPECT_TRUE(ea.code == 0 || ea.code == 1) << context << ": " << ea.err;
    EXPECT_TRUE(eb.code == 3 || eb.code == 1) << context << ": " << eb.err;
    EXPECT_FALSE(ea.code == 1 && eb.code == 1) << context << ": both refused";
    ExpectConsistent(out, context);
    // At least one run went through, and a finished run leaves its summary.
    EXPECT_TRUE(fs::exists(out + "/summary.json")) << context;
  }
  // Printed for the reader only: 40 trials of two runs each. No number of refusals is required.
  std::printf("%d of 80 runs refused\n", refused);
}

// The folder has no marker, yet this one foreign name does not make the run refuse it, as bin does
// above. Hidden is not used here, since it would report the .tmp name.
TEST_F(AnalyzeFolder, ALeftoverFolderNamedLikeTheOldPlotTemporary) {
  TempDir dir;
  const std::string out = dir.File("out");
  fs::create_directories(out + "/trajectory.png.tmp");
  const Ended e = Zelvaro(dir, {"analyze", Pitch(), "--out", out, "--quiet"});
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_TRUE(fs::exists(out + "/trajectory.png"));
  EXPECT_TRUE(fs::is_directory(out + "/trajectory.png.tmp")) << "not ours: left alone";
}

namespace {


// The size rounded up to whole 4096-byte pages, as a tmpfs uses space: 1 byte takes 4096, 4096
// bytes take 4096 and 4097 take 8192.
long long Pages(const std::string& file) { return (static_cast<long long>(fs::file_size(file)) + 4095) / 4096 * 4096; }

}  // namespace

TEST_F(AnalyzeFolder, DiskFullWhileThePlotIsWritten) {
  TempDir dir;
  // The space every file before the plot takes, and half the plot's.
  const std::string plain = dir.File("plain");
  // A first run on the ordinary disk supplies the real sizes, so the limit follows the outputs
  // when they change.
  ASSERT_EQ(Zelvaro(dir, {"analyze", Pitch(), "--out", plain, "--quiet"}).code, 0);
  long long before = 0;
  // The list has to match what is written ahead of the plot. With a file too few the disk fills
  // earlier, and the error names another file than the one expected below.
  for (const char* name : {"candidate_information.txt", "candidate_relationship.txt", "ball_trajectory.txt",
                           "node_information.txt", "fine_tune_node.txt", "spline_coordinate.txt",
                           "ground_coordinate.txt", "3d_coordinate.txt", "current_frame.bmp", "candidate_map.bmp",
                           "spline.bmp", "result_picture.bmp"})
    before += Pages(plain + "/" + name);
  // If the plot takes 40960 bytes, 20480 are left for it: enough to start writing, too little to
  // finish.
  SmallDisk disk(dir.File("disk"), before + Pages(plain + "/trajectory.png") / 2);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root)";
  const std::string out = dir.File("disk/out");
  const Ended e = Zelvaro(dir, {"analyze", Pitch(), "--out", out, "--quiet"});
  EXPECT_EQ(e.code, 1);
  EXPECT_NE(e.err.find("cannot write " + out + "/trajectory.png: No space left on device"), std::string::npos) << e.err;
  // Neither a summary, which would present the run as complete, nor a partial plot or temporary
  // may remain.
  EXPECT_FALSE(fs::exists(out + "/summary.json"));
  EXPECT_FALSE(fs::exists(out + "/trajectory.png"));
  EXPECT_TRUE(Hidden(out).empty()) << ::testing::PrintToString(Hidden(out));
}

TEST_F(AnalyzeFolder, RefusesAVideoItCannotReadTwiceOrThatAnOutputWouldReplace) {
  TempDir dir;
  const std::string out = dir.File("out");
  // Nobody writes to this FIFO, so a program that simply opened it for reading would block.
  ASSERT_EQ(mkfifo(dir.File("fifo.avi").c_str(), 0644), 0);
  fs::create_directories(dir.File("folder.avi"));
  // The video copied into places where an output would land on it.
  auto copyTo = [&](const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(Pitch(), path, fs::copy_options::overwrite_existing);
    return path;
  };
  const std::string bitmap = copyTo(dir.File("clips/current_frame.bmp"));
  const std::string summary = copyTo(dir.File("named/summary.json"));
  const std::string linked = copyTo(dir.File("linked.avi"));
  fs::create_directories(dir.File("hard"));
  // A second name for the same file: comparing paths would not reveal that writing the table
  // destroys the video.
  fs::create_hard_link(linked, dir.File("hard/node_information.txt"));
  fs::create_directories(dir.File("soft"));
  fs::create_symlink(linked, dir.File("soft/spline.bmp"));
  struct Case {
    const char* what;
    std::string video, out, message;
  } const cases[] = {
      {"a FIFO", dir.File("fifo.avi"), out, "it is a pipe (FIFO), and the analysis reads its video twice"},
      {"a character device", "/dev/zero", out, "it is a character device"},
      {"a folder", dir.File("folder.avi"), out, "it is a folder"},
      {"a missing file", dir.File("missing.avi"), out, "cannot open the video " + dir.File("missing.avi") +
                                                         ": No such file or directory"},
      {"a video named like a bitmap output", bitmap, dir.File("clips"),
       dir.File("clips") + "/current_frame.bmp is the video itself"},
      {"a video called summary.json", summary, dir.File("named"), "/summary.json is the video itself"},
      {"a hard link of the video as a table", linked, dir.File("hard"), "/node_information.txt is the video itself"},
      {"a symbolic link to the video as a bitmap", linked, dir.File("soft"), "/spline.bmp is the video itself"},
  };
  const std::string pitch = ReadFile(Pitch());
  for (const Case& c : cases) {
    // A shorter limit than the default, since a refusal comes before any analysis; code -2 is
    // reported as a hang.
    const Ended e = Zelvaro(dir, {"analyze", c.video, "--out", c.out, "--quiet"}, 20);
    EXPECT_EQ(e.code, 1) << c.what << (e.code == -2 ? ": hung" : "") << ": " << e.err;
    EXPECT_NE(e.err.find(c.message), std::string::npos) << c.what << ": " << e.err;
    // Only regular files are read back, because reading the FIFO here would block the test itself.
    // Each of them is a copy of the pitch, so one reference serves for all.
    if (c.video.find("/dev/") != 0 && fs::is_regular_file(c.video)) {
      EXPECT_EQ(ReadFile(c.video), pitch) << c.what << ": the video was changed";
    }
  }
  // The first four cases name this folder, and none of them may have made it.
  EXPECT_FALSE(fs::exists(out)) << "a refused video makes no folder";
  // The link must still be a link, not a bitmap written in its place.
  EXPECT_TRUE(fs::is_symlink(dir.File("soft/spline.bmp")));
}

TEST_F(AnalyzeFolder, TheSummaryIsUtf8JsonWhateverTheVideosName) {
  TempDir dir;
  const std::string name = "pitch \xff\xfe \"quoted\" back\\slash\tand tab.avi";
  fs::copy_file(Pitch(), dir.File(name));
  const std::string out = dir.File("out");
  ASSERT_EQ(Zelvaro(dir, {"analyze", dir.File(name), "--out", out, "--quiet"}).code, 0);
  const std::string text = ReadFile(out + "/summary.json");
  // Valid UTF-8 throughout.
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    ASSERT_GE(extra, 0) << "byte " << i;
    for (int k = 1; k <= extra; ++k) ASSERT_EQ((unsigned char)text[i + k] >> 6, 2) << "byte " << i + k;
    i += 1 + extra;
  }
  QJsonParseError error;
  const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  const QString video = json.object()["video"].toString();
  // The bytes that are no UTF-8 escaped, and so the backslash too: the name's bytes come back.
  EXPECT_TRUE(video.endsWith("pitch \\xff\\xfe \"quoted\" back\\\\slash\tand tab.avi")) << video.toStdString();
}
