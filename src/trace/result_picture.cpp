// The whole flight in one still: a frame of the video with the ball's window pasted from the
// frame of every node.
#include <cmath>

#include "detect/detect.h"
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

  // A step of no frames or fewer moves nothing, so before frame 1 the video stays on frame 1.
  Stop(ws);
  StepFrames(ws, first, 500);
  if (video && result) CaptureFrame(ws, *result);  // the frame after the first node's
  Stop(ws);
  StepFrames(ws, first - 1, 500);
  // A first node past the end of the clip leaves no frame to paste from.
  const bool onFirstFrame = !ws.m_bStepFailed;

  // Without a video there is nothing to step through or capture.
  if (video && result && onFirstFrame) {
    const int A = ws.m_nSearchWindowSize;
    const int B = WindowWidth(A, ws.m_fWidthHeightRatio);
    ImageBuffer frame(ws.m_nWidth, ws.m_nHeight);
    size_t j = 0;
    for (int f = first; f <= last;) {
      for (; j < nodes.size() && WholeFrame(nodes[j].Frame) == f; ++j)
        // Frames below 1 do not exist: their nodes have no window to give.
        if (f >= 1 && CaptureFrame(ws, frame))
          DrawWindowMarker(A, B, frame, *result, nodes[j].X, nodes[j].Y, ws.m_nMarkerThickness);
      if (f < 1) {
        // Nothing to step through before frame 1: on to the next node's frame, or frame 1.
        const int next = j < nodes.size() ? WholeFrame(nodes[j].Frame) : 1;
        f = next > f && next < 1 ? next : 1;
        continue;
      }
      StepFrames(ws, 1, 20);
      // Past the end of the clip no node has its own frame any more.
      if (ws.m_bStepFailed) break;
      ++f;
    }
  }

  ws.UpdateData(true);
  ws.m_strPrimary = "Result Picture";
  ws.UpdateData(false);
  ws.UpdateData(true);
  RenderSlot(ws, FindSlot(ws, ws.m_strPrimary), ws.m_nScale);
  ws.m_bResultDrawn = true;
  return true;
}
