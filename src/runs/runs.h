// The two runs over a whole clip, written once against the front end: the desktop window, the
// command line and the tests drive the same code.
#pragma once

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

// "&Automatic" / "&Finished" (button 4, Enter): what happens depends on the caption.
RunResult AutomaticRun(Workspace& ws);
// "&Manual" / "&Finish" (button 6).
void ManualRun(Workspace& ws);
// A file dropped on the window: it becomes the next Browse's choice, then the automatic run.
RunResult DropFile(Workspace& ws, const std::string& path);
// "View 3D": the viewer, when "3D Coordinate" has rows.
void CmdView3D(Workspace& ws);
