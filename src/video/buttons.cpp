/*
 * Pairs each video button's caption with its command; Step passes fixed arguments to StepFrames.
 */
#include "workspace/buttons.h"

#include "video/video.h"

namespace {
void CmdStep(Workspace& ws) { StepFrames(ws, 1, 20); }
}  // namespace

std::vector<Button> VideoButtons() {
  return {
      {"Browse", Browse},
      {"Play", PlayPause},
      {"Stop", Stop},
      {"Step", CmdStep},
  };
}
