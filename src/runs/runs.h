// The two runs over a whole clip, written once against the front end: the desktop window, the
// command line and the tests drive the same code.
#pragma once

#include <string>

#include "workspace/workspace.h"

// "&Automatic" / "&Finished" (button 4, Enter): what happens depends on the caption.
void AutomaticRun(Workspace& ws);
// "&Manual" / "&Finish" (button 6).
void ManualRun(Workspace& ws);
// A file dropped on the window: it becomes the next Browse's choice, then the automatic run.
void DropFile(Workspace& ws, const std::string& path);
// "View 3D": the viewer, when "3D Coordinate" has rows.
void CmdView3D(Workspace& ws);
