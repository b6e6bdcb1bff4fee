// The per-frame steps of the analysis and fine-tune passes, and the tasks around a pass.
#include <algorithm>

#include "detect/detect.h"
#include "video/video.h"
#include "workspace/commands.h"

namespace {

// Progress in status part 0: the pass's format with one to eight dots.
void ShowProgress(Workspace& ws, bool fineTune, int dots) {
  const char* format = fineTune ? "Fine Tuning Frame %d%s" : "Analyzing Frame %d%s";
  ws.StatusText(Format(format, ws.m_nFrameNumber, std::string(size_t(dots), '.').c_str()));
}

}  // namespace

void RunStep(Workspace& ws, bool fineTune, bool display) {
  ShowProgress(ws, fineTune, 1);
  CmdGetImage(ws);
  if (!ws.m_bPreviousValid) {
    // The first frame of a pass only becomes the previous frame.
    ws.m_bPreviousValid = true;
  } else {
    ShowProgress(ws, fineTune, 2);
    const MarkedArea marks = fineTune ? CmdFindDiff(ws) : CmdFindWhite(ws);
    ShowProgress(ws, fineTune, 3);
    CmdFilter(ws, &marks);
    ShowProgress(ws, fineTune, 4);
    CmdFindCand(ws);
    ShowProgress(ws, fineTune, 5);
    if (fineTune)
      CmdSelect(ws);
    else
      CmdCompare(ws);
  }
  ShowProgress(ws, fineTune, 6);
  CmdBackupImage(ws);
  ShowProgress(ws, fineTune, 7);
  if (display) CmdDisplay(ws);
  StepFrames(ws, 1, 20);
  ShowProgress(ws, fineTune, 8);
}

void StepAnalysis(Workspace& ws) { RunStep(ws, false, false); }
void StepFineTune(Workspace& ws) { RunStep(ws, true, false); }

void CmdPreTask(Workspace& ws) {
  ws.UpdateData(true);
  if (!ws.m_bFineTune) {
    ws.tables.vtrCandidateInformation.clear();
    return;
  }
  ws.tables.vtrFineTuneNode.clear();
  if (ws.tables.vtrSplineCoordinate.empty()) {
    ws.Message("Error in spline vector!");
    return;
  }
  Stop(ws);
  // The first fine-tune step only captures frame f - 1, so detection starts at frame f, the
  // spline's first frame.
  const int f = TruncateToInt(ws.tables.vtrSplineCoordinate.front().Frame);
  if (f >= 2) {
    StepFrames(ws, f - 2, 500);
    if (!ws.m_bStepFailed) {
      ws.UpdateData(true);
      ws.m_nFrameNumber = f - 1;
      ws.UpdateData(false);
    }
  }
}

void CmdPostTask(Workspace& ws) {
  ws.UpdateData(true);
  if (!ws.m_bFineTune) return;
  ws.tables.vtrCandidateInformation = ws.tables.vtrFineTuneNode;
}

bool RunPass(Workspace& ws, bool fineTune, std::string* error) {
  // Without a video no step can fail, and the pass would never end.
  if (!ws.m_bVideoOpen || !ws.m_pMedia) {
    *error = "no video is open";
    return false;
  }
  ws.m_bPreviousValid = false;
  ws.m_bStepFailed = false;
  ws.m_bFineTune = fineTune;
  ws.UpdateData(false);
  CmdPreTask(ws);
  while (!ws.m_bStepFailed) {
    if (fineTune)
      StepFineTune(ws);
    else
      StepAnalysis(ws);
  }
  CmdPostTask(ws);
  return true;
}
