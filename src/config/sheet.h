// The configuration sheet over its two pages: the Apply button's state, OK, Apply and Cancel,
// and the Configure command that opens it.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "config/baseball_page.h"
#include "config/position_page.h"

// The sheet over both pages: its Apply button's state and its OK, Apply and Cancel.
struct ConfigureSheet {
  PositionPage position;
  BaseballPage baseball;
  bool m_bApplyEnabled = false;

  // Both pages initialised; loading the Baseball page counts as a change, so Apply is enabled.
  void Initialize(Workspace& ws, int picWidth = kPositionPictureWidth, int picHeight = kPositionPictureHeight);
  void Modified() { m_bApplyEnabled = true; }
  // OK and Apply: the Position page's copies, then the Baseball page's edits (a text that is
  // not a whole number shows "Please enter an integer." and keeps its member) into the
  // workspace. Returns the index of the edit that failed, or -1.
  int CopyToWorkspace(Workspace& ws, const std::array<std::string, 3>& baseballTexts);
  int Apply(Workspace& ws, const std::array<std::string, 3>& baseballTexts);
  // True when the sheet may close: at once after Apply, otherwise when the user answers OK to
  // "Discard Changes?".
  bool Cancel(Workspace& ws);

  // "Fit to Clip": the fit's measure of the open clip into both pages' copies, so the user sees
  // the region and the marks and can change them before OK or Apply; what the pages do not
  // show (the stride, the motion scale) OK and Apply write with them. Values the user set stay.
  // True when the fit found the ball; summary says what it did.
  bool FitToClip(Workspace& ws, std::string* summary);
  // What the fit proposed, by member name: a sheet member OK or Apply writes with this value
  // counts as fitted, any other change as set by the user.
  std::vector<std::pair<std::string, std::string>> fitted;
};

// "Configure": opens the sheet modally through the front end; only its OK and Apply change the
// workspace.
void CmdConfigure(Workspace& ws);
