// `zelvaro run`: the script reader and its exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/script.h"
#include "support/fixtures.h"

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs the script on t's workspace and keeps both streams. The workspace outlives the call, so a
// second script in the same test sees what the first one set.
Outcome RunLines(TestWorkspace& t, const std::string& script) {
  std::ostringstream out, err;
  const int code = RunScriptText(t.ws, script, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace

TEST(Script, SetPrintQuotesAndComments) {
  TestWorkspace t;
  const Outcome o = RunLines(t,
                        "# a comment line\n"
                        "set m_nIntensityThreshold 140   # trailing comment\n"
                        "\n"
                        "set m_strPrimary \"Result Picture\"\r\n"
                        "print m_nIntensityThreshold\n"
                        "print m_strPrimary\n"
                        "print m_fPitcherMark.fBottom\n"
                        "set m_strSecondary \"say \\\"hi\\\" # not a comment\"\n"
                        "print m_strSecondary");
  EXPECT_EQ(o.code, 0) << o.err;
  // Floats print with nine significant digits, enough to tell neighbours apart: this mark is not
  // the float nearest to 0.1. The carriage return after the quoted name is dropped, and a # inside
  // quotes is text.
  EXPECT_EQ(o.out, "140\nResult Picture\n0.100000024\nsay \"hi\" # not a comment\n");
}

TEST(Script, TheFrameRateStrideAndRefinementAreSetAndPrinted) {
  TestWorkspace t;
  const Outcome o = RunLines(t,
                             "print m_fFrameRate\n"
                             "print m_nFrameStride\n"
                             "print m_strFrameRateOrigin\n"
                             "set m_fFrameRate 240\n"
                             "print m_nFrameStride\n"
                             "print m_strFrameRateOrigin\n"
                             "set m_bRefinePositions 1\n"
                             "print m_bRefinePositions\n");
  EXPECT_EQ(o.code, 0) << o.err;
  // Setting the rate moves the stride as well: 240 is about eight times 29.97, so 1 becomes 8, and
  // the origin changes from default to overridden.
  EXPECT_EQ(o.out, "29.97\n1\ndefault\n8\noverridden\n1\n");
}

TEST(Script, SyntaxErrorsNameTheLineAndRunNothing) {
  struct Case {
    const char* script;
    const char* message;
  } const cases[] = {
      {"set m_nScale 50\nfrobnicate\n", "line 3: unknown verb frobnicate"},
      {"set m_nNoSuchThing 1\n", "line 2: unknown name m_nNoSuchThing"},
      {"print\n", "line 2: print takes 1 argument"},
      {"\n\nset m_nScale\n", "line 4: set takes 2 arguments"},
      {"set m_nScale fifty\n", "line 2: not an integer for m_nScale: fifty"},
      {"press Frobnicate\n", "line 2: unknown button Frobnicate"},
      {"export \"No Table\" x.txt\n", "line 2: unknown table No Table"},
      {"bitmap candidate x.bmp\n", "line 2: unknown image slot candidate"},
      {"print \"m_nScale\n", "line 2: unterminated quote"},
      {"set m_nFrameNumber 4\n", "line 2: m_nFrameNumber cannot be set"},
      {"set m_nFrameStride 0\n", "line 2: m_nFrameStride must be 1 to 10000"},
      {"set m_fFrameRate 0.5\n", "line 2: m_fFrameRate must be 1 to 100000"},
      {"set m_strFrameRateOrigin declared\n", "line 2: m_strFrameRateOrigin cannot be set"},
      // The values together, as analyze's --set checks them, once a run of sets ends.
      {"set m_fSearchRegion.fTop 0.1\nset m_fSearchRegion.fBottom 0.9\npress Automatic\n",
       "line 3: m_fSearchRegion needs fBottom <= fTop and fLeft <= fRight"},
      {"set m_fPitcherMark.fLeft 0.9\nset m_fPitcherMark.fRight 0.1\n",
       "line 3: m_fPitcherMark needs fBottom <= fTop and fLeft <= fRight"},
      {"set m_nScale 50\nset m_fCatcherMark.fBottom 0.9\nprint m_nScale\nset m_nScale 60\n",
       "line 3: m_fCatcherMark needs fBottom <= fTop"},
  };
  for (const Case& c : cases) {
    TestWorkspace t;
    // A valid command ahead of each bad script. If lines ran as they were read, it would change
    // m_nSEWidth from its default of 4.
    const Outcome o = RunLines(t, std::string("set m_nSEWidth 9\n") + c.script);
    // Code 2 is for a script that cannot be accepted; a command that fails while running gives 1.
    EXPECT_EQ(o.code, 2) << c.script;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(t.ws.m_nSEWidth, 4) << "nothing runs before the whole script was read";
  }
}

// Checking after each set would refuse the first line, but the pair is judged at the end of the
// run of sets, where 0.95 <= 0.99 holds.
TEST(Script, ARegionSetThroughAnUpsideDownStateIsAccepted) {
  TestWorkspace t;
  // From the defaults, fBottom rises above the old fTop before fTop follows.
  const Outcome o = RunLines(t, "set m_fSearchRegion.fBottom 0.95\nset m_fSearchRegion.fTop 0.99\n"
                                "print m_fSearchRegion.fTop\n");
  EXPECT_EQ(o.code, 0) << o.err;
}

TEST(Script, AFailingCommandStopsTheScriptWithExitOne) {
  TestWorkspace t;
  TempDir dir;
  // The two files differ only in their title line, so the import that fails below can only have
  // been refused for its title.
  WriteFile(dir.File("nodes.txt"), "Node Information:\n\n\n0 1 2 3\n");
  WriteFile(dir.File("other.txt"), "Fine Tune Node:\n\n\n0 1 2 3\n");
  const Outcome ok = RunLines(t, "import \"Node Information\" \"" + dir.File("nodes.txt") + "\"\n" +
                                "export \"Node Information\" \"" + dir.File("copy.txt") + "\"\n" +
                                "press \"Tracing Display\"\n");
  EXPECT_EQ(ok.code, 0) << ok.err;
  // The hand-written file has spaces and plain line ends; the export brings it into the program's
  // own form, with tabs, two decimals and \r\r\n.
  EXPECT_EQ(ReadFile(dir.File("copy.txt")), "Node Information:\r\r\n[ID]\t[Frame]\t[X]\t[Y]\r\r\n\r\r\n0\t1.00\t2.00\t3.00\r\r\n");
  // Only the heading appears, because the import filled the node table and left the candidates
  // empty.
  EXPECT_EQ(ok.out, "Candidate Information:\r\n[ID]\t[Frame]\t[X]\t[Y]\r\n\r\n");

  // The second line is valid and would run if the script went on after the failed import; m_nScale
  // staying at 80 shows that it stopped.
  const Outcome failed = RunLines(t, "import \"Node Information\" \"" + dir.File("other.txt") + "\"\n" +
                                    "set m_nScale 12\n");
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.err.find("line 1: import failed: The file is not for Node Information!"), std::string::npos)
      << failed.err;
  EXPECT_EQ(t.ws.m_nScale, 80);

  // The slot's name is accepted, unlike the unknown one among the syntax errors, so this fails
  // only when it runs and gives 1 instead of 2.
  const Outcome noSlot = RunLines(t, "bitmap \"Candidate Map\" \"" + dir.File("map.bmp") + "\"\n");
  EXPECT_EQ(noSlot.code, 1);
  // The folders no/dir do not exist, and export is expected to fail rather than make them.
  const Outcome unwritable = RunLines(t, "export \"Node Information\" \"" + dir.File("no/dir/x.txt") + "\"\n");
  EXPECT_EQ(unwritable.code, 1);
}

TEST(Script, TheCommandLineReadsStandardInput) {
  const char* bin = std::getenv("ZELVARO_BIN");
  if (!bin) GTEST_SKIP() << "ZELVARO_BIN is not set";
  // The doubled backslashes leave \n for the shell's printf to turn into line ends; the dash tells
  // run to read standard input.
  const std::string command = std::string("printf 'set m_nScale 55\\nprint m_nScale\\n' | ") + bin + " run -";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[64] = {};
  const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  // A pipeline's status is that of its last command, so this is the program's exit code and not
  // printf's.
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(std::string(buffer, n), "55\n");
  EXPECT_NE(std::system((std::string(bin) + " run /no/such/script 2>/dev/null").c_str()), 0);
  // system returns a wait status, from which the exit code has to be extracted; an unknown command
  // gives 2, like a script that cannot be read through.
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(bin) + " frobnicate 2>/dev/null").c_str())), 2);
}
