// Amending the ball's nodes by hand: the right-click menus over the video and the picture, and
// their commands. The menus are data; the desktop window shows them as popup menus.
#pragma once

#include <string>
#include <vector>

#include "workspace/workspace.h"

inline constexpr int kMenuAddCandidate = 37632;
inline constexpr int kMenuMoveCandidate = 37633;
inline constexpr int kMenuDeleteCandidate = 37634;
inline constexpr int kMenuDeleteInResult = 37648;

struct MenuItem {
  int id = 0;  // 0 for a separator
  std::string text;
  bool enabled = true;
};

// Area codes of a point of the window: the video screen, the picture box, neither.
inline constexpr int kAreaVideo = 1;
inline constexpr int kAreaPicture = 2;
inline constexpr int kAreaNone = -1;

// Inserts a row by frame order (after rows of an equal frame) and renumbers the IDs 0, 1, 2, ...
void InsertNodeSorted(std::vector<CandidateRecord>& table, const CandidateRecord& row);

// Whether image point p lies in the node window of row (all four bounds inclusive).
bool NodeWindowHolds(const Workspace& ws, const CandidateRecord& row, ImagePoint p);

// The right button pressed at a point that MapPointToImage placed in area at image point p:
// stores p in m_ptClick (areas 1 and 2) and returns the menu to show; empty for none. A menu
// whose items are all missing (the result picture with no node under the click) is returned
// empty as well.
std::vector<MenuItem> RightButtonMenu(Workspace& ws, int area, ImagePoint p);

// A menu command 37632..37887; only the four ids above act.
void MenuCommand(Workspace& ws, int id);
