// The result picture exactly as its steps read: rewind to the frame after the first node's for
// the background, rewind again to the first node's frame, then replay frame by frame. Kept to
// check that the command's single pass gives the same picture and leaves the video alike.
#pragma once

#include "detect/detect.h"
#include "video/video.h"
#include "workspace/commands.h"

namespace literal {

inline int WholeFrame(float frame) {
  constexpr float kLimit = 1073741824.0f;
  if (!(frame > -kLimit)) return -(1 << 30);
  if (!(frame < kLimit)) return 1 << 30;
  return int(frame);
}

inline void ResultPicture(Workspace& ws) {
  const std::vector<CandidateRecord> nodes = ws.tables.vtrNodeInformation;
  if (nodes.empty()) return;
  const int first = WholeFrame(nodes.front().Frame);
  const int last = WholeFrame(nodes.back().Frame);
  ImageBuffer* result = ws.m_pResultPicture.get();
  Stop(ws);
  StepFrames(ws, first, 500);
  CaptureFrame(ws, *result);
  Stop(ws);
  StepFrames(ws, first - 1, 500);
  if (ws.m_bStepFailed) return;
  const int A = ws.m_nSearchWindowSize;
  const int B = int(double(A) * double(ws.m_fWidthHeightRatio));
  ImageBuffer frame(ws.m_nWidth, ws.m_nHeight);
  size_t j = 0;
  for (int f = first; f <= last;) {
    for (; j < nodes.size() && WholeFrame(nodes[j].Frame) == f; ++j)
      if (f >= 1 && CaptureFrame(ws, frame))
        DrawWindowMarker(A, B, frame, *result, nodes[j].X, nodes[j].Y, ws.m_nMarkerThickness);
    if (f < 1) {
      const int next = j < nodes.size() ? WholeFrame(nodes[j].Frame) : 1;
      f = next > f && next < 1 ? next : 1;
      continue;
    }
    StepFrames(ws, 1, 20);
    if (ws.m_bStepFailed) break;
    ++f;
  }
}

}  // namespace literal
