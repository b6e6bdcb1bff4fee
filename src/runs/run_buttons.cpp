#include "runs/runs.h"
#include "workspace/buttons.h"

std::vector<Button> RunButtons() {
  return {{"Automatic", AutomaticRun}, {"Finished", AutomaticRun}, {"Manual", ManualRun},
          {"Finish", ManualRun},       {"View 3D", CmdView3D}};
}
