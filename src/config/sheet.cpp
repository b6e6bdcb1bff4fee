#include "config/sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "detect/fit.h"
#include "workspace/parameters.h"

namespace {

// The members the sheet's pages show.
const char* const kSheetMembers[] = {
    "m_nSearchWindowSize",     "m_fWidthHeightRatio",     "m_fBallWindowRatio",     "m_fSearchRegion.fTop",
    "m_fSearchRegion.fBottom", "m_fSearchRegion.fLeft",   "m_fSearchRegion.fRight", "m_fPitcherMark.fTop",
    "m_fPitcherMark.fBottom",  "m_fPitcherMark.fLeft",    "m_fPitcherMark.fRight",  "m_fCatcherMark.fTop",
    "m_fCatcherMark.fBottom",  "m_fCatcherMark.fLeft",    "m_fCatcherMark.fRight"};

bool OnSheet(const std::string& name) {
  return std::any_of(std::begin(kSheetMembers), std::end(kSheetMembers), [&](const char* m) { return name == m; });
}

// The record a member names, and its field, in a workspace (null for another member).
float* RecordField(PositionRect& region, PositionRect& pitcher, PositionRect& catcher, const std::string& name) {
  const size_t dot = name.find('.');
  // A name without a dot, such as m_nSearchWindowSize, belongs to no record.
  if (dot == std::string::npos) return nullptr;
  const std::string record = name.substr(0, dot), field = name.substr(dot + 1);
  PositionRect* r = record == "m_fSearchRegion" ? &region
                    : record == "m_fPitcherMark" ? &pitcher
                    : record == "m_fCatcherMark" ? &catcher
                                                 : nullptr;
  if (!r) return nullptr;
  return field == "fTop" ? &r->fTop : field == "fBottom" ? &r->fBottom : field == "fLeft" ? &r->fLeft
       : field == "fRight" ? &r->fRight : nullptr;
}

// The page's copies pass through 1 - v and back: a value within a float's rounding is the same.
bool SameValue(const std::string& a, const std::string& b) {
  // Compared as numbers because the flips can change the last digits of the text.
  return std::fabs(std::strtod(a.c_str(), nullptr) - std::strtod(b.c_str(), nullptr)) < 1e-6;
}

}  // namespace

void ConfigureSheet::Initialize(Workspace& ws, int picWidth, int picHeight) {
  position.Initialize(ws, picWidth, picHeight);
  baseball.Initialize(ws);
  m_bApplyEnabled = true;
}

int ConfigureSheet::CopyToWorkspace(Workspace& ws, const std::array<std::string, 3>& baseballTexts) {
  std::vector<std::string> before;
  // Must be read before either page writes, or no change would show.
  for (const char* m : kSheetMembers) GetParameter(ws, m, &before.emplace_back());
  position.CopyToWorkspace(ws);
  // After a bad text the page still holds its earlier numbers for that edit and those after it, so
  // the copy below can go ahead.
  const int failed = baseball.SaveTexts(baseballTexts);
  if (failed >= 0) ws.Message("Please enter an integer.", BoxIcon::Warning);
  baseball.CopyToWorkspace(ws);
  // A member the sheet changed is the user's, unless it holds what the fit proposed.
  for (size_t i = 0; i < std::size(kSheetMembers); ++i) {
    std::string now;
    GetParameter(ws, kSheetMembers[i], &now);
    // An untouched member keeps the origin it already had.
    if (now == before[i]) continue;
    std::string origin = "set";
    for (const auto& [name, value] : fitted)
      if (name == kSheetMembers[i] && SameValue(value, now)) origin = "fitted";
    ws.m_settingOrigins[kSheetMembers[i]] = origin;
  }
  // Fitted settings that no page shows can't come from the copies, so they are written here.
  for (const auto& [name, value] : fitted)
    if (!OnSheet(name)) FitParameter(ws, name, value);
  return failed;
}

bool ConfigureSheet::FitToClip(Workspace& ws, std::string* summary) {
  // The same look as the analysis's fit: with the camera's shake measured, a shaken clip
  // looked at steady and stabilised.
  FitReport report = MeasureFit(ws);
  *summary = report.Summary();
  if (!report.found) return false;
  // What the pages hold now, with the user's drags, takes the fitted members.
  PositionRect region = FlipVertical(position.m_posSearchRegion), pitcher = FlipVertical(position.m_posPitcher),
               catcher = FlipVertical(position.m_posCatcher);
  fitted.clear();
  for (const auto& [name, value] : report.settings) {
    if (std::find(report.applied.begin(), report.applied.end(), name) == report.applied.end()) continue;
    fitted.emplace_back(name, value);
    if (name == "m_nSearchWindowSize") baseball.m_nWindowSize = std::atoi(value.c_str());
    if (float* field = RecordField(region, pitcher, catcher, name)) *field = std::strtof(value.c_str(), nullptr);
  }
  position.m_posSearchRegion = FlipVertical(region);
  position.m_posPitcher = FlipVertical(pitcher);
  position.m_posCatcher = FlipVertical(catcher);
  position.ComposePicture();
  Modified();
  return true;
}

int ConfigureSheet::Apply(Workspace& ws, const std::array<std::string, 3>& baseballTexts) {
  const int failed = CopyToWorkspace(ws, baseballTexts);
  // Cancel then closes without asking until Modified is called again.
  m_bApplyEnabled = false;
  return failed;
}

bool ConfigureSheet::Cancel(Workspace& ws) {
  if (!m_bApplyEnabled) return true;
  return ws.Message("Discard Changes?", BoxIcon::Question, BoxButtons::OkCancel) == BoxAnswer::Ok;
}
