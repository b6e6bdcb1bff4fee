/*
 * Checks the command that builds the result picture: a background taken from the frame after the
 * first node's, with a window pasted in from each node's own frame. The fixture's frames carry
 * their number in red, so one pixel tells which frame a part came from. The last test compares the
 * command with a step-by-step reference on random clips and nodes. Opening a video empties the
 * tables, so the nodes are always set after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/fixtures.h"
#include "support/memory_media.h"
#include "trace/literal_result_picture.h"
#include "trace/trace.h"
#include "workspace/media.h"
#include "video/video.h"
#include "runs/buttons.h"

namespace {

// Frames of 120 x 60 whose red byte is the frame number; window 14 rows by 21 columns.
struct ResultPicture : ::testing::Test {
  TestWorkspace t;
  Workspace& ws = t.ws;

  void Open(int frames) { OpenMemoryVideo(ws, NumberedFrames(frames, 120, 60)); }
  void Nodes(std::vector<float> frames) {
    // Nodes stand 25 pixels apart, at X = 15, 40, 65 and 90, so windows of 21 columns do not
    // overlap.
    ws.tables.vtrNodeInformation.clear();
    for (size_t i = 0; i < frames.size(); ++i)
      ws.tables.vtrNodeInformation.push_back({int(i), frames[i], 15.0f + 25.0f * float(i), 30});
  }
  // The red byte at the centre of node i's window (inside its inverted band), and far from all.
  int Window(size_t i) const { return ws.m_pResultPicture->Pixel(15 + 25 * int(i), 30)[0]; }
  int Background() const { return ws.m_pResultPicture->Pixel(5, 55)[0]; }
  // Ten columns left of the centre and six rows off it lies in the window's border, where the
  // colours are inverted: frame 10 shows as 245.
  int Band(size_t i) const { return ws.m_pResultPicture->Pixel(15 + 25 * int(i) - 10, 24)[0]; }
  // Valid only after Open, which puts a MemoryMediaSource in the workspace. The position is
  // 0-based, hence the 1 added.
  int OnScreen() const { return static_cast<MemoryMediaSource&>(*ws.m_pMedia).position() + 1; }
};

TEST_F(ResultPicture, OneNodePerFrame) {
  Open(20);
  Nodes({10, 11, 12});
  ASSERT_TRUE(CmdResultPicture(ws));
  EXPECT_EQ(Background(), 11);
  EXPECT_EQ(Window(0), 10);
  EXPECT_EQ(Window(1), 11);
  EXPECT_EQ(Window(2), 12);
  EXPECT_EQ(Band(0), 255 - 10);
  // The replay steps once more after the last node's frame, 12, so 13 is left on screen.
  EXPECT_EQ(OnScreen(), 13);
  EXPECT_EQ(ws.m_nFrameNumber, 13);
  EXPECT_EQ(ws.m_strPrimary, "Result Picture");
  EXPECT_TRUE(ws.m_bResultDrawn);
  EXPECT_TRUE(ws.m_bShowingResult);
}

TEST_F(ResultPicture, WhichNodesArePasted) {
  const struct {
    const char* name;
    std::vector<float> frames;
    int background;
    // A window that was never pasted shows the background. For {10, 12, 11, 13} the replay is past
    // frame 11 when that node's turn comes, so it and the node after it stay at 11. In a clip of
    // 18 frames, nodes at 19 and 21 show the background, 18.
    std::vector<int> windows;  // the frame each node's window came from, or the background
    int onScreen;
  } cases[] = {
      {"fractional frames are truncated", {10.9f, 11.2f, 12.99f}, 11, {10, 11, 12}, 13},
      {"two nodes of one frame", {10, 10, 12}, 11, {10, 10, 12}, 13},
      {"a node before its predecessor ends the pasting", {10, 12, 11, 13}, 11, {10, 12, 11, 11}, 14},
      {"an extrapolated first node before frame 1", {-1, 1, 2, 3}, 1, {1, 1, 2, 3}, 4},
      {"a first node at frame 0", {0, 1, 2}, 1, {1, 1, 2}, 3},
      {"a first node at frame 1", {1, 2, 3}, 2, {1, 2, 3}, 4},
      {"nodes past the end of the clip", {17, 18, 19, 21}, 18, {17, 18, 18, 18}, 18},
      {"a last node far past the end", {17, 1e9f}, 18, {17, 18}, 18},
      {"a first node past the end", {30, 31}, 18, {18, 18}, 18},
      {"frames that are no numbers", {NAN, 3, NAN}, 1, {1, 1, 1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening again puts frame 1 back on screen and gives each case fresh pictures.
    Open(18);
    Nodes(c.frames);
    ASSERT_TRUE(CmdResultPicture(ws));
    EXPECT_EQ(Background(), c.background);
    for (size_t i = 0; i < c.windows.size(); ++i) EXPECT_EQ(Window(i), c.windows[i]) << i;
    EXPECT_EQ(OnScreen(), c.onScreen);
  }
}

TEST_F(ResultPicture, WindowsAtTheEdgeStayInsideTheImage) {
  Open(5);
  // The first two windows hang over opposite corners and are clipped; the third lies wholly
  // outside and leaves no trace.
  ws.tables.vtrNodeInformation = {{0, 2, 0, 0}, {1, 4, 119.5f, 59.9f}, {2, 4, -500, 30}};
  ASSERT_TRUE(CmdResultPicture(ws));
  EXPECT_EQ(ws.m_pResultPicture->Pixel(3, 3)[0], 2);
  EXPECT_EQ(ws.m_pResultPicture->Pixel(115, 55)[0], 4);
  EXPECT_EQ(ws.m_pResultPicture->Pixel(60, 30)[0], 3);  // the background
}

TEST_F(ResultPicture, WithoutNodesNothingHappens) {
  Open(5);
  ws.m_strPrimary = "Spline";
  StepFrames(ws, 2, 20);
  EXPECT_FALSE(CmdResultPicture(ws));
  EXPECT_EQ(ws.m_strPrimary, "Spline");
  EXPECT_FALSE(ws.m_bResultDrawn);
  // Still where the two steps from frame 1 left it: the command returns before it moves the video.
  EXPECT_EQ(OnScreen(), 3);
  EXPECT_EQ(ws.m_pResultPicture->Pixel(0, 0)[0], 0);
}

TEST_F(ResultPicture, WithoutAVideoOnlyThePrimarySlotAndTheFlagChange) {
  Nodes({10, 11, 12});
  // The command reports success although there is no video to draw from.
  EXPECT_TRUE(CmdResultPicture(ws));
  EXPECT_EQ(ws.m_strPrimary, "Result Picture");
  EXPECT_TRUE(ws.m_bResultDrawn);
  EXPECT_FALSE(ws.m_bShowingResult);
  EXPECT_EQ(ws.m_nFrameNumber, 0);
}

TEST_F(ResultPicture, TheButtonRunsIt) {
  Open(20);
  Nodes({4, 5});
  FindButton("Result Picture")->command(ws);
  EXPECT_EQ(Window(1), 5);
  EXPECT_EQ(OnScreen(), 6);
}

}  // namespace


// Frames whose pixels differ from place to place and frame to frame, so that a window pasted
// from the wrong frame or place shows.
static std::vector<ImageBuffer> PatternedFrames(int count, int w, int h) {
  // Red gives the frame, green the column and blue the row. For 14 frames of 40 x 30 the largest
  // values are 98, 131 and 159, so no byte wraps round.
  std::vector<ImageBuffer> frames;
  for (int i = 1; i <= count; ++i) {
    ImageBuffer frame(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = frame.Pixel(x, y);
        p[0] = uint8_t(i * 7), p[1] = uint8_t(x * 3 + i), p[2] = uint8_t(y * 5 + i);
      }
    frames.push_back(std::move(frame));
  }
  return frames;
}

TEST(ResultPictureReplay, OnePassGivesWhatRewindingToEachFrameGives) {
  // A fixed seed makes each run try the same 1000 clips.
  std::mt19937 random(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int trial = 0; trial < 1000; ++trial) {
    const int frames = pick(1, 14);
    std::vector<CandidateRecord> nodes;
    // Nodes may start before frame 1 or past the clip's end, and their positions reach beyond the
    // 40 x 30 image, so edges and failed steps are covered as well.
    int frame = pick(-3, 16);
    for (int n = pick(1, 6); n > 0; --n) {
      nodes.push_back({n, float(frame) + 0.25f * float(pick(0, 3)), float(pick(-5, 45)), float(pick(-5, 35))});
      frame += pick(-1, 3);  // now and then the same frame, or one lower
    }
    Workspace fast, plain;
    for (Workspace* ws : {&fast, &plain}) {
      OpenMemoryVideo(*ws, PatternedFrames(frames, 40, 30));
      // Set after the open, which would have emptied the table.
      ws->tables.vtrNodeInformation = nodes;
    }
    CmdResultPicture(fast);
    literal::ResultPicture(plain);
    std::string what = "trial " + std::to_string(trial) + ", " + std::to_string(frames) + " frames, nodes at";
    for (auto& n : nodes) what += " " + std::to_string(n.Frame);
    // Comparing first and asserting on the result keeps a failure from printing both pictures byte
    // by byte.
    ASSERT_EQ(fast.m_pResultPicture->bytes == plain.m_pResultPicture->bytes, true) << what;
    ASSERT_EQ(fast.m_nFrameNumber, plain.m_nFrameNumber) << "trial " << trial;
    ASSERT_EQ(fast.m_bStepFailed, plain.m_bStepFailed) << "trial " << trial;
    // Pictures alone are not enough: the video must also be left at the same frame, whichever way
    // it was read.
    ASSERT_EQ(static_cast<MemoryMediaSource*>(fast.m_pMedia.get())->position(),
              static_cast<MemoryMediaSource*>(plain.m_pMedia.get())->position())
        << "trial " << trial;
  }
}
