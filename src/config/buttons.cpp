/*
 * Supplies the Configure button; its command calls UpdateData(true) before the front end's
 * Configure.
 */
#include "config/sheet.h"
#include "workspace/buttons.h"
#include "workspace/workspace.h"

void CmdConfigure(Workspace& ws) {
  ws.UpdateData(true);
  ws.ui->Configure(ws);
}

std::vector<Button> ConfigButtons() { return {{"Configure", CmdConfigure}}; }
