// The menu's "Export Selected &Data" and "Export Selected &Bitmap": one save dialog per checked
// entry, in menu order; cancelling one skips only that entry.
#include "workspace/commands.h"

void ExportSelectedTables(Workspace& ws, const std::vector<std::string>& tables) {
  const FileDialog dialog{"Zelvaro - Save Text File...",
                          {{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}},
                          true,
                          false};
  for (const std::string& name : tables) {
    ws.m_szTextFile.clear();
    std::optional<std::string> chosen = ws.ui->ChooseFile(dialog);
    if (chosen) ws.m_szTextFile = *chosen;
    RestoreStartDirectory(ws);
    if (chosen) OutputTableText(ws, name, TextMode::Write);
  }
}

void ExportSelectedBitmaps(Workspace& ws, const std::vector<std::string>& slots) {
  const FileDialog dialog{"Zelvaro - Save Bitmap File...",
                          {{"Bitmap Files (*.bmp)", "*.bmp"}, {"All Files (*.*)", "*.*"}},
                          true,
                          false};
  for (const std::string& name : slots) {
    ws.m_szBitmapFile.clear();
    std::optional<std::string> chosen = ws.ui->ChooseFile(dialog);
    if (chosen) ws.m_szBitmapFile = *chosen;
    RestoreStartDirectory(ws);
    if (!chosen) continue;
    if (ImageBuffer* slot = FindSlot(ws, name)) WriteSlotBitmap(ws, *slot);
  }
}
