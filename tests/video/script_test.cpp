// The video's script verbs and buttons: `open`, `press Step`, `press Stop`, `press Play`.
#include <gtest/gtest.h>

#include <sstream>

#include "app/script.h"
#include "clips.h"

namespace {

// Holds what one script run leaves behind: its exit code and its two output streams, kept apart so
// a test can check that a failure wrote nothing to the normal output.
struct ScriptRun {
  int code;
  std::string out;
  std::string err;
};

// Runs the script on the caller's workspace, so its effects, such as the failure boxes or the Play
// caption, can still be checked afterwards.
ScriptRun RunLines(TestWorkspace& t, const std::string& script) {
  std::ostringstream out, err;
  const int code = RunScriptText(t.ws, script, out, err);
  return {code, out.str(), err.str()};
}

TEST(Script, OpenStepAndStopMoveThroughTheClip) {
  TempDir dir;
  const std::string path = MakeClip(dir, {"", "my clip.avi", Encoding("mjpeg", "yuvj420p"), 48, 32, 4});
  TestWorkspace t;
  // The path is quoted because the file name holds a space. On this 4-frame clip two steps go from
  // 1 to 3 and Stop returns to 1; of the last four steps three reach frame 4 and the fourth fails,
  // leaving the number at 4.
  const ScriptRun run = RunLines(t, "open \"" + path + "\"\n"
                               "print m_nFrameNumber\n"
                               "press Step\npress Step\n"
                               "print m_nFrameNumber\n"
                               "press Stop\n"
                               "print m_nFrameNumber\n"
                               "print m_strStatus\n"
                               "press Step\npress Step\npress Step\npress Step\n"
                               "print m_bStepFailed\n"
                               "print m_nFrameNumber\n");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "1\n3\n1\nPlaying Frame 4\n1\n4\n");
}

TEST(Script, OpenFailsTheLineWhenTheVideoDoesNotOpen) {
  TempDir dir;
  WriteFile(dir.File("broken.avi"), "no video");
  TestWorkspace t;
  const ScriptRun run = RunLines(t, "open " + dir.File("broken.avi") + "\nprint m_nFrameNumber\n");
  EXPECT_EQ(run.code, 1);
  // Empty output shows that the print after the failed open never ran.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("line 1: open failed: cannot open the video"), std::string::npos) << run.err;
  EXPECT_EQ(t.ui.boxes.size(), 3u);
}

TEST(Script, OpenNeedsExactlyOnePath) {
  TestWorkspace t;
  // A wrong number of arguments gives 2, whereas an open that was tried and failed gives 1.
  EXPECT_EQ(RunLines(t, "open\n").code, 2);
  EXPECT_EQ(RunLines(t, "open a.avi b.avi\n").code, 2);
}

// Without a video there is nothing to play: Play leaves the state (and its caption) alone.
TEST(Script, PlayWithoutAVideoDoesNothing) {
  TestWorkspace t;
  EXPECT_EQ(RunLines(t, "press Play\nprint m_bPlaying\npress Play\nprint m_bPlaying\n").out, "0\n0\n");
  EXPECT_EQ(t.ws.m_strPlayCaption, "&Play");
}

}  // namespace
