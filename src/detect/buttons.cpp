#include "detect/detect.h"
#include "workspace/buttons.h"

std::vector<Button> DetectButtons() {
  return {
      {"Get Image", CmdGetImage},
      {"Find White", CmdFindWhite},
      {"Find Diff", CmdFindDiff},
      {"Dilation", CmdDilation},
      {"Erosion", CmdErosion},
      {"Filter", CmdFilter},
      {"Find Cand.", CmdFindCand},
      {"Compare", CmdCompare},
      {"Select", CmdSelect},
      {"Pre Task", CmdPreTask},
      {"Post Task", CmdPostTask},
      {"Analyze Continuously", CmdToggleAnalyzeContinuously},
  };
}
