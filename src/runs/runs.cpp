#include "runs/runs.h"

#include <algorithm>

#include "detect/detect.h"
#include "detect/fit.h"
#include "runs/clip_end.h"
#include "runs/kept_frames_run.h"
#include "workspace/media.h"
#include "trace/trace.h"
#include "video/video.h"
#include "workspace/commands.h"
#include "workspace/clip_clock.h"

namespace {

RunResult Outcome(const Workspace& ws, RunResult result);

const char kAbortHint[] = "Press <ESC> to Abort...";
const char kNoRouteOffer[] =
    "No route found: the ball could not be followed through the clip.\n\n"
    "Fit the settings to the clip and run again?";

void SetCaption(Workspace& ws, std::string& caption, int button, const char* text) {
  caption = text;
  ws.ui->SetButtonCaption(button, caption);
}

// The clip's presented frames as the container tells them (an estimate), 0 when unknown.
int ExpectedFrames(const Workspace& ws) {
  return ClipClock(ws).PresentedFrames(ws.m_pMedia ? ws.m_pMedia->FrameCountHint() : 0);
}

// One pass: a step, a repaint and the picture, then the front end's pacing and input. False
// when the user aborted with Esc (the box has been shown). With an end kept, a fine-tune pass
// ends once it is past the trajectory; with a store, the analysis pass keeps frames in it.
bool PassLoop(Workspace& ws, const RunControl& control, void (*step)(Workspace&), PassProgress progress,
              const ClipEnd* end = nullptr, FrameKeeping* keeping = nullptr) {
  auto show = [&] {
    ws.ui->ShowPassProgress(progress);
    if (control.progress) control.progress(progress);
  };
  // The pass's first step only captures: the map is the pass's own from the third on.
  for (int steps = 0; !ws.m_bStepFailed; ++steps) {
    if (end && steps >= 3 && PastTrajectory(ws, *end)) {
      SkipToClipEnd(ws, *end);
      progress.frame = ws.m_nFrameNumber;
      show();
      break;
    }
    progress.frame = ws.m_nFrameNumber;
    // An estimate the clip outruns grows with it; an unknown count stays unknown.
    if (progress.frames > 0) progress.frames = std::max(progress.frames, progress.frame);
    show();
    step(ws);
    if (keeping) KeepAroundCandidates(ws, *keeping);
    if (keeping && control.analysisStep) control.analysisStep(ws);
    ws.ui->RepaintWindow();
    ws.UpdateData(true);
    RenderSlot(ws, FindSlot(ws, ws.m_strPrimary), ws.m_nScale);
    if (!ws.ui->PassTick(ws) || (control.abort && control.abort())) {
      // The pass is over: the hint no longer stands, and an Esc now is the window's own.
      ws.Status(1, "");
      ws.Message("Action Aborted by User!", BoxIcon::Warning);
      return false;
    }
  }
  return true;
}

// The end of a run whose tracing found no route: a failure, not a completion. Nothing is
// left to amend and no flight to view.
RunResult EndWithoutRoute(Workspace& ws, RunResult result) {
  ws.StatusText("No route found");
  return Outcome(ws, result);
}

void Completion(Workspace& ws) {
  ws.StatusText("Completed");
  CmdView3D(ws);
}

// The outcome the tables show at the end of a run, with their figures.
RunResult Outcome(const Workspace& ws, RunResult result) {
  const TrackingTables& t = ws.tables;
  result.outcome = t.vtr3DCoordinate.empty() ? RunOutcome::NoRoute : RunOutcome::Reconstructed;
  result.candidates = int(t.vtrCandidateInformation.size());
  result.nodes = int(t.vtrNodeInformation.size());
  if (!t.vtrNodeInformation.empty()) {
    result.firstFrame = t.vtrNodeInformation.front().Frame;
    result.lastFrame = t.vtrNodeInformation.back().Frame;
  }
  if (!t.vtr3DCoordinate.empty()) result.flightMs = t.vtr3DCoordinate.back().mSec;
  return result;
}

RunResult AutomaticFromTheStart(Workspace& ws, const RunControl& control) {
  RunResult result;
  // A file that did not open leaves the clip that was open open: the run is not that clip's.
  const bool opened = BrowseForVideo(ws);
  bool aborted = false;
  if (!opened) {
    result.outcome = RunOutcome::CouldNotOpen;
    result.error = ws.m_strOpenFailure.empty() ? "no video was chosen" : ws.m_strOpenFailure;
    ws.Message("Please Select a File First!", BoxIcon::Warning);
    aborted = true;
  } else if (control.askConfigure) {
    const BoxAnswer answer =
        ws.Message("Do You Want to Configure the Analysis?", BoxIcon::Question, BoxButtons::YesNoCancel);
    if (answer == BoxAnswer::Yes) {
      ws.ui->Configure(ws);
    } else if (answer == BoxAnswer::Cancel) {
      ws.Message("Action Aborted by User!", BoxIcon::Warning);
      aborted = true;
      result.outcome = RunOutcome::Aborted;
    }
  }
  ws.UpdateData(true);
  ws.m_strPrimary = "Candidate Map";
  ws.m_bFineTune = false;
  ws.m_bFollowedByMotion = false;
  ws.UpdateData(false);
  if (aborted) return result;

  // The analysis pass, then a first trajectory.
  result.outcome = RunOutcome::Aborted;  // until a pass ends by itself
  ws.m_bPreviousValid = ws.m_bStepFailed = false;
  CmdPreTask(ws);
  ws.Status(1, kAbortHint);
  FrameKeeping keeping = StartKeepingFrames(ws);
  if (!PassLoop(ws, control, StepAnalysis, {1, 0, ExpectedFrames(ws)}, nullptr, &keeping)) {
    ForgetKeptFrames(keeping);
    return result;
  }
  result.frames = ws.m_nFrameNumber;
  const ClipEnd end = KeepClipEnd(ws);
  EndKeepingFrames(keeping, end.frameNumber > 0);
  ws.Status(1, "");
  CmdPostTask(ws);
  CmdRelate(ws);
  CmdGetRoute(ws);
  CmdMakeSpline(ws);

  // The fine-tune pass along that trajectory, then the final one.
  ws.m_bPreviousValid = ws.m_bStepFailed = false;
  ws.m_bFineTune = true;
  ws.UpdateData(false);
  CmdPreTask(ws);
  ws.Status(1, kAbortHint);
  if (!PassLoop(ws, control, StepFineTune, {2, 0, result.frames}, &end)) {
    ForgetKeptFrames(keeping);
    return result;
  }
  ws.Status(1, "");
  CmdPostTask(ws);
  CmdRelate(ws);
  CmdGetRoute(ws);
  CmdMakeSpline(ws);
  TimeFlightOnTheVideo(ws, false);  // Result Picture rewinds the video next
  CmdGet3D(ws);
  CmdResultPicture(ws);
  ForgetKeptFrames(keeping);
  DisplayAsPrimary(ws, "Result Picture");
  ws.m_bFineTune = false;
  ws.UpdateData(false);
  // No route: the fit is offered, once; without it (or when it finds nothing to change) the run
  // says so plainly instead of going on to "Completed".
  if (ws.tables.vtr3DCoordinate.empty()) {
    if (control.offerFit && ws.Message(kNoRouteOffer, BoxIcon::Question, BoxButtons::YesNo) == BoxAnswer::Yes) {
      const FitReport report = FitToClip(ws);
      if (report.found && !report.applied.empty()) {
        ws.StatusText("Fitted to the Clip: " + report.Summary());
        // The same clip again, as if dropped: the second run sees the fitted settings.
        ws.m_bFileDropped = true;
        RunControl again = control;
        again.offerFit = false;
        return AutomaticFromTheStart(ws, again);
      }
      ws.Message("Fit to Clip: " + report.Summary(), BoxIcon::Warning);
    }
    if (!control.endRun) return Outcome(ws, result);
    return EndWithoutRoute(ws, result);
  }
  if (!control.endRun) return Outcome(ws, result);
  return EndReconstructedRun(ws, result);
}

}  // namespace

RunResult EndRunWithoutRoute(Workspace& ws, RunResult result) { return EndWithoutRoute(ws, result); }

RunResult EndReconstructedRun(Workspace& ws, RunResult result) {
  if (ws.Message("Do you want to amend the result?", BoxIcon::Question, BoxButtons::YesNo) == BoxAnswer::Yes) {
    ws.tables.vtrCandidateInformation = ws.tables.vtrNodeInformation;
    Stop(ws);
    ws.StatusText("Press the 'Step' button and right click on the image to amend...");
    ws.m_bAmendMode = true;
    ws.m_pfnShowHandStep = ShowHandStep;
    SetCaption(ws, ws.m_strAutomaticCaption, kButtonAutomatic, "&Finished");
    result = Outcome(ws, result);
    result.amending = true;
    return result;
  }
  result = Outcome(ws, result);
  Completion(ws);
  return result;
}

const char* OutcomeText(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::NotRun: return "not run";
    case RunOutcome::Reconstructed: return "reconstructed";
    case RunOutcome::NoRoute: return "no route found";
    case RunOutcome::CouldNotOpen: return "could not open";
    case RunOutcome::Aborted: return "aborted";
  }
  return "not run";
}

RunResult AutomaticRun(Workspace& ws) { return AutomaticRun(ws, RunControl{}); }

RunResult AutomaticRun(Workspace& ws, const RunControl& control) {
  ws.UpdateData(true);
  if (ws.m_strAutomaticCaption == "&Automatic") return AutomaticFromTheStart(ws, control);
  // "&Finished": the amended nodes make the final spline and 3D flight.
  ws.m_bAmendMode = false;
  CmdMakeSpline(ws);
  CmdTimeFlight(ws);
  CmdGet3D(ws);
  // The picture shows the amended flight, as the end of a manual run shows its own.
  CmdResultPicture(ws);
  DisplayAsPrimary(ws, "Result Picture");
  SetCaption(ws, ws.m_strAutomaticCaption, kButtonAutomatic, "&Automatic");
  if (ws.tables.vtr3DCoordinate.empty()) return EndWithoutRoute(ws, RunResult{});
  RunResult result = Outcome(ws, RunResult{});
  Completion(ws);
  return result;
}

void ManualRun(Workspace& ws) {
  if (ws.m_strManualCaption == "&Manual") {
    ws.UpdateData(true);
    ws.m_bFollowedByMotion = false;
    Browse(ws);
    if (ws.m_szVideoFile.empty()) {
      ws.Message("Please Select a File First!", BoxIcon::Warning);
    } else {
      const BoxAnswer answer =
          ws.Message("Do You Want to Configure the Analysis?", BoxIcon::Question, BoxButtons::YesNoCancel);
      if (answer == BoxAnswer::Cancel) {
        ws.Message("Action Aborted by User!", BoxIcon::Warning);
      } else {
        if (answer == BoxAnswer::Yes) ws.ui->Configure(ws);
        ws.StatusText("Press the 'Step' button and click on the baseball in the image...");
        SetCaption(ws, ws.m_strManualCaption, kButtonManual, "&Finish");
      }
    }
    ws.m_bManualMode = true;
    ws.m_pfnShowHandStep = ShowHandStep;
    ws.UpdateData(false);
    return;
  }
  // "&Finish": the hand-made nodes make the spline, the 3D flight and the result picture.
  ws.UpdateData(true);
  ws.m_bManualMode = false;
  ws.m_bFineTune = true;
  ws.UpdateData(false);
  CmdMakeSpline(ws);
  TimeFlightOnTheVideo(ws, false);
  CmdGet3D(ws);
  CmdResultPicture(ws);
  DisplayAsPrimary(ws, "Result Picture");
  SetCaption(ws, ws.m_strManualCaption, kButtonManual, "&Manual");
  ws.StatusText("Completed");
  CmdView3D(ws);
}

RunResult DropFile(Workspace& ws, const std::string& path) {
  ws.m_szVideoFile = path;
  ws.m_bFileDropped = true;
  ws.ui->ShowFileName(path);
  return AutomaticRun(ws);
}

void CmdView3D(Workspace& ws) {
  ws.UpdateData(true);
  if (!ws.tables.vtr3DCoordinate.empty()) ws.ui->Run3DViewer(ws);
}
