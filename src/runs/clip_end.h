// A fine-tune step finds nothing once the trajectory is more than a frame behind it: it only
// clears the map and captures the frame. A run may therefore end the fine-tune pass a little
// past the trajectory and put the workspace where the steps to the end of the clip would have
// left it, which the analysis pass showed: the clip's last frame captured, its frame number.
#pragma once

#include <cstdint>
#include <vector>

#include "workspace/workspace.h"

struct ClipEnd {
  std::vector<uint8_t> lastFrame;  // "Current Frame" at the end of the analysis pass
  int frameNumber = 0;             // the frame number there; 0: nothing kept
};

// Right after the analysis pass stepped past the end of the clip (and only when
// m_bFineTuneEndsPastTrajectory asks for it, and the clip decoded without damage): what the
// fine-tune pass will end on.
ClipEnd KeepClipEnd(const Workspace& ws);
// The fine-tune steps from the frame on screen to the end of the clip can change nothing but the
// frames captured: the two steps before already ran past every row of "Spline Coordinate", so
// the map and the work slot hold what every further step leaves in them.
bool PastTrajectory(const Workspace& ws, const ClipEnd& end);
// The workspace as the steps to the end of the clip leave it: the last frame in "Current
// Frame" and (as its backup) in "Previous Frame", its frame number, the failed step.
void SkipToClipEnd(Workspace& ws, const ClipEnd& end);
