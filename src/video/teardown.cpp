/*
 * Stops the play timer before releasing the media and redraws only if media was open.
 */
#include "workspace/media.h"
#include "video/video.h"

HRESULT TeardownGraph(Workspace& ws) {
  ws.ui->StopTimer(kPlayTimer);
  ws.m_nPlayTimer = 0;
  if (ws.m_pMedia) {
    ws.m_pMedia.reset();
    ws.ui->ShowVideoFrame(ws);
  }
  return ws.m_hr;
}
