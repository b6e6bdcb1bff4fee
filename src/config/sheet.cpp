#include "config/sheet.h"

void ConfigureSheet::Initialize(Workspace& ws, int picWidth, int picHeight) {
  position.Initialize(ws, picWidth, picHeight);
  baseball.Initialize(ws);
  m_bApplyEnabled = true;
}

int ConfigureSheet::CopyToWorkspace(Workspace& ws, const std::array<std::string, 3>& baseballTexts) {
  position.CopyToWorkspace(ws);
  const int failed = baseball.SaveTexts(baseballTexts);
  if (failed >= 0) ws.Message("Please enter an integer.", BoxIcon::Warning);
  baseball.CopyToWorkspace(ws);
  return failed;
}

int ConfigureSheet::Apply(Workspace& ws, const std::array<std::string, 3>& baseballTexts) {
  const int failed = CopyToWorkspace(ws, baseballTexts);
  m_bApplyEnabled = false;
  return failed;
}

bool ConfigureSheet::Cancel(Workspace& ws) {
  if (!m_bApplyEnabled) return true;
  return ws.Message("Discard Changes?", BoxIcon::Question, BoxButtons::OkCancel) == BoxAnswer::Ok;
}
