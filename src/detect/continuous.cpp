// "Analyze Continuously": the passes driven by the window's 10 ms timers 104 and 105.
#include "detect/detect.h"

namespace {

void StopContinuousTimers(Workspace& ws) {
  ws.ui->StopTimer(kAnalyzeTimer);
  ws.ui->StopTimer(kFineTuneTimer);
  ws.m_nAnalyzeTimer = ws.m_nFineTuneTimer = 0;
}

}  // namespace

void AnalyzeContinuouslyChanged(Workspace& ws) {
  ws.UpdateData(true);
  ws.m_bPreviousValid = false;
  if (!ws.m_bAnalyzeContinuously) {
    StopContinuousTimers(ws);
    return;
  }
  if (!ws.m_bVideoOpen) {
    // Without a video no step can end the pass: it would "complete" at once, having done nothing.
    ws.m_bAnalyzeContinuously = false;
    ws.UpdateData(false);
    ws.Message("Please Select a File First!", BoxIcon::Warning);
    return;
  }
  ws.ui->StopTimer(kPlayTimer);
  ws.m_nPlayTimer = 0;
  if (!ws.m_bFineTune) {
    ws.ui->StartTimer(kAnalyzeTimer, 10);
    ws.m_nAnalyzeTimer = kAnalyzeTimer;
  } else {
    ws.ui->StartTimer(kFineTuneTimer, 10);
    ws.m_nFineTuneTimer = kFineTuneTimer;
  }
}

void CmdToggleAnalyzeContinuously(Workspace& ws) {
  ws.UpdateData(true);
  ws.m_bAnalyzeContinuously = !ws.m_bAnalyzeContinuously;
  ws.UpdateData(false);
  AnalyzeContinuouslyChanged(ws);
}

bool AnalyzeTimerTick(Workspace& ws, int timerId) {
  if (timerId != kAnalyzeTimer && timerId != kFineTuneTimer) return false;
  // The timer that fired decides the pass; changing "Fine Tune" meanwhile does not switch it.
  const bool fineTune = timerId == kFineTuneTimer;
  ws.UpdateData(true);
  RunStep(ws, fineTune, true);
  // Without a video no step can fail, so the pass would never end on its own.
  if (!ws.m_bStepFailed && ws.m_bVideoOpen) return true;
  ws.ui->StopTimer(timerId);
  (fineTune ? ws.m_nFineTuneTimer : ws.m_nAnalyzeTimer) = 0;
  ws.UpdateData(true);
  ws.m_bAnalyzeContinuously = false;
  ws.UpdateData(false);
  ws.StatusText(fineTune ? "Fine Tuning Completed" : "Analyzing Completed");
  return true;
}
