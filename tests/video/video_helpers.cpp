/*
 * Drives the workspace's own open, capture and step calls for the tests, passing all state through
 * the given workspace.
 */
#include "video_helpers.h"

#include "video/video.h"

void OpenFile(TestWorkspace& t, const std::string& path) {
  t.ws.m_szVideoFile = path;
  t.ws.m_bFileDropped = true;
  Browse(t.ws);
}

ImageBuffer Capture(TestWorkspace& t) {
  ImageBuffer picture(t.ws.m_nWidth, t.ws.m_nHeight);
  CaptureFrame(t.ws, picture);
  return picture;
}

int CountFramesByStepping(TestWorkspace& t) {
  int frames = 1;
  for (;;) {
    StepFrames(t.ws, 1, 20);
    if (t.ws.m_bStepFailed) return frames;
    ++frames;
    // Ends the loop with -1 if steps never fail.
    if (frames > 100000) return -1;
  }
}
