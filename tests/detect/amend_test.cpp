// Amending nodes with the right-click menus.
#include <gtest/gtest.h>

#include "detect/amend.h"
#include "support/fixtures.h"
#include "support/memory_media.h"

namespace {

std::vector<float> Frames(const std::vector<CandidateRecord>& rows) {
  std::vector<float> f;
  for (auto& r : rows) f.push_back(r.Frame);
  return f;
}
std::vector<int> Ids(const std::vector<CandidateRecord>& rows) {
  std::vector<int> ids;
  for (auto& r : rows) ids.push_back(r.ID);
  return ids;
}

}  // namespace

TEST(InsertNodeSorted, KeepsFrameOrderAndRenumbers) {
  std::vector<CandidateRecord> t = {{5, 3, 0, 0}, {6, 4, 0, 0}, {9, 7, 0, 0}};
  InsertNodeSorted(t, {3, 5, 1, 1});
  EXPECT_EQ(Frames(t), (std::vector<float>{3, 4, 5, 7}));
  EXPECT_EQ(Ids(t), (std::vector<int>{0, 1, 2, 3}));
  InsertNodeSorted(t, {4, 7, 2, 2});  // an equal frame goes after the rows already there
  EXPECT_EQ(t.back().X, 2);
  InsertNodeSorted(t, {0, 4, 3, 3});
  EXPECT_EQ(t[2].X, 3) << "after the existing frame-4 row";
  std::vector<CandidateRecord> empty;
  InsertNodeSorted(empty, {7, 2, 0, 0});
  EXPECT_EQ(Ids(empty), std::vector<int>{0});
}

TEST(AmendMenu, ItemsDependOnTheModeAndOnTheFrame) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  OpenMemoryVideo(ws, NumberedFrames(5, 40, 30));
  ws.tables.vtrNodeInformation = {{0, 1, 10, 10}};
  EXPECT_TRUE(RightButtonMenu(ws, kAreaVideo, {3, 4}).empty()) << "no menu outside amend and manual mode";
  EXPECT_EQ(ws.m_ptClick.x, 3);
  ws.m_bAmendMode = true;
  EXPECT_TRUE(RightButtonMenu(ws, kAreaNone, {8, 9}).empty());
  EXPECT_EQ(ws.m_ptClick.x, 3) << "a click on neither window keeps the last point";
  std::vector<MenuItem> menu = RightButtonMenu(ws, kAreaPicture, {5, 6});
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[0].text, "&Delete the Candidate in This Frame");
  EXPECT_EQ(menu[1].text, "&Move the Candidate in This Frame to Here");
  EXPECT_EQ(menu[2].id, 0);
  EXPECT_EQ(menu[3].text, "&Add a New Candidate Here");
  EXPECT_TRUE(menu[0].enabled && menu[1].enabled && !menu[3].enabled) << "frame 1 has a node";
  ws.m_nFrameNumber = 2;
  menu = RightButtonMenu(ws, kAreaVideo, {5, 6});
  EXPECT_TRUE(!menu[0].enabled && !menu[1].enabled && menu[3].enabled);
}

TEST(AmendMenu, AddMoveDeleteWithTheirStatusTexts) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  OpenMemoryVideo(ws, NumberedFrames(8, 40, 30));
  ws.m_bManualMode = true;
  ws.tables.vtrNodeInformation = {{0, 3, 1, 1}, {1, 4, 2, 2}, {2, 7, 3, 3}};
  ws.m_nFrameNumber = 5;
  RightButtonMenu(ws, kAreaPicture, {40, 30});  // the top-right edge maps to W, H
  MenuCommand(ws, kMenuAddCandidate);
  EXPECT_EQ(t.ui.status[0], "Candidate Inserted (X:40, Y:30, Frame:5)");
  EXPECT_EQ(Frames(ws.tables.vtrNodeInformation), (std::vector<float>{3, 4, 5, 7}));
  EXPECT_EQ(ws.m_strPrimary, "Current Frame");

  ws.m_nFrameNumber = 4;
  RightButtonMenu(ws, kAreaVideo, {9, 8});
  MenuCommand(ws, kMenuMoveCandidate);
  EXPECT_EQ(t.ui.status[0], "Candidate Moved (X:9, Y:8, Frame:4)");
  EXPECT_EQ(Frames(ws.tables.vtrNodeInformation), (std::vector<float>{3, 4, 5, 7}));
  EXPECT_EQ(ws.tables.vtrNodeInformation[1].X, 9);

  ws.tables.vtrNodeInformation = {{0, 3, 1, 1}, {1, 4, 2.4f, 2.6f}, {2, 7, 3, 3}};
  MenuCommand(ws, kMenuDeleteCandidate);
  EXPECT_EQ(t.ui.status[0], "Candidate Deleted (X:2, Y:3, Frame:4)");
  EXPECT_EQ(Ids(ws.tables.vtrNodeInformation), (std::vector<int>{0, 2})) << "a deletion does not renumber";
  MenuCommand(ws, kMenuDeleteCandidate);  // nothing left in this frame: nothing changes
  EXPECT_EQ(ws.tables.vtrNodeInformation.size(), 2u);
  MenuCommand(ws, 37700);  // inside the range but not a command
  EXPECT_EQ(ws.tables.vtrNodeInformation.size(), 2u);
}

TEST(ResultPictureMenu, HitTestIsInclusiveAndTheDeletedWindowIsGreyedOut) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  OpenMemoryVideo(ws, NumberedFrames(3, 60, 40));
  ws.m_bAmendMode = true;  // the result picture's menu wins even while amending
  ws.m_bResultDrawn = ws.m_bShowingResult = true;
  ws.tables.vtrNodeInformation = {{4, 2, 20.7f, 15.2f}};
  // With N = 14 and Ww = 21: hW = 10, hN = 7.
  EXPECT_EQ(RightButtonMenu(ws, kAreaPicture, {31, 22}).size(), 0u) << "11 columns right is outside";
  std::vector<MenuItem> menu = RightButtonMenu(ws, kAreaPicture, {30, 22});
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].text, "&Delete Candidate 4 in Frame 2");
  EXPECT_EQ(menu[0].id, kMenuDeleteInResult);
  EXPECT_EQ(RightButtonMenu(ws, kAreaVideo, {30, 22}).size(), 4u) << "over the video the amend menu";

  RightButtonMenu(ws, kAreaPicture, {30, 22});
  MenuCommand(ws, kMenuDeleteInResult);
  EXPECT_TRUE(ws.tables.vtrNodeInformation.empty());
  EXPECT_EQ(t.ui.status[0], "Candidate Deleted (X:21, Y:15, Frame:2)");
  EXPECT_EQ(ws.m_strPrimary, "Result Picture");
  int grey = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool isGrey = ws.m_pResultPicture->Pixel(x, y)[0] == 51;
      const bool inWindow = x >= 10 && x <= 30 && y >= 8 && y <= 22;
      const bool onBoard = inWindow && (y - 8) % 2 == x % 2;
      EXPECT_EQ(isGrey, onBoard) << x << "," << y;
      grey += isGrey;
    }
  EXPECT_EQ(grey, 21 * 8 - 10);  // even columns hold rows 8, 10, .., 22; odd ones 9, .., 21

  // A node at the image's corner: the pattern is clipped, nothing is written outside.
  ws.tables.vtrNodeInformation = {{0, 1, 1, 1}};
  RightButtonMenu(ws, kAreaPicture, {0, 0});
  MenuCommand(ws, kMenuDeleteInResult);
  EXPECT_EQ(ws.m_pResultPicture->Pixel(0, 0)[0], 51);
}

// Stabilised, the tables hold steady positions: a node added in a frame is the clicked pixel with
// the camera's motion since frame 1 taken out, and the result picture's menu finds a node where
// the picture's background frame shows it.
TEST(AmendMenu, StabilisedClicksAreTakenInSteadyPositions) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  OpenMemoryVideo(ws, NumberedFrames(8, 60, 40));
  ws.m_bStabilize = true;
  ws.m_bManualMode = true;
  ws.m_cameraMotion = {{2, {3, -2, 1}}, {3, {1, 1, 1}}, {4, {5, 5, 0}}};  // frame 4's is too uncertain
  ws.m_nFrameNumber = 4;
  RightButtonMenu(ws, kAreaVideo, {30, 20});
  MenuCommand(ws, kMenuAddCandidate);
  ASSERT_EQ(ws.tables.vtrNodeInformation.size(), 1u);
  EXPECT_EQ(ws.tables.vtrNodeInformation[0].X, 26);
  EXPECT_EQ(ws.tables.vtrNodeInformation[0].Y, 21);

  // The background shows frame 3, where the node lies at (30, 20); 11 columns right is outside.
  ws.m_bManualMode = false;
  ws.m_bResultDrawn = ws.m_bShowingResult = true;
  ws.m_nResultBackground = 3;
  EXPECT_EQ(RightButtonMenu(ws, kAreaPicture, {41, 20}).size(), 0u);
  ASSERT_EQ(RightButtonMenu(ws, kAreaPicture, {40, 20}).size(), 1u);
  MenuCommand(ws, kMenuDeleteInResult);
  EXPECT_TRUE(ws.tables.vtrNodeInformation.empty());
  // The window greyed out where the picture shows it (columns 20 to 40), not at the steady place.
  EXPECT_EQ(ws.m_pResultPicture->Pixel(39, 22)[0], 51);
  EXPECT_NE(ws.m_pResultPicture->Pixel(17, 22)[0], 51);
}
