// The command line's conventions, tried as a new user would: --version, every subcommand's
// --help, one plain line for a video that does not open, and progress that suits a log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/fixtures.h"
#include "support/processes.h"
#include "trace/sample_truth.h"
#include "workspace/parameters.h"

namespace fs = std::filesystem;

// A skip in SetUp keeps the test body from running, so the tests below may use ZELVARO_BIN without
// checking it again.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
  }
};

TEST_F(Cli, VersionAndEverySubcommandsHelp) {
  const Ran version = Zelvaro("--version");
  EXPECT_EQ(version.code, 0);
  // The whole output is compared, so this text has to change together with the program's version.
  EXPECT_EQ(version.out, "zelvaro 2.61.1\n");
  for (const char* sub : {"gui", "run", "sample", "analyze", "batch"})
    for (const char* flag : {"--help", "-h"}) {
      const Ran help = Zelvaro(std::string(sub) + " " + flag);
      EXPECT_EQ(help.code, 0) << sub << " " << flag << ": " << help.err;
      // rfind with position 0 can match only at the very start, so nothing may be printed before
      // the usage line.
      EXPECT_EQ(help.out.rfind("usage: zelvaro ", 0), 0u) << sub << ": " << help.out;
      EXPECT_EQ(help.err, "") << sub;
    }
  // Also after other arguments, and without running anything.
  EXPECT_EQ(Zelvaro("analyze no-such.avi --help").code, 0);
  const Ran overall = Zelvaro("--help");
  EXPECT_EQ(overall.code, 0);
  EXPECT_NE(overall.out.find("zelvaro batch CLIP..."), std::string::npos);
}

// analyze's and batch's help list every name `set` accepts, with its default and range, from
// the one registry.
TEST_F(Cli, TheHelpListsEverySetNameWithDefaultRangeAndMeaning) {
  // Both subcommands are checked against the same Parameters() list, so a parameter added there is
  // expected in both help texts without a change here.
  for (const char* sub : {"analyze", "batch"}) {
    const std::string help = Zelvaro(std::string(sub) + " --help").out;
    for (const ParameterInfo& p : Parameters()) {
      // The line break and two spaces before the name, and the space after it, make this match a
      // whole name in the first column. A name that merely begins another, or is mentioned in a
      // description, does not count.
      const size_t at = help.find("\n  " + std::string(p.name) + " ");
      if (!p.settable) {
        EXPECT_EQ(at, std::string::npos) << p.name << " cannot be set";
        continue;
      }
      ASSERT_NE(at, std::string::npos) << sub << " lacks " << p.name;
      // The match begins at the line break, so both the cut and the search for the line's end
      // start one character later. The length leaves out the closing line break.
      const std::string line = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
      EXPECT_NE(line.find(RangeText(p)), std::string::npos) << line;
      EXPECT_NE(line.find(std::string(p.meaning)), std::string::npos) << line;
    }
    // The default is the second column.
    const size_t at = help.find("\n  m_nSearchWindowSize ");
    ASSERT_NE(at, std::string::npos);
    // Reading by words skips the leading line break and the padding between columns, so the check
    // does not depend on how wide the columns are.
    std::istringstream words(help.substr(at, help.find('\n', at + 1) - at));
    std::string name, value;
    words >> name >> value;
    EXPECT_EQ(value, "14");
  }
}

TEST_F(Cli, AVideoThatDoesNotOpenIsOnePlainLine) {
  TempDir dir;
  const std::string missing = dir.File("missing.avi");
  const Ran plain = Zelvaro("analyze " + missing + " --out " + dir.File("out"));
  EXPECT_EQ(plain.code, 1);
  // Equality and not a search: any progress line or second message on standard error would fail
  // here.
  EXPECT_EQ(plain.err, "zelvaro: cannot open the video " + missing + ": No such file or directory\n");
  WriteFile(dir.File("notes.avi"), "not a video");
  // --quiet silences progress but not the error. The reason after the colon is FFmpeg's own
  // wording for data it cannot recognise.
  EXPECT_EQ(Zelvaro("analyze " + dir.File("notes.avi") + " --quiet").err,
            "zelvaro: cannot open the video " + dir.File("notes.avi") + ": Invalid data found when processing input\n");
  // --verbose: the window's boxes too, then the same line.
  const Ran verbose = Zelvaro("analyze " + dir.File("notes.avi") + " --verbose");
  EXPECT_EQ(verbose.code, 1);
  EXPECT_NE(verbose.err.find("Failed Command!"), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.err.find("Command:\tavformat_open_input("), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.err.find("zelvaro: cannot open the video " + dir.File("notes.avi") +
                             ": Invalid data found when processing input\n"),
            std::string::npos);
}

// In a log, one line per pass; on a terminal (here a pseudo-terminal from script(1)) a bar
// redrawn in place.
TEST_F(Cli, ProgressIsALinePerPassInALogAndABarOnATerminal) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("s.avi"), SampleOptions{}, &error)) << error;
  // Standard error is captured here and is no terminal, so this run takes the log form. The line
  // breaks searched for before the later messages show that each starts a line of its own.
  const Ran log = Zelvaro("analyze " + dir.File("s.avi"));
  EXPECT_EQ(log.code, 0);
  EXPECT_EQ(log.err.find('\r'), std::string::npos) << log.err;
  EXPECT_NE(log.err.find("analysis pass: frames 1 to 60, "), std::string::npos) << log.err;
  EXPECT_NE(log.err.find("\nfine-tune pass: frames 18 to 60, "), std::string::npos) << log.err;
  EXPECT_NE(log.err.find("\nanalysed 60 frames in two passes, "), std::string::npos) << log.err;
  EXPECT_EQ(Zelvaro("analyze " + dir.File("s.avi") + " --quiet").err, "");

  // The log checks above have already run by now. Without script(1) only the terminal half is left
  // out, though the test is then reported as skipped.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  const std::string typescript = dir.File("typescript");
  // With -e, script returns the exit code of the command it runs, so the ASSERT below sees a
  // failed analysis. The typescript file records what the terminal would have shown, carriage
  // returns included.
  const std::string command = "script -qec '" + std::string(std::getenv("ZELVARO_BIN")) + " analyze " +
                              dir.File("s.avi") + "' " + typescript + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string screen = ReadFile(typescript);
  EXPECT_NE(screen.find("\ranalysis   frame "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" of 60   ["), std::string::npos) << screen;
  // The two forms exclude each other: a terminal gets the bar and not the per-pass lines of the
  // log.
  EXPECT_EQ(screen.find("analysis pass: frames"), std::string::npos) << screen;
}

// The phase runs from 0 up to but not including 1, so 0.25 passes while 1 and -0.1 do not. The
// seed must fit 32 unsigned bits: 4294967296 is the first number too large. The whole word must be
// a number, so "0,5" and "12x" are refused and not cut short.
TEST_F(Cli, TheSamplesReleasePhaseAndSeedAreCheckedWithAPlainMessage) {
  TempDir dir;
  struct Case {
    const char* options;
    int code;
    const char* message;  // on stderr
  } const cases[] = {
      {"--release-phase 0.25 --seed 7 --hand-covers-ball", 0, ""},
      {"--release-phase 1", 2, "--release-phase takes where between two frames the release falls"},
      {"--release-phase -0.1", 2, "--release-phase takes"},
      {"--release-phase 0,5", 2, "--release-phase takes"},
      {"--release-phase", 2, "--release-phase takes"},
      {"--seed -3", 2, "--seed takes a whole number"},
      {"--seed 4294967296", 2, "--seed takes a whole number"},
      {"--seed 12x", 2, "--seed takes a whole number"},
  };
  for (const Case& c : cases) {
    const Ran ran = Zelvaro("sample " + dir.File("s.avi") + " " + c.options);
    EXPECT_EQ(ran.code, c.code) << c.options << ": " << ran.err;
    // The empty message of the good case is found in any text, so for that case only the exit code
    // is tested.
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << c.options << ": " << ran.err;
  }
  // Every case names the same clip, and only the first is accepted. Finding its values here also
  // shows that the refused runs after it did not rewrite the file.
  const std::string truth = ReadFile(dir.File("s.avi.truth.json"));
  for (const char* key : {"\"release_phase\": 0.250", "\"seed\": 7", "\"hand_covers_ball\": true", "\"plate_seconds\""})
    EXPECT_NE(truth.find(key), std::string::npos) << key;
}

// "--" ends the options, as in every Unix tool: a file whose name starts with '-' can be given.
TEST_F(Cli, TwoDashesEndTheOptions) {
  TempDir dir;
  WriteFile(dir.File("-script.txt"), "print m_nScale\n");
  // Changing into the folder lets the names be given bare, so that they really begin with a dash.
  // A full path would begin with a slash and test nothing. ZELVARO_BIN must therefore not be a
  // path relative to the directory the tests start in.
  const std::string in = "cd '" + dir.path().string() + "' && " + std::getenv("ZELVARO_BIN") + " ";
  auto run = [&](const std::string& arguments) {
    const int status = std::system((in + arguments + " >out.txt 2>err.txt").c_str());
    return Ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir.File("out.txt")), ReadFile(dir.File("err.txt"))};
  };
  // The order matters: the first case writes the clip that the analyze and batch cases then read.
  // After "--" even --help is a file name, and a trailing --quiet counts as a second video, which
  // is a usage error.
  const struct {
    const char* arguments;
    int code;
    const char* output;  // on stdout, or on stderr when the code is not 0
  } cases[] = {
      {"sample -- -leading-dash.avi", 0, "wrote -leading-dash.avi"},
      {"analyze --quiet -- -leading-dash.avi", 0, ""},
      {"batch --out b --quiet -- -leading-dash.avi", 0, ""},
      {"run -- -script.txt", 0, "80\n"},
      {"analyze -- --help", 1, "cannot open the video --help"},
      {"analyze -- -leading-dash.avi --quiet", 2, "only one video, not also --quiet"},
      {"analyze -leading-dash.avi", 2, "unknown option -leading-dash.avi"},
  };
  for (const auto& c : cases) {
    const Ran r = run(c.arguments);
    EXPECT_EQ(r.code, c.code) << c.arguments << ": " << r.err;
    // Success is looked for on standard output and failure on standard error. An empty expected
    // text leaves only the exit code to be tested.
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.output), std::string::npos) << c.arguments << ": " << r.err;
  }
  // Without --out, the folder is named after the clip and lands in the current directory, its
  // leading dash kept.
  EXPECT_TRUE(fs::exists(dir.File("-leading-dash.zelvaro/summary.json")));
  // The line break before the name shows that the row begins with the path just as it was typed,
  // with no "./" put in front.
  EXPECT_NE(ReadFile(dir.File("b/pitches.csv")).find("\n-leading-dash.avi,reconstructed,"), std::string::npos);
}
