// The program's start on displays it must refuse and on one it takes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct Start {
  int exitCode = -1;
  std::string output;
};

// Starts the program (through this test binary's start-up mode) on a private display.
Start StartOn(const std::string& screen, const std::string& arguments = "") {
  const char* source = ZELVARO_SOURCE_DIR;
  Start start;
  // This binary's path: /proc/self/exe in the command would name the shell.
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return start;
  const std::string run = "XVFB_SCREEN=" + screen + " " + source + "/scripts/with-xvfb.sh " + std::string(self, size_t(n)) +
                          " --start-up " + arguments + " 2>/dev/null";
  FILE* pipe = popen(run.c_str(), "r");
  if (!pipe) return start;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) start.output.append(buffer, got);
  const int status = pclose(pipe);
  start.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return start;
}

}  // namespace

TEST(StartUp, RefusesSmallOrShallowDisplaysWithExitCode1) {
  for (const char* screen : {"800x600x24", "1024x768x16", "1023x768x24"}) {
    SCOPED_TRACE(screen);
    const Start start = StartOn(screen);
    EXPECT_EQ(start.exitCode, 1);
    EXPECT_NE(start.output.find("box: This application requires a display reslution of 1024*768"), std::string::npos)
        << start.output;
    EXPECT_NE(start.output.find("This program will now exit."), std::string::npos);
  }
}

TEST(StartUp, TakesTheSmallestDisplayAndEndsWithExitCode0) {
  const Start start = StartOn("1024x768x24");
  EXPECT_EQ(start.exitCode, 0) << start.output;
  EXPECT_EQ(start.output.find("box:"), std::string::npos) << start.output;
  EXPECT_NE(start.output.find("started"), std::string::npos);
}

// A whole session: a clip opened at start, its automatic run into the 3D viewer, and the
// window closed while the viewer draws. Under the leak checker (the sanitizer build), nothing
// may be left behind, also of the graphics driver, which is unloaded as the display closes.
TEST(StartUp, ASessionThroughTheViewerEndsCleanly) {
  char clip[] = "/tmp/zelvaro-session-XXXXXX.avi";
  const int fd = mkstemps(clip, 4);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string sample = std::string(std::getenv("ZELVARO_BIN") ? std::getenv("ZELVARO_BIN") : "zelvaro") +
                             " sample " + clip + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(sample.c_str()), 0);
  const Start start = StartOn("1280x1024x24", std::string("--viewer gui ") + clip);
  std::remove(clip);
  std::remove((std::string(clip) + ".truth.json").c_str());
  EXPECT_NE(start.output.find("viewed"), std::string::npos) << start.output;
  EXPECT_EQ(start.exitCode, 0) << start.output;
}
