#include "video/media.h"
#include "video/video.h"

HRESULT TeardownGraph(Workspace& ws) {
  ws.ui->StopTimer(kPlayTimer);
  ws.m_nPlayTimer = 0;
  ws.m_pMedia.reset();
  return ws.m_hr;
}
