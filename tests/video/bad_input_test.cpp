// Files that cannot be opened: each shows its failure boxes and leaves the workspace as it was,
// apart from what every open does (the old video closed, the tables emptied).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "clips.h"
#include "video/video.h"
#include "video_helpers.h"
#include "workspace/commands.h"

namespace {

std::string Plain(std::string text) {
  std::erase(text, '\r');
  return text;
}

void Truncate(const std::string& from, const std::string& to, size_t bytes) {
  std::string content = ReadFile(from);
  ASSERT_GT(content.size(), bytes);
  content.resize(bytes);
  WriteFile(to, content);
}

struct BadInput {
  const char* name;
  std::string (*make)(const TempDir& dir);  // writes the file, returns its path
  const char* firstBox;                     // a part of the first box's text
};

const BadInput kBadInputs[] = {
    {"ZeroBytes",
     [](const TempDir& d) {
       WriteFile(d.File("empty.avi"), "");
       return d.File("empty.avi");
     },
     "Detail:\t\tInvalid data found when processing input\nCommand:\tavformat_open_input("},
    {"TextNamedAvi",
     [](const TempDir& d) {
       WriteFile(d.File("notes.avi"), "This is a shopping list, not a video.\n");
       return d.File("notes.avi");
     },
     "Invalid data found when processing input\nCommand:\tavformat_open_input("},
    {"TruncatedMov",
     [](const TempDir& d) {
       const std::string full = MakeClip(d, {"", "full.mov", Encoding("mpeg4", "yuv420p"), 64, 48, 10});
       Truncate(full, d.File("cut.mov"), size_t(std::filesystem::file_size(full) * 6 / 10));
       return d.File("cut.mov");
     },
     "Invalid data found when processing input\nCommand:\tavformat_open_input("},
    {"AviCutInItsHeader",
     [](const TempDir& d) {
       Truncate(MakeClip(d, {"", "full.avi", Encoding("mjpeg", "yuvj420p"), 64, 48, 10}), d.File("cut.avi"), 200);
       return d.File("cut.avi");
     },
     "Invalid data found when processing input\nCommand:\tavformat_open_input("},
    {"StreamWithoutFrames",
     [](const TempDir& d) { return MakeClip(d, {"", "none.avi", Encoding("mjpeg", "yuvj420p"), 64, 48, 0}); },
     "HResult:\t\t0xA0FF1006\nDetail:\t\tEnd of file\nCommand:\tavcodec_receive_frame(pCodec, pFrame)"},
    {"OneByOnePixel",
     [](const TempDir& d) { return MakeClip(d, {"", "dot.avi", Encoding("rawvideo", "bgr24"), 1, 1, 3}); },
     "The frames of this video are 1 x 1 pixels."},
    {"FourThousandByThreeThousand",
     [](const TempDir& d) { return MakeClip(d, {"", "huge.avi", Encoding("mjpeg", "yuvj420p"), 4000, 3000, 1}); },
     "The frames of this video are 4000 x 3000 pixels."},
    {"Missing", [](const TempDir& d) { return d.File("nowhere.avi"); },
     "HResult:\t\t0xA0FF0002\nDetail:\t\tNo such file or directory\n"},
    {"Folder", [](const TempDir& d) { return d.path().string(); }, "Detail:\t\tIs a directory\n"},
    // Opening a pipe would wait for a writer for ever, and neither gives its bytes twice.
    {"Fifo",
     [](const TempDir& d) {
       mkfifo(d.File("pipe.avi").c_str(), 0644);
       return d.File("pipe.avi");
     },
     "pipe.avi is a pipe (FIFO), not a video file."},
    {"CharacterDevice", [](const TempDir&) { return std::string("/dev/zero"); }, "/dev/zero is a character device"},
};

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, ShowTheFailureBoxesAndKeepTheWorkspaceUsable) {
  TempDir dir;
  const std::string good = MakeClip(dir, {"", "good.avi", Encoding("ffv1", "bgr0"), 48, 32, 5});
  const std::string bad = GetParam().make(dir);
  TestWorkspace t;
  OpenFile(t, good);
  ASSERT_TRUE(t.ws.m_bVideoOpen);
  StepFrames(t.ws, 2, 500);
  CaptureFrame(t.ws, *t.ws.m_pCurrentFrame);
  const std::vector<uint8_t> shown = t.ws.m_pCurrentFrame->bytes;
  t.ws.tables.vtrNodeInformation.push_back({});

  OpenFile(t, bad);
  // The clip that was open stays open with its name and its tables: the failure lets go of nothing.
  EXPECT_TRUE(t.ws.m_bVideoOpen);
  EXPECT_NE(t.ws.m_pMedia, nullptr);
  EXPECT_EQ(t.ws.m_szVideoFile, good);
  EXPECT_EQ(t.ws.tables.vtrNodeInformation.size(), 1u);
  ASSERT_NE(t.ws.m_pCurrentFrame, nullptr);
  EXPECT_EQ(t.ws.m_pCurrentFrame->m_nWidth, 48);  // the slots keep their size and contents
  EXPECT_EQ(t.ws.m_pCurrentFrame->bytes, shown);
  ASSERT_EQ(t.ui.boxes.size(), 3u);
  EXPECT_NE(Plain(t.ui.boxes[0].text).find(GetParam().firstBox), std::string::npos) << t.ui.boxes[0].text;
  EXPECT_TRUE(t.ui.boxes[2].text.ends_with("\r\nCommand:\tVideoControl_ConfigureFileFFmpeg(wFile)"));
  EXPECT_LT(t.ws.m_hr, 0);

  // Nothing of the failure sticks: the open clip still steps, and the next open works.
  EXPECT_EQ(StepFrames(t.ws, 1, 20), S_OK);
  OpenFile(t, good);
  EXPECT_TRUE(t.ws.m_bVideoOpen);
  EXPECT_EQ(CountFramesByStepping(t), 5);
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputs, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(BadInput, ATruncatedAviOpensWithTheFramesItStillHas) {
  TempDir dir;
  const std::string full = MakeClip(dir, {"", "full.avi", Encoding("mjpeg", "yuvj420p"), 64, 48, 40});
  Truncate(full, dir.File("cut.avi"), size_t(std::filesystem::file_size(full) / 2));
  TestWorkspace t;
  OpenFile(t, dir.File("cut.avi"));
  ASSERT_TRUE(t.ws.m_bVideoOpen);
  const int frames = CountFramesByStepping(t);
  EXPECT_GT(frames, 5);
  EXPECT_LT(frames, 40);
  EXPECT_EQ(ReadFrameCode(Capture(t)), frames - 1);
  Stop(t.ws);
  EXPECT_EQ(ReadFrameCode(Capture(t)), 0);
}

// A clip whose jumps land rewinds by a jump in the file it holds open, so it plays on after the
// file is deleted; one that must be reopened (an MPEG elementary stream, whose seeks miss) ends
// there instead.
TEST(BadInput, AFileThatVanishedPlaysOnOnlyWhileItNeedsNoReopening) {
  struct Case {
    ClipCase clip;
    bool playsOn;
  } cases[] = {{{"", "gone.avi", Encoding("mjpeg", "yuvj420p"), 48, 32, 6}, true},
               {{"", "gone.m1v", Encoding("mpeg1video", "yuv420p", "", 2), 48, 32, 6}, false}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = MakeClip(dir, c.clip);
    TestWorkspace t;
    OpenFile(t, path);
    StepFrames(t.ws, 5, 500);  // the whole clip: its key frames are known
    Stop(t.ws);                // the elementary stream's jump misses: it reopens from now on
    StepFrames(t.ws, 3, 500);
    std::filesystem::remove(path);
    Stop(t.ws);
    EXPECT_EQ(t.ws.m_bStepFailed, !c.playsOn) << c.clip.file;
    EXPECT_EQ(t.ws.m_nFrameNumber, 1);
    StepFrames(t.ws, 1, 20);
    EXPECT_EQ(t.ws.m_bStepFailed, !c.playsOn) << c.clip.file;
    if (c.playsOn) {
      EXPECT_EQ(ReadFrameCode(Capture(t)), 1);
    }
  }
}

}  // namespace
