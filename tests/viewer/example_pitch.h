// A pitch of 281 samples over 0.45 s, breaking and dropping on its way to the plate: the 3D
// table the viewer's benchmark and the user guide's picture of the viewer replay.
#pragma once

#include "workspace/workspace.h"

inline void FillExamplePitch(Workspace& ws) {
  ws.tables.vtr3DCoordinate.clear();
  const int n = 281;
  for (int i = 0; i < n; ++i) {
    const float s = float(i) / (n - 1);
    ws.tables.vtr3DCoordinate.push_back(
        {0.25f - 0.45f * s * s, 1.8f - 0.55f * s - 0.45f * s * s, 1.4752f + 16.9648f * s, int(450 * s)});
  }
}
