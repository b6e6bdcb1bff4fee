// File names the open takes as they are: no length limit, UTF-8, and characters that FFmpeg
// would otherwise read as a protocol or an option.
#include <gtest/gtest.h>

#include <filesystem>

#include "clips.h"
#include "video/video.h"
#include "video_helpers.h"

namespace {

TEST(Paths, AnyFileNameOpens) {
  const std::string deep = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
  const std::string names[] = {
      "W\xC3\xBCrfe/\xE6\x8A\x95\xE7\x90\x83 1.avi",  // "Würfe/投球 1.avi"
      deep + "/pitch.avi",                            // more than 300 characters in all
      "http:pitch.avi",                               // a colon: not a protocol
      "pipe:0.avi",
      "what?#.avi",
      "-i.avi",
  };
  for (const std::string& name : names) {
    TempDir dir;
    std::filesystem::create_directories((dir.path() / name).parent_path());
    const std::string path = MakeClip(dir, {"", name, Encoding("mjpeg", "yuvj420p"), 48, 32, 3});
    ASSERT_TRUE(std::filesystem::exists(path)) << name;
    TestWorkspace t;
    OpenFile(t, path);
    EXPECT_TRUE(t.ws.m_bVideoOpen) << name << ::testing::PrintToString(t.ui.BoxTexts());
    EXPECT_EQ(CountFramesByStepping(t), 3) << name;
  }
}

TEST(Paths, ARelativeNameOpensFromTheWorkingDirectory) {
  TempDir dir;
  MakeClip(dir, {"", "here.avi", Encoding("mjpeg", "yuvj420p"), 48, 32, 3});
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  TestWorkspace t;
  OpenFile(t, "here.avi");
  std::filesystem::current_path(before);
  EXPECT_TRUE(t.ws.m_bVideoOpen);
  // The rewind reopens the file by its absolute name, wherever the working directory is now.
  StepFrames(t.ws, 2, 500);
  Stop(t.ws);
  EXPECT_FALSE(t.ws.m_bStepFailed);
  EXPECT_EQ(ReadFrameCode(Capture(t)), 0);
}

}  // namespace
