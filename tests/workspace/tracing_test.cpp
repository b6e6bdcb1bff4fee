// The Tracing group's commands and what they report.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixtures.h"
#include "workspace/commands.h"

// Runs the Tracing commands on a test workspace and checks the tables, the information text and
// what the user is told. m_strTraceSource names the table a command works on, and the text in
// m_strInfo changes only when a display or a successful import rebuilds it. File dialogs take
// their answers in order from ui.files, while message boxes pile up in ui.boxes over a whole test,
// so later counts include earlier failures.
TEST(Tracing, DisplayClearDisplayShowsTheHeaderOnly) {
  TestWorkspace t;
  t.ws.tables.vtrCandidateInformation = {{0, 1, 2, 3}};
  CmdTracingDisplay(t.ws);
  EXPECT_EQ(t.ws.m_strInfo, "Candidate Information:\r\n[ID]\t[Frame]\t[X]\t[Y]\r\n\r\n0\t1.00\t2.00\t3.00\r\n");
  const std::string shown = t.ws.m_strInfo;
  CmdTracingClear(t.ws);
  EXPECT_EQ(t.ws.m_strInfo, shown) << "Clear keeps the information box's text";
  EXPECT_TRUE(t.ws.tables.vtrCandidateInformation.empty());
  CmdTracingDisplay(t.ws);
  EXPECT_EQ(t.ws.m_strInfo, "Candidate Information:\r\n[ID]\t[Frame]\t[X]\t[Y]\r\n\r\n");
  // An unknown table name replaces the shown text with an empty one instead of leaving the
  // previous table on view.
  t.ws.m_strTraceSource = "No Such Table";
  CmdTracingDisplay(t.ws);
  EXPECT_EQ(t.ws.m_strInfo, "");
}

TEST(Tracing, ExportAndImportReportAsTheButtonsDo) {
  TestWorkspace t;
  TempDir dir;
  Workspace& ws = t.ws;
  ws.tables.vtrBallTrajectory = {{0, 1, 2, 3, 4, 5}};
  ws.m_strTraceSource = "Ball Trajectory";
  t.ui.files = {dir.File("route.txt")};
  CmdTracingExport(ws);
  EXPECT_EQ(ReadFile(dir.File("route.txt")), TableFileText(ws.tables, "Ball Trajectory"));
  EXPECT_EQ(t.ui.dialogs.back().title, "Zelvaro - Save Text File...");
  EXPECT_TRUE(t.ui.boxes.empty()) << "no message on success";

  // Into another table: refused, nothing changes.
  ws.m_strTraceSource = "Candidate Relationship";
  ws.tables.vtrCandidateRelationship = {{7, 7, 7, 7, 7, 7}};
  t.ui.files = {dir.File("route.txt")};
  CmdTracingImport(ws);
  EXPECT_EQ(t.ui.dialogs.back().title, "Zelvaro - Open Text File...");
  EXPECT_EQ(t.ui.BoxTexts().back(), "The file is not for Candidate Relationship!");
  EXPECT_EQ(ws.tables.vtrCandidateRelationship[0].ID, 7);

  // The tag is right but the two lines after it are absent, so this is a format error and not a
  // file for another table.
  WriteFile(dir.File("bad.txt"), "Candidate Relationship:\n");
  t.ui.files = {dir.File("bad.txt")};
  CmdTracingImport(ws);
  EXPECT_EQ(t.ui.BoxTexts().back(), "Error File Format!");

  // Emptied first, so that the single row found afterwards can only have come from the file.
  ws.tables.vtrBallTrajectory.clear();
  ws.m_strTraceSource = "Ball Trajectory";
  t.ui.files = {dir.File("route.txt")};
  CmdTracingImport(ws);
  EXPECT_EQ(t.ui.status[0], "Ball Trajectory Data Imported Successfully!");
  EXPECT_EQ(ws.m_strStatus, "Ball Trajectory Data Imported Successfully!");
  ASSERT_EQ(ws.tables.vtrBallTrajectory.size(), 1u);
  EXPECT_EQ(ws.m_strInfo, TableText(ws.tables, "Ball Trajectory")) << "the imported table is shown";
  // The two boxes are the refusals above; a successful import reports through the status line
  // only.
  EXPECT_EQ(t.ui.boxes.size(), 2u);
}

TEST(Tracing, UnreadableAndUnwritableFilesAreReportedAndChangeNothing) {
  TestWorkspace t;
  TempDir dir;
  Workspace& ws = t.ws;
  ws.tables.vtrCandidateInformation = {{0, 1, 2, 3}};
  // The second answer is a folder, which exists but cannot be read as a file; each failure adds
  // one box.
  t.ui.files = {dir.File("missing.txt"), dir.path().string()};
  CmdTracingImport(ws);
  CmdTracingImport(ws);
  ASSERT_EQ(t.ui.boxes.size(), 2u);
  EXPECT_NE(t.ui.boxes[0].text.find("missing.txt"), std::string::npos);
  EXPECT_EQ(ws.tables.vtrCandidateInformation.size(), 1u);

  t.ui.files = {dir.File("no/such/folder/x.txt")};
  CmdTracingExport(ws);
  ASSERT_EQ(t.ui.boxes.size(), 3u);
  EXPECT_EQ(t.ui.boxes[2].icon, BoxIcon::Error);
  // Export does not create absent parent folders, so not even the first one may appear.
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));

  t.ui.files = {std::nullopt};  // cancelled: nothing read, no message
  CmdTracingImport(ws);
  EXPECT_EQ(t.ui.boxes.size(), 3u);
}
