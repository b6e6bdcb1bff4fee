/*
 * Pairs each of the workspace's nine button labels with its handler; every call builds a fresh
 * list in the order written here.
 */
#include "workspace/buttons.h"

#include "workspace/commands.h"

std::vector<Button> WorkspaceButtons() {
  return {
      {"Display", CmdDisplay},
      {"Clear", CmdClear},
      {"Copy", CmdCopy},
      {"Backup Image", CmdBackupImage},
      {"Export", CmdExport},
      {"Tracing Display", CmdTracingDisplay},
      {"Tracing Clear", CmdTracingClear},
      {"Tracing Export", CmdTracingExport},
      {"Tracing Import", CmdTracingImport},
  };
}
