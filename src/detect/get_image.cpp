#include <utility>

#include "detect/detect.h"
#include "detect/stabilize.h"
#include "video/video.h"
#include "workspace/commands.h"

void CmdGetImage(Workspace& ws) { GetImage(ws); }

void ShowHandStep(Workspace& ws) {
  CmdGetImage(ws);
  DisplayAsPrimary(ws, "Current Frame");
}

bool GetImage(Workspace& ws) {
  ws.UpdateData(true);
  if (!ws.m_pMedia || !ws.m_pCurrentFrame) return false;
  ImageBuffer& current = *ws.m_pCurrentFrame;
  // A frame that cannot be captured leaves "Current Frame" as it was, unmarked a second time:
  // the steps then work on the last good frame.
  if (ws.m_bBackupPending) {
    // The capture writes every byte of "Current Frame": the bytes it replaces go to
    // "Previous Frame" as the backup, without a copy.
    ws.m_bBackupPending = false;
    std::swap(current.bytes, ws.m_pPreviousFrame->bytes);
    if (!CaptureFrame(ws, current)) {
      current.bytes = ws.m_pPreviousFrame->bytes;
      return false;
    }
  } else if (!CaptureFrame(ws, current)) {
    return false;
  }
  if (!ws.m_bAmendMode && !ws.m_bManualMode) return true;
  // The recorded ball windows of this frame, shown while the user amends them.
  const int N = ws.m_nSearchWindowSize;
  const int Ww = WindowWidth(N, ws.m_fWidthHeightRatio);
  const FrameOffset offset = SteadyOffset(ws, ws.m_nFrameNumber);
  for (const CandidateRecord& node : ws.tables.vtrNodeInformation)
    if (node.Frame == float(ws.m_nFrameNumber))
      DrawWindowMarker(N, Ww, current, current, node.X + offset.dx, node.Y + offset.dy, ws.m_nMarkerThickness);
  return true;
}
