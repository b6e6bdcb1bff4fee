// The Configure command: the configuration sheet over the workspace, shown by the front end.
#pragma once

struct Workspace;

// "Configure": opens the sheet modally; only its OK and Apply change the workspace.
void CmdConfigure(Workspace& ws);
