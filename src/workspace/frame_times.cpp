#include "workspace/frame_times.h"

#include "workspace/workspace.h"

double FrameTimeSeconds(const Workspace& ws, double frame) {
  return (frame - 1) * double(ws.m_nFrameStride) / double(ws.m_fFrameRate);
}
