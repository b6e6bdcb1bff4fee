/*
 * Pairs the captions of the detection buttons with the commands they run on the workspace.
 */
#include "detect/detect.h"
#include "detect/fit.h"
#include "workspace/buttons.h"

std::vector<Button> DetectButtons() {
  // The lambdas give Find White, Find Diff and Filter the same one-argument form, calling each
  // with the workspace alone.
  return {
      {"Get Image", CmdGetImage},
      {"Find White", [](Workspace& ws) { CmdFindWhite(ws); }},
      {"Find Diff", [](Workspace& ws) { CmdFindDiff(ws); }},
      {"Dilation", CmdDilation},
      {"Erosion", CmdErosion},
      {"Filter", [](Workspace& ws) { CmdFilter(ws); }},
      {"Find Cand.", CmdFindCand},
      {"Compare", CmdCompare},
      {"Select", CmdSelect},
      {"Pre Task", CmdPreTask},
      {"Post Task", CmdPostTask},
      {"Analyze Continuously", CmdToggleAnalyzeContinuously},
      {"Fit to Clip", CmdFitToClip},
  };
}
