/*
 * Clears the video path unless the dropped-file flag is set, which it consumes.
 */
#include "video/video.h"
void Browse(Workspace& ws) {
  if (ws.m_bFileDropped) { ws.m_bFileDropped = false; return; }
  ws.m_szVideoFile.clear();
}
