#include "detect/detect.h"
#include "video/video.h"

void CmdGetImage(Workspace& ws) {
  ws.UpdateData(true);
  if (!ws.m_pMedia || !ws.m_pCurrentFrame) return;
  // A frame that cannot be captured leaves "Current Frame" as it was: the steps then work on
  // the last good frame.
  CaptureFrame(ws, *ws.m_pCurrentFrame);
}
