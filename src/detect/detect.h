// Ball candidate detection: the stages from a captured frame to ball candidates, the per-frame
// steps of the two passes, and the amendment of nodes.
#pragma once

#include "workspace/workspace.h"

// "Get Image": the frame on screen into "Current Frame"; in amend or manual mode the node
// windows of this frame are marked on it.
void CmdGetImage(Workspace& ws);

// Copies the A-row by B-column window centred on (X, Y) from source to target, with the band
// along its border inverted (T + 1 pixels wide on the left and bottom, T on the right and top).
// Pixels of the window outside the image are skipped.
void DrawWindowMarker(int A, int B, const ImageBuffer& source, ImageBuffer& target, float X, float Y, int T);
