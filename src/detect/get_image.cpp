#include "detect/detect.h"
#include "video/video.h"

void CmdGetImage(Workspace& ws) {
  ws.UpdateData(true);
  if (!ws.m_pMedia || !ws.m_pCurrentFrame) return;
  // A frame that cannot be captured leaves "Current Frame" as it was, unmarked a second time:
  // the steps then work on the last good frame.
  if (!CaptureFrame(ws, *ws.m_pCurrentFrame)) return;
  if (!ws.m_bAmendMode && !ws.m_bManualMode) return;
  // The recorded ball windows of this frame, shown while the user amends them.
  const int N = ws.m_nSearchWindowSize;
  const int Ww = WindowWidth(N, ws.m_fWidthHeightRatio);
  for (const CandidateRecord& node : ws.tables.vtrNodeInformation)
    if (node.Frame == float(ws.m_nFrameNumber))
      DrawWindowMarker(N, Ww, *ws.m_pCurrentFrame, *ws.m_pCurrentFrame, node.X, node.Y, ws.m_nMarkerThickness);
}
