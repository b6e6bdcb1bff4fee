/*
 * Pairs button captions with the tracing commands; lambdas give two of them the one-argument form
 * a button calls.
 */
#include "workspace/buttons.h"

#include "trace/trace.h"

std::vector<Button> TraceButtons() {
  return {
      {"Relate", CmdRelate},
      {"Get Route", CmdGetRoute},
      {"Make Spline", CmdMakeSpline},
      {"Time Flight", CmdTimeFlight},
      {"Get 3D", [](Workspace& ws) { CmdGet3D(ws); }},
      {"Result Picture", [](Workspace& ws) { CmdResultPicture(ws); }},
  };
}
