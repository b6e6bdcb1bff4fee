// Ball candidate detection: the stages from a captured frame to ball candidates, the per-frame
// steps of the two passes, and the amendment of nodes.
#pragma once

#include "workspace/workspace.h"

// "Get Image": the frame on screen into "Current Frame"; in amend or manual mode the node
// windows of this frame are marked on it.
void CmdGetImage(Workspace& ws);
