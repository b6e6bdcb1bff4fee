// The "Tracing" group: a table shown as text, emptied, exported and imported.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "workspace/commands.h"
#include "workspace/files.h"

static FileDialog TextFileDialog(bool save) {
  return {save ? "Zelvaro - Save Text File..." : "Zelvaro - Open Text File...",
          {{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}},
          save,
          !save};
}

// Show puts the text in m_strInfo and cannot fail; Write saves the file form to m_szTextFile,
// which the caller must have set, and returns false after a box if that fails.
bool OutputTableText(Workspace& ws, std::string_view name, TextMode mode) {
  if (mode == TextMode::Show) {
    // name may be a member that the exchange is about to replace (m_strTraceSource).
    const std::string table(name);
    // UpdateData(false) below pushes the members back to the controls, so the controls are read
    // first; otherwise what the user has just changed there would be lost.
    ws.UpdateData(true);
    ws.m_strInfo = TableText(ws.tables, table);
    ws.UpdateData(false);
    return true;
  }
  std::string error;
  if (WriteFileAtomically(ws.m_szTextFile, TableFileText(ws.tables, name), &error)) return true;
  ws.Message(Format("Cannot write the text file \"%s\": %s", ws.m_szTextFile.c_str(), error.c_str()),
             BoxIcon::Error);
  return false;
}

// Reads a whole file; false with errno's text when it cannot be opened or read.
static bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
  // With the error code the test does not throw: a missing path counts as no folder, and opening
  // it below gives the reason.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *error = "it is a folder";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  // An empty file sets the fail bit on content, not on file, so it is read as an empty string,
  // which ImportTableText then answers with kFormatError.
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) {
    *error = "read error";
    return false;
  }
  *bytes = std::move(content).str();
  return true;
}

// Returns -1 when the file cannot be read, otherwise the ImportResult; the table changes only on
// kImported.
int ImportTableFile(Workspace& ws, std::string_view name, const std::string& path) {
  std::string bytes, error;
  if (!ReadWholeFile(path, &bytes, &error)) {
    ws.Message(Format("Cannot open the text file \"%s\": %s", path.c_str(), error.c_str()), BoxIcon::Error);
    return -1;
  }
  const int result = ImportTableText(ws.tables, name, bytes);
  // Copied because name may view m_strTraceSource, which the exchange inside OutputTableText can
  // replace before the status text is built.
  const std::string table(name);
  if (result == kImported) {
    OutputTableText(ws, name, TextMode::Show);
    ws.StatusText(Format("%s Data Imported Successfully!", table.c_str()));
  } else if (result == kFormatError) {
    ws.Message("Error File Format!");
  } else {
    ws.Message(Format("The file is not for %s!", table.c_str()));
  }
  return result;
}

void CmdTracingDisplay(Workspace& ws) {
  ws.UpdateData(true);
  OutputTableText(ws, ws.m_strTraceSource, TextMode::Show);
}

// Only the table is emptied; text already shown in m_strInfo stays until the next display.
void CmdTracingClear(Workspace& ws) {
  ws.UpdateData(true);
  ClearTable(ws.tables, ws.m_strTraceSource);
}

void CmdTracingExport(Workspace& ws) {
  ws.UpdateData(true);
  std::optional<std::string> chosen = ws.ui->ChooseFile(TextFileDialog(true));
  if (chosen) ws.m_szTextFile = *chosen;
  // Runs after a cancelled dialog too, and before the write, so a failure box about the directory
  // comes first.
  RestoreStartDirectory(ws);
  if (chosen) OutputTableText(ws, ws.m_strTraceSource, TextMode::Write);
}

void CmdTracingImport(Workspace& ws) {
  ws.UpdateData(true);
  std::optional<std::string> chosen = ws.ui->ChooseFile(TextFileDialog(false));
  if (chosen) ws.m_szTextFile = *chosen;
  RestoreStartDirectory(ws);
  if (chosen) ImportTableFile(ws, ws.m_strTraceSource, ws.m_szTextFile);
}
