#include "runs/runs.h"
#include "runs/buttons.h"

namespace {
// A button has nothing to hand its result to: the window shows it.
void PressAutomatic(Workspace& ws) { AutomaticRun(ws); }
}  // namespace

std::vector<Button> RunButtons() {
  return {{"Automatic", PressAutomatic}, {"Finished", PressAutomatic}, {"Manual", ManualRun},
          {"Finish", ManualRun},       {"View 3D", CmdView3D}};
}
