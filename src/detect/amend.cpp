/*
 * Edits the ball's node table by hand, from a right-click on the video or the picture.
 * RightButtonMenu stores the clicked point in m_ptClick and offers the commands that fit;
 * MenuCommand reads that point back, so the menu has to come first. No row is handed from one to
 * the other: each looks it up anew, by frame number or by the node window under the click. The
 * table holds steady positions when stabilised, so offsets are subtracted when a click is stored
 * and added when a node is compared with the result picture.
 */
#include "detect/amend.h"

#include <algorithm>
#include <cmath>

#include "detect/detect.h"
#include "detect/stabilize.h"
#include "workspace/commands.h"

namespace {

struct HalfWindow {
  int hW, hN;
};

// The halves round down: a height of 25 gives hN = 12, which is 25 rows from -12 to 12, and a
// height of 24 gives the same.
HalfWindow NodeHalfWindow(const Workspace& ws) {
  const int N = ws.m_nSearchWindowSize;
  const int Ww = WindowWidth(N, ws.m_fWidthHeightRatio);
  return {Ww / 2, N / 2};
}

// The first row of this frame, or end.
std::vector<CandidateRecord>::iterator RowOfThisFrame(Workspace& ws) {
  auto& nodes = ws.tables.vtrNodeInformation;
  // Frames are stored as floats; whole numbers compare exactly up to 2^24.
  const float frame = float(ws.m_nFrameNumber);
  return std::find_if(nodes.begin(), nodes.end(), [&](const CandidateRecord& r) { return r.Frame == frame; });
}

// A node where the result picture shows it: stabilised, its steady position brought into the
// frame the picture's background shows.
CandidateRecord InResultPicture(const Workspace& ws, CandidateRecord row) {
  const FrameOffset offset = SteadyOffset(ws, ws.m_nResultBackground);
  row.X += offset.dx;
  row.Y += offset.dy;
  return row;
}

// Where node windows overlap, the first row in the table wins.
std::vector<CandidateRecord>::iterator RowUnderClick(Workspace& ws) {
  auto& nodes = ws.tables.vtrNodeInformation;
  return std::find_if(nodes.begin(), nodes.end(), [&](const CandidateRecord& r) {
    return NodeWindowHolds(ws, InResultPicture(ws, r), ws.m_ptClick);
  });
}

// The clicked pixel of the frame on screen, in steady positions when stabilised.
void AddNodeAtClick(Workspace& ws) {
  // With an offset dx of 3, a click at x = 100 is stored as 97.
  const FrameOffset offset = SteadyOffset(ws, ws.m_nFrameNumber);
  // The ID is provisional; InsertNodeSorted renumbers the whole table.
  CandidateRecord row{int32_t(ws.tables.vtrNodeInformation.size()), float(ws.m_nFrameNumber),
                      float(ws.m_ptClick.x) - offset.dx, float(ws.m_ptClick.y) - offset.dy};
  InsertNodeSorted(ws.tables.vtrNodeInformation, row);
}

std::string DeletedText(const CandidateRecord& r) {
  return Format("Candidate Deleted (X:%.0f, Y:%.0f, Frame:%.0f)", double(r.X), double(r.Y), double(r.Frame));
}

// The deleted node's window greyed out in the result picture: a checkerboard of (51, 51, 51),
// clipped at the image's edges.
void GreyOutNodeWindow(Workspace& ws, const CandidateRecord& r) {
  ImageBuffer* picture = ws.m_pResultPicture.get();
  // Written as a negated test so that NaN is turned away too; converting such values to int would
  // be undefined.
  if (!picture || !(std::abs(r.X) < 1e9f && std::abs(r.Y) < 1e9f)) return;
  const HalfWindow h = NodeHalfWindow(ws);
  const int tx = int(r.X), ty = int(r.Y);
  for (int x = tx - h.hW; x <= tx + h.hW; ++x) {
    // Odd columns start one row off the even ones, which makes the checkerboard.
    for (int y = ty - h.hN + x % 2; y <= ty + h.hN; y += 2) {
      if (!picture->Contains(x, y)) continue;
      uint8_t* p = picture->Pixel(x, y);
      p[0] = p[1] = p[2] = 51;
    }
  }
}

}  // namespace

void InsertNodeSorted(std::vector<CandidateRecord>& table, const CandidateRecord& row) {
  // Rows usually belong at the end, and an equal frame is appended after its equals.
  if (table.empty() || !(row.Frame < table.back().Frame)) {
    table.push_back(row);
  } else {
    // The last row is later than the new one here, so the search always finds a place: a 3 put
    // into 1, 3, 3, 5 lands before the 5.
    auto later = std::find_if(table.begin(), table.end(), [&](const CandidateRecord& r) { return r.Frame > row.Frame; });
    table.insert(later, row);
  }
  for (size_t i = 0; i < table.size(); ++i) table[i].ID = int32_t(i);
}

// Compared as floats, without rounding the position: X = 10.5 with hW = 12 holds the columns -1 to
// 22.
bool NodeWindowHolds(const Workspace& ws, const CandidateRecord& row, ImagePoint p) {
  const HalfWindow h = NodeHalfWindow(ws);
  const float px = float(p.x), py = float(p.y);
  return row.X - float(h.hW) <= px && px <= row.X + float(h.hW) && row.Y - float(h.hN) <= py &&
         py <= row.Y + float(h.hN);
}

std::vector<MenuItem> RightButtonMenu(Workspace& ws, int area, ImagePoint p) {
  ws.UpdateData(true);
  // A click elsewhere leaves the earlier point in place.
  if (area == kAreaVideo || area == kAreaPicture) ws.m_ptClick = p;
  if (ws.m_bShowingResult && ws.m_bResultDrawn && area == kAreaPicture) {
    auto row = RowUnderClick(ws);
    if (row == ws.tables.vtrNodeInformation.end()) return {};
    return {{kMenuDeleteInResult,
             Format("&Delete Candidate %d in Frame %.0f", row->ID, double(row->Frame)), true}};
  }
  if ((area == kAreaVideo || area == kAreaPicture) && (ws.m_bAmendMode || ws.m_bManualMode)) {
    // Adding is offered only when the frame has no node, moving and deleting only when it has one,
    // so these menus keep a frame to a single node.
    const bool hasNode = RowOfThisFrame(ws) != ws.tables.vtrNodeInformation.end();
    return {{kMenuDeleteCandidate, "&Delete the Candidate in This Frame", hasNode},
            {kMenuMoveCandidate, "&Move the Candidate in This Frame to Here", hasNode},
            {0, "", false},
            {kMenuAddCandidate, "&Add a New Candidate Here", !hasNode}};
  }
  return {};
}

void MenuCommand(Workspace& ws, int id) {
  auto& nodes = ws.tables.vtrNodeInformation;
  switch (id) {
    case kMenuAddCandidate:
      AddNodeAtClick(ws);
      ws.StatusText(Format("Candidate Inserted (X:%d, Y:%d, Frame:%d)", ws.m_ptClick.x, ws.m_ptClick.y,
                           ws.m_nFrameNumber));
      break;
    case kMenuMoveCandidate: {
      auto row = RowOfThisFrame(ws);
      // A move is a deletion followed by an insertion at the click; without a row to erase it
      // simply adds.
      if (row != nodes.end()) nodes.erase(row);
      AddNodeAtClick(ws);
      ws.StatusText(Format("Candidate Moved (X:%d, Y:%d, Frame:%d)", ws.m_ptClick.x, ws.m_ptClick.y,
                           ws.m_nFrameNumber));
      break;
    }
    case kMenuDeleteCandidate: {
      auto row = RowOfThisFrame(ws);
      if (row != nodes.end()) {
        // The text is made before erase, which invalidates row.
        ws.StatusText(DeletedText(*row));
        nodes.erase(row);
      }
      break;
    }
    case kMenuDeleteInResult: {
      auto row = RowUnderClick(ws);
      if (row != nodes.end()) {
        // Greying needs the position in the picture, whereas the status text reports the stored
        // one; both must read the row before it is erased.
        GreyOutNodeWindow(ws, InResultPicture(ws, *row));
        ws.StatusText(DeletedText(*row));
        nodes.erase(row);
      }
      // Returns early so that the result picture stays on show instead of the current frame.
      DisplayAsPrimary(ws, "Result Picture");
      return;
    }
    default:
      return;
  }
  CmdGetImage(ws);
  DisplayAsPrimary(ws, "Current Frame");
}
