// The whole flight in one still: a frame of the video with the ball's window pasted from the
// frame of every node.
#include <algorithm>
#include <cmath>

#include "detect/detect.h"
#include "detect/stabilize.h"
#include "trace/trace.h"
#include "video/video.h"
#include "workspace/commands.h"

namespace {

// trunc(frame), kept within a range that frame arithmetic cannot overflow; no number counts as
// the lowest frame.
int WholeFrame(float frame) {
  constexpr float kLimit = 1073741824.0f;  // 2^30
  if (!(frame > -kLimit)) return -(1 << 30);
  if (!(frame < kLimit)) return 1 << 30;
  return int(frame);
}

}  // namespace

bool CmdResultPicture(Workspace& ws) {
  ws.UpdateData(true);
  const std::vector<CandidateRecord> nodes = ws.tables.vtrNodeInformation;
  if (nodes.empty()) return false;
  const int first = WholeFrame(nodes.front().Frame);
  const int last = WholeFrame(nodes.back().Frame);
  const bool video = ws.m_bVideoOpen && ws.m_pMedia;
  ImageBuffer* result = ws.m_pResultPicture.get();

  const int A = ws.m_nSearchWindowSize;
  const int B = WindowWidth(A, ws.m_fWidthHeightRatio);
  ImageBuffer frame(ws.m_nWidth, ws.m_nHeight);
  size_t j = 0;
  // The background is the frame after the first node's (frame 1 for a first node before it).
  const int background = std::max(1, first + 1);
  ws.m_nResultBackground = background;
  // The windows of the nodes of frame f, from picture (the capture of frame f). Stabilised, a
  // node's window is cut where frame f shows its steady position and pasted where the
  // background does.
  const FrameOffset there = SteadyOffset(ws, background);
  auto pasteNodes = [&](int f, const ImageBuffer* picture) {
    const FrameOffset here = SteadyOffset(ws, f);
    const int sx = int(std::lround(there.dx - here.dx)), sy = int(std::lround(there.dy - here.dy));
    for (; j < nodes.size() && WholeFrame(nodes[j].Frame) == f; ++j)
      if (picture)
        DrawWindowMarker(A, B, *picture, *result, nodes[j].X + here.dx, nodes[j].Y + here.dy, ws.m_nMarkerThickness,
                         sx, sy);
  };

  int f = first;
  bool paste = false;  // a video shows the first node's frame or the one after it
  if (first >= 1 && first <= last) {
    // The first node's frame, kept, then the frame after it as the background: the same
    // pictures as rewinding to each in turn, with one pass over the frames before them.
    Stop(ws);
    StepFrames(ws, first - 1, 500);
    const bool onFirstFrame = !ws.m_bStepFailed;
    const bool kept = video && result && onFirstFrame && CaptureFrame(ws, frame);
    StepFrames(ws, 1, 500);
    if (video && result) CaptureFrame(ws, *result);  // the frame after the first node's
    // A first node past the end of the clip leaves no frame to paste from.
    if (video && result && onFirstFrame) {
      pasteNodes(first, kept ? &frame : nullptr);
      ++f;
      // The clip may end on the first node's frame.
      paste = !ws.m_bStepFailed;
    }
  } else {
    // (A first node below frame 1, or after the last one: the steps as they read.) A step of no
    // frames or fewer moves nothing, so before frame 1 the video stays on frame 1.
    Stop(ws);
    StepFrames(ws, first, 500);
    if (video && result) CaptureFrame(ws, *result);
    Stop(ws);
    StepFrames(ws, first - 1, 500);
    paste = video && result && !ws.m_bStepFailed;
  }

  // Without a video there is nothing to step through or capture.
  while (paste && f <= last) {
    if (f < 1) {
      // Frames below 1 do not exist: their nodes have no window to give. On to the next node's
      // frame, or frame 1.
      pasteNodes(f, nullptr);
      const int next = j < nodes.size() ? WholeFrame(nodes[j].Frame) : 1;
      f = next > f && next < 1 ? next : 1;
      continue;
    }
    const bool captured = j < nodes.size() && WholeFrame(nodes[j].Frame) == f && CaptureFrame(ws, frame);
    pasteNodes(f, captured ? &frame : nullptr);
    StepFrames(ws, 1, 20);
    // Past the end of the clip no node has its own frame any more.
    if (ws.m_bStepFailed) break;
    ++f;
  }

  ws.UpdateData(true);
  ws.m_strPrimary = "Result Picture";
  ws.UpdateData(false);
  ws.UpdateData(true);
  RenderSlot(ws, FindSlot(ws, ws.m_strPrimary), ws.m_nScale);
  ws.m_bResultDrawn = true;
  return true;
}
