// The menu's "Export Selected &Data" and "Export Selected &Bitmap": one save dialog per checked
// entry, in menu order; cancelling one skips only that entry.
#include "workspace/commands.h"

namespace {

// Empties path, shows the save dialog and puts the choice into path; the working directory is
// set back either way. False when the user cancelled.
bool ChooseSavePath(Workspace& ws, const char* title, const char* label, const char* pattern, std::string& path) {
  path.clear();
  std::optional<std::string> chosen =
      ws.ui->ChooseFile({title, {{label, pattern}, {"All Files (*.*)", "*.*"}}, true, false});
  if (chosen) path = *chosen;
  RestoreStartDirectory(ws);
  return chosen.has_value();
}

}  // namespace

void ExportSelectedTables(Workspace& ws, const std::vector<std::string>& tables) {
  for (const std::string& name : tables)
    if (ChooseSavePath(ws, "Zelvaro - Save Text File...", "Text Files (*.txt)", "*.txt", ws.m_szTextFile))
      OutputTableText(ws, name, TextMode::Write);
}

void ExportSelectedBitmaps(Workspace& ws, const std::vector<std::string>& slots) {
  for (const std::string& name : slots) {
    if (!ChooseSavePath(ws, "Zelvaro - Save Bitmap File...", "Bitmap Files (*.bmp)", "*.bmp", ws.m_szBitmapFile))
      continue;
    if (ImageBuffer* slot = FindSlot(ws, name)) WriteSlotBitmap(ws, *slot);
  }
}
