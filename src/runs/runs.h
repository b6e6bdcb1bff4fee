// The two runs over a whole clip, written once against the front end: the desktop window, the
// command line and the tests drive the same code.
#pragma once

#include <functional>
#include <string>

#include "workspace/workspace.h"

// What an automatic run came to. It starts as "not run", so a default is never taken for a
// result; the figures are those of the tables when the run ended.
enum class RunOutcome { NotRun, Reconstructed, NoRoute, CouldNotOpen, Aborted };

struct RunResult {
  RunOutcome outcome = RunOutcome::NotRun;
  std::string error;     // CouldNotOpen: why, in one line ("No such file or directory")
  bool amending = false;  // the user chose to amend: the run goes on at "&Finished"
  int frames = 0;         // the presented frames the analysis pass went through
  int candidates = 0;
  int nodes = 0;
  float firstFrame = 0, lastFrame = 0;  // of the first and the last node
  int flightMs = 0;                     // the last 3D row's milliseconds
};

// "reconstructed", "no route found", "could not open", "aborted", "not run".
const char* OutcomeText(RunOutcome outcome);

// What the automatic run asks the user and what it leaves to its caller. By default it is the
// window's run as the buttons start it: it asks whether to configure, offers the fit when no
// route is found, and ends with the amend question, "Completed" and the viewer. The analysis
// of a clip asks none of these itself: it decides the fit, and its front end ends the run.
struct RunControl {
  bool askConfigure = true;
  bool offerFit = true;
  bool endRun = true;  // the amend question, then "Completed" and the viewer
  // Each frame of a pass, beside the front end's own progress; abort true ends the pass as Esc does.
  std::function<void(const PassProgress&)> progress;
  std::function<bool()> abort;
  // After each step of the analysis pass, with the frame it captured in "Current Frame".
  std::function<void(Workspace&)> analysisStep;
};

// "&Automatic" / "&Finished" (button 4, Enter): what happens depends on the caption.
RunResult AutomaticRun(Workspace& ws);
RunResult AutomaticRun(Workspace& ws, const RunControl& control);
// The end of a run that reconstructed a flight: "Do you want to amend the result?", then either
// the amend mode (result.amending) or "Completed" and the viewer.
RunResult EndReconstructedRun(Workspace& ws, RunResult result);
// A run that found no route ends so: "No route found" in the status bar.
RunResult EndRunWithoutRoute(Workspace& ws, RunResult result);
// "&Manual" / "&Finish" (button 6).
void ManualRun(Workspace& ws);
// A file dropped on the window: it becomes the next Browse's choice, then the automatic run.
RunResult DropFile(Workspace& ws, const std::string& path);
// "View 3D": the viewer, when "3D Coordinate" has rows.
void CmdView3D(Workspace& ws);
