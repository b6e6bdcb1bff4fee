// The stabilised comparison brings onto the current frame only the part of the previous one that
// Compare reads: the candidate windows. It must judge every window as if the whole frame had
// been brought.
#include <gtest/gtest.h>

#include <algorithm>

#include "detect/detect.h"
#include "detect/stabilize.h"
#include "video/sample.h"
#include "workspace/commands.h"

namespace {

// Frame `frame` of the sample pitch, the picture moved by the camera by (dx, dy), the edge
// repeated.
ImageBuffer MovedFrame(int frame, int dx, int dy, int W = 320, int H = 240) {
  SampleOptions sample;
  sample.width = W;
  sample.height = H;
  sample.edges = true;
  ImageBuffer still(W, H), moved(W, H);
  RenderSampleFrame(sample, frame, still);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t* from = still.Pixel(std::clamp(x - dx, 0, W - 1), std::clamp(y - dy, 0, H - 1));
      std::copy(from, from + 3, moved.Pixel(x, y));
    }
  return moved;
}

bool SameRows(const std::vector<CandidateRecord>& a, const std::vector<CandidateRecord>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CandidateRecord& p, const CandidateRecord& q) {
    return p.ID == q.ID && p.Frame == q.Frame && p.X == q.X && p.Y == q.Y;
  });
}

}  // namespace

TEST(ComparedPrevious, TheCandidateWindowsAreaHoldsEveryWindowCompareReads) {
  const int W = 60, H = 40, N = 5, Ww = 7;
  const PositionRect whole{1, 0, 0, 1}, left{1, 0, 0, 0.5f};
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> marks;  // pixels with byte 1 at 255
    PositionRect region;
    FrameArea want;
  } const cases[] = {
      {"none", {}, whole, {}},
      {"one", {{10, 12}}, whole, {10, 10 + Ww, 12, 12 + N}},
      {"two apart", {{3, 30}, {41, 2}}, whole, {3, 41 + Ww, 2, 30 + N}},
      {"at the last position", {{W - Ww, H - N}}, whole, {W - Ww, W, H - N, H}},
      {"beyond the last position", {{W - Ww + 1, 0}}, whole, {}},
      {"outside the region", {{45, 10}}, left, {}},
      {"inside and outside the region", {{12, 10}, {45, 20}}, left, {12, 12 + Ww, 10, 10 + N}},
  };
  for (const Case& c : cases) {
    ImageBuffer map(W, H);
    for (auto [x, y] : c.marks) map.Pixel(x, y)[1] = 255;
    // Other marks are not candidates.
    map.Pixel(20, 20)[0] = 255;
    map.Pixel(21, 20)[1] = 254;
    const FrameArea got = CandidateWindowsArea(&map, c.region, N, Ww);
    const bool empty = got.x0 >= got.x1 || got.y0 >= got.y1, wantEmpty = c.want.x0 >= c.want.x1;
    ASSERT_EQ(empty, wantEmpty) << c.name;
    if (empty) continue;
    EXPECT_EQ(got.x0, c.want.x0) << c.name;
    EXPECT_EQ(got.x1, c.want.x1) << c.name;
    EXPECT_EQ(got.y0, c.want.y0) << c.name;
    EXPECT_EQ(got.y1, c.want.y1) << c.name;
  }
  EXPECT_GE(CandidateWindowsArea(nullptr, whole, N, Ww).x0, CandidateWindowsArea(nullptr, whole, N, Ww).x1);
}

// Compare as a stabilised pass makes it, against the same candidate windows compared with the
// whole previous frame brought onto the current one, over a stretch of the pitch in flight with
// the camera jumping between the frames.
TEST(ComparedPrevious, CompareJudgesAsWithTheWholeFrameBrought) {
  const int W = 320, H = 240;
  size_t rows = 0, windows = 0;
  for (int frame = 18; frame <= 32; ++frame) {
    Workspace ws;
    ws.m_nWidth = W;
    ws.m_nHeight = H;
    AllocateSlots(ws);
    *ws.m_pPreviousFrame = MovedFrame(frame - 1, 0, 0);
    *ws.m_pCurrentFrame = MovedFrame(frame, 3 + frame % 3, -2);
    ws.m_nFrameNumber = frame;
    ws.m_bStabilize = true;
    const MarkedArea marks = CmdFindWhite(ws);
    CmdFilter(ws, &marks);
    CmdFindCand(ws);
    const ImageBuffer candidates = *ws.m_pCandidateMap;
    const FrameArea area = CandidateWindowsArea(&candidates, ws.m_fSearchRegion, ws.m_nSearchWindowSize,
                                                WindowWidth(ws.m_nSearchWindowSize, ws.m_fWidthHeightRatio));
    windows += area.x0 < area.x1;

    // What is left of an earlier frame outside the part brought must not count: here the current
    // frame itself, which would make every window read there look still.
    ws.m_stabilizedPrevious = *ws.m_pCurrentFrame;
    CmdCompare(ws);
    const CameraShift shift = ws.m_cameraMotion[frame];
    ASSERT_GE(shift.confidence, kMinCameraConfidence) << frame;

    ImageBuffer map = candidates, brought;
    std::vector<CandidateRecord> table;
    BringOnto(*ws.m_pPreviousFrame, *ws.m_pCurrentFrame, shift, brought, 0, W, 0, H);
    CompareCandidateWindows(ws.m_pCurrentFrame.get(), &brought, &map, ws.m_nSearchWindowSize, ws.m_fWidthHeightRatio,
                            ws.m_nCompareThreshold, table, frame, ws.m_fSearchRegion, ws.m_bRefinePositions);
    RowsToSteady(ws, table, 0, frame);
    EXPECT_TRUE(SameRows(ws.tables.vtrCandidateInformation, table)) << frame;
    EXPECT_EQ(ws.m_pCandidateMap->bytes, map.bytes) << frame;
    rows += table.size();
  }
  // The stretch has windows to judge, and balls found among them.
  EXPECT_GE(windows, 10u);
  EXPECT_GE(rows, 5u);
}
