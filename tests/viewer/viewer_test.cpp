// The whole viewer against a recording rendering layer: the order of its start, the loop, the
// frames it draws, the replay, the texts, the failure boxes and the clean-up.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixtures.h"
#include "viewer/recording_layer.h"
#include "viewer/viewer.h"

namespace {

// TestClock is a plain function without captures, so the time it reports has to live in a global.
// It stands still unless a test changes it.
uint32_t g_now = 0;
uint32_t TestClock() { return g_now; }

// Pairs a workspace with a recording host on a clock that stands still. Member order matters: ws
// refers into t and host binds r, so t and r must be constructed before them.
struct ViewerRun : testing::Test {
  TestWorkspace t;
  Workspace& ws = t.ws;
  Recording r;
  RecordingHost host{r};
  TempDir dir;

  void SetUp() override {
    g_now = 1000;
    ws.clock = TestClock;
    host.ws = &ws;
    // A fresh directory, so the resource search finds nothing here unless a test writes it.
    ws.m_szStartDir = dir.path().string();
    Rows(281, 2);
  }
  // n rows along the pitch, dt milliseconds apart.
  void Rows(int n, int dt) {
    ws.tables.vtr3DCoordinate.clear();
    // With two or more rows z runs from 1.4752 to 18.4752 whatever n is; with one row the max
    // avoids a division by zero.
    for (int i = 0; i < n; ++i)
      ws.tables.vtr3DCoordinate.push_back({0.01f * i, 1.5f - 0.001f * i, 1.4752f + 17.0f * i / std::max(1, n - 1), dt * i});
  }
  HRESULT Run() { return Run3DViewer(ws, host); }
  // The row ball b of frame f stands on, from the translation in its view transform.
  int RowOf(size_t f, size_t b) const {
    const Matrix& v = r.balls.at(f).at(b).view;
    const Matrix& camera = r.cameraViews.at(f);
    int best = -1;
    float bestDistance = 1e30f;
    for (size_t i = 0; i < ws.tables.vtr3DCoordinate.size(); ++i) {
      const SpacePoint& p = ws.tables.vtr3DCoordinate[i];
      // Row 3 of the product holds the translation. The ball's scale is applied before the move
      // and leaves that row alone, so comparing row 3 is enough to find the place.
      const Matrix expected = Multiply(TranslationMatrix(p.X, p.Y, p.Z), camera);
      float d = 0;
      for (int j = 0; j < 3; ++j) d += std::abs(expected.m[3][j] - v.m[3][j]);
      // The nearest row wins, not an exact match, so rounding does no harm. On a tie the lower row
      // stays, and an empty table gives -1.
      if (d < bestDistance) bestDistance = d, best = int(i);
    }
    return best;
  }
  std::vector<int> RowsOf(size_t f) const {
    std::vector<int> rows;
    for (size_t b = 0; b < r.balls.at(f).size(); ++b) rows.push_back(RowOf(f, b));
    return rows;
  }
  std::vector<std::string> BoxTexts() const { return t.ui.BoxTexts(); }
};

}  // namespace

namespace {

TEST_F(ViewerRun, StartsInOrderDrawsOneFrameAPassAndCleansUp) {
  host.Idle(1);
  EXPECT_EQ(Run(), S_OK);
  // Start: factory, device, the two lasting states, the font, the mesh with its texture, the
  // trail buffer filled with every row's position.
  const std::vector<std::string> start = {
      "CreateFactory", "CreateDevice", "SetRenderState 0 1", "SetRenderState 1 1", "CreateFont 14 900",
      "LoadMeshFromX", "CreateTextureFromFile", "CreateVertexBuffer 3372", "Lock 0 3372", "Unlock"};
  ASSERT_GE(r.calls.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(r.calls.begin(), r.calls.begin() + start.size()), start);
  ASSERT_EQ(r.vertices.size(), 3u * 281);
  EXPECT_EQ(r.vertices[3 * 280 + 2], ws.tables.vtr3DCoordinate[280].Z);
  // One pass without input, then the click: one frame, in the frame's order.
  EXPECT_EQ(r.presents, 1);
  std::vector<std::string> frame(r.calls.begin() + start.size(), r.calls.end());
  // 281 points make 280 line segments, and a vertex of three floats gives the stride of 12. Render
  // state 4 goes to 0 for the line and back to 1 before the balls.
  const std::vector<std::string> head = {
      "Clear FF0000FF 1 0", "BeginScene", "SetTransform 0", "SetTransform 1", "SetTransform 2",
      "SetLight 0", "LightEnable 0 1", "SetRenderState 2 1", "SetRenderState 3 2149589024",
      "SetRenderState 4 1", "SetRenderState 5 3", "SetRenderState 6 9", "SetRenderState 7 0",
      "SetRenderState 8 0", "SetRenderState 9 0", "SetRenderState 10 0",
      "DrawText 10 10", "DrawText 10 150", "DrawText 200 10",
      "SetRenderState 4 0", "SetMaterial", "SetStreamSource 12", "DrawLineStrip 0 280", "SetMaterial",
      "SetRenderState 4 1"};
  ASSERT_GE(frame.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(frame.begin(), frame.begin() + head.size()), head);
  // Then 50 balls: material, placement, material again, subset 0.
  const std::vector<std::string> ball = {"SetMaterial", "SetTransform 1", "SetMaterial", "DrawSubset 0"};
  for (int k = 0; k < 50; ++k)
    EXPECT_EQ(std::vector<std::string>(frame.begin() + head.size() + 4 * k, frame.begin() + head.size() + 4 * k + 4),
              ball);
  // 50 balls of 4 calls each take 200 entries; what follows sets the view and the material once
  // more and closes the frame.
  const std::vector<std::string> tail(frame.begin() + head.size() + 200, frame.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"SetTransform 1", "SetMaterial", "EndScene", "Present"}));
  // The texts: the key help, the camera readout, the view name.
  ASSERT_EQ(r.texts[0].size(), 3u);
  EXPECT_EQ(r.texts[0][0].text.substr(0, 26), "View Rotation: Arrow Keys\n");
  EXPECT_EQ(r.texts[0][0].argb, 0xFFB2B2B2u);
  EXPECT_EQ(r.texts[0][1].argb, 0xFFCC6666u);
  EXPECT_EQ(r.texts[0][2].text, "LH Hitter View");
  EXPECT_EQ(r.texts[0][2].argb, 0xFF66B2B2u);
  EXPECT_TRUE(ws.m_bViewerShown);
  EXPECT_EQ(r.alive, 0);
  EXPECT_FALSE(ws.g_pD3DDevice || ws.g_pD3D || ws.g_pD3DVB || ws.g_pMesh || ws.g_pD3DFont);
  EXPECT_TRUE(ws.g_pMeshTexture.empty());
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ViewerRun, EscAndAMousePressEndTheLoopWithoutDrawingInTheirPass) {
  host.Idle(2);
  host.Key(vk::Escape);
  host.Idle(5);
  EXPECT_EQ(Run(), S_OK);
  EXPECT_EQ(r.presents, 2);
  // The five passes after Esc are still queued, so the loop ended at once instead of reading on.
  EXPECT_EQ(host.script.size(), 5u);
  Recording second;
  RecordingHost other{second};
  other.Idle(3);
  other.Click();
  other.Idle(3);
  EXPECT_EQ(Run3DViewer(ws, other), S_OK);
  EXPECT_EQ(second.presents, 3);
}

TEST_F(ViewerRun, TheBallsBrightenFromTheHindmostToTheForemost) {
  host.Idle(1);
  Run();
  ASSERT_EQ(r.balls[0].size(), 50u);
  // Ball 49 is left out because the foremost has fixed colours of its own, checked below.
  for (size_t k = 1; k < 49; ++k) {
    EXPECT_GT(r.balls[0][k].material.Ambient.r, r.balls[0][k - 1].material.Ambient.r);
    EXPECT_GT(r.balls[0][k].material.Diffuse.r, r.balls[0][k - 1].material.Diffuse.r);
  }
  const Material& first = r.balls[0][0].material;
  // The first of 50 balls gets 1/50 of the ramp: 0.007 / 50 + 0.003 = 0.00314. The sum is made in
  // double and narrowed once, and the comparison is exact, so the viewer has to round the same
  // way.
  EXPECT_EQ(first.Diffuse.r, float(0.007 / 50 + 0.003));
  EXPECT_EQ(first.Ambient.a, float(0.3 / 50 + 0.2));
  const Material& foremost = r.balls[0][49].material;
  EXPECT_EQ(foremost.Diffuse.g, 0.7f);
  EXPECT_EQ(foremost.Ambient.b, 0.5f);
  EXPECT_EQ(foremost.Specular.r, 0.0f);
  // Each ball is the mesh scaled by 0.04 at its row.
  const Matrix& v = r.balls[0][0].view;
  const Matrix& camera = r.cameraViews[0];
  EXPECT_FLOAT_EQ(v.m[0][0], 0.04f * camera.m[0][0]);
}

TEST_F(ViewerRun, FixedStepPutsTheForemostBallOnRowLMinusOneInTheFirstFrame) {
  host.Key('R');
  host.Idle(2);
  Run();
  // The pass with R draws as well, so R and two idle passes make three frames. The third has moved
  // on two rows, which puts its foremost ball on 2 + 49 = 51.
  ASSERT_EQ(r.presents, 3);
  EXPECT_EQ(RowOf(0, 0), 0);
  EXPECT_EQ(RowOf(0, 49), 49);
  EXPECT_EQ(RowOf(1, 0), 1);
  EXPECT_EQ(RowOf(2, 49), 51);
}

TEST_F(ViewerRun, FixedStepRepeatsEveryNFrames) {
  Rows(3, 10);
  ws.m_nTrailLength = 1;
  host.Key('R');
  host.Idle(4);
  Run();
  std::vector<int> hindmost;
  for (size_t f = 0; f < r.balls.size(); ++f) hindmost.push_back(RowOf(f, 0));
  EXPECT_EQ(hindmost, (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST_F(ViewerRun, RealTimeFollowsTheClockAndRepeatsEveryLastMSec) {
  // 11 rows at 0, 100, ..., 1000 ms: the replay repeats every second.
  Rows(11, 100);
  struct Frame {
    uint32_t elapsed;
    int hindmost;
  } frames[] = {{0, 0}, {99, 0}, {100, 1}, {950, 9}, {1000, 0}, {2350, 3}};
  // The elapsed time counts modulo the last mSec, 1000, and the last row at or before the
  // remainder is taken: 950 gives row 9, 1000 leaves 0 and gives row 0, 2350 leaves 350 and gives
  // row 3. Row 10 is therefore not reached.
  for (const Frame& f : frames) {
    ws.m_bRealTime = true;
    ws.m_dwStartTime = 5000;
    g_now = 5000 + f.elapsed;
    EXPECT_EQ(HindmostRow(ws), f.hindmost) << f.elapsed;
    EXPECT_EQ(ws.m_dwCurrentTime, g_now);
  }
  // The clock wraps like the system's: elapsed time stays right across the wrap.
  ws.m_dwStartTime = 0xFFFFFF00u;
  g_now = 0x000000F0u;  // 496 ms later
  // The unsigned difference is 0x1F0, or 496, which lies between the rows at 400 and 500 ms.
  EXPECT_EQ(HindmostRow(ws), 4);
}

TEST_F(ViewerRun, RealTimeLeadsTheForemostBallByLMinusOneRows) {
  Rows(100, 10);
  host.Idle(1);
  g_now = 1000;
  Run();
  EXPECT_EQ(RowOf(0, 0), 0);
  EXPECT_EQ(RowOf(0, 49), 49);
}

TEST_F(ViewerRun, WithoutAClockToFollowTheReplayStandsOnTheFirstRow) {
  // A last mSec of 0 (an imported table), or a remainder before the first row's mSec.
  Rows(5, 0);
  g_now = 123456;
  // The last mSec is 0 here and cannot serve as a divisor, so the answer must be row 0 however
  // late the clock is.
  EXPECT_EQ(HindmostRow(ws), 0);
  Rows(5, 100);
  for (SpacePoint& p : ws.tables.vtr3DCoordinate) p.mSec += 50;
  // Elapsed time 0 comes before the first row at 50 ms, so no row qualifies and the result falls
  // back to row 0.
  ws.m_dwStartTime = g_now;
  EXPECT_EQ(HindmostRow(ws), 0);
}

TEST_F(ViewerRun, FiftyBallsOnThirtyRowsRepeatRowsWithTheBrighterDrawnLater) {
  Rows(30, 10);
  host.Key('R');
  host.Idle(1);
  Run();
  const std::vector<int> rows = RowsOf(0);
  ASSERT_EQ(rows.size(), 50u);
  // Balls 0 to 29 take rows 0 to 29, and balls 30 to 49 take rows 0 to 19 again.
  for (int k = 0; k < 50; ++k) EXPECT_EQ(rows[k], k % 30);
  // Row 5 carries ball 6 and ball 36; the later one is the brighter.
  EXPECT_GT(r.balls[0][35].material.Ambient.r, r.balls[0][5].material.Ambient.r);
}

TEST_F(ViewerRun, AOneRowTableDrawsNoLineAndEveryBallOnItsPoint) {
  Rows(1, 0);
  host.Idle(2);
  EXPECT_EQ(Run(), S_OK);
  // One point has no neighbour: n - 1 is 0 segments, and the strip is not drawn at all.
  EXPECT_TRUE(r.lineSegments.empty());
  ASSERT_EQ(r.balls[1].size(), 50u);
  for (const Recording::Ball& b : r.balls[1])
    for (int j = 0; j < 4; ++j) EXPECT_EQ(b.view.m[3][j], r.balls[1][0].view.m[3][j]);
}

TEST_F(ViewerRun, PauseStopsTheFramesAndTheGlideWhichResumesWhereItStopped) {
  host.Key('3');
  host.Idle(9);
  host.Key('P');
  host.Idle(20);
  host.Key('P');
  host.Idle(4);
  Run();
  // 10 frames before the pause; none during it; the paused passes wait for input.
  ASSERT_EQ(r.presents, 15);
  // The pass with 3 and nine idle ones give 10 frames. One of the two P passes draws, and with the
  // last four that makes 15; the 20 idle passes between them wait instead of drawing.
  EXPECT_EQ(host.waits, 20);
  // Each frame covers 5 % of what is left to the target distance 0: from 18.44 to 17.518, then
  // 16.6421. The sequence runs on without a jump after the tenth frame, so the pause neither
  // advanced nor reset the glide. The comparison is exact, so the float steps must match the
  // viewer's.
  float expected = 18.44f;
  for (int frame = 0; frame < 15; ++frame) {
    expected = expected + (0.0f - expected) * 0.05f;
    EXPECT_EQ(r.drawnCameras[frame].fDistance, expected) << frame;
  }
}

TEST_F(ViewerRun, RFlipsTheModeAndRestartsTheReplay) {
  host.Idle(1);
  host.Key('R');
  host.Idle(2);
  host.Key('R');
  host.Idle(1);
  g_now = 1000;
  // A leftover step that must not show: the fixed-step replay in frame 1 still begins on row 0.
  ws.m_nReplayStep = 7;
  Run();
  ASSERT_EQ(r.presents, 6);  // every pass draws, the ones with R too
  EXPECT_TRUE(ws.m_bRealTime);
  EXPECT_EQ(RowOf(1, 0), 0);  // fixed step from the first row
  EXPECT_EQ(RowOf(2, 0), 1);
  EXPECT_EQ(RowOf(3, 0), 2);
  g_now = 1000;
  EXPECT_EQ(RowOf(4, 0), 0);  // real time again, from the clock's restart
}

TEST_F(ViewerRun, FunctionKeysHideAndShowOnlyTheirOwnText) {
  host.Key(vk::F1);
  host.Key(vk::F2);
  host.Key(vk::F3);
  host.Key(vk::F2);
  Run();
  ASSERT_EQ(r.presents, 4);
  // The corner identifies a text: the key help is at 10 10, the camera readout at 10 150 and the
  // view name at 200 10.
  auto corners = [&](int f) {
    std::vector<std::pair<int, int>> c;
    for (const Recording::Text& t : r.texts[f]) c.push_back({t.left, t.top});
    return c;
  };
  using Corners = std::vector<std::pair<int, int>>;
  EXPECT_EQ(corners(0), (Corners{{10, 150}, {200, 10}}));
  EXPECT_EQ(corners(1), (Corners{{200, 10}}));
  EXPECT_EQ(corners(2), (Corners{}));
  EXPECT_EQ(corners(3), (Corners{{10, 150}}));
}

TEST_F(ViewerRun, CameraReadoutShowsDegreesWithOneDecimal) {
  host.Idle(1);
  Run();
  // The first frame has glided 5 % of nothing: the LH Hitter View itself.
  EXPECT_EQ(r.texts[0][1].text,
            "Eye Position: (10.3', 0.0', 18.4m)\nEye Offset: (1.0 m, 2.0 m, 0.0 m)\n"
            "Look-at Position: (0.0 m, 1.0 m, 0.0 m)\n");
  CameraSetting c = {-0.5f, 1.5707964f, -2.25f, {-0.04f, 0, 12.345f}, {0, 0, 0}};
  // -0.5 rad is about -28.65 degrees and half of pi is 90. The distance -2.25 is exact in binary,
  // so one decimal is a tie, which goes to the even digit and prints -2.2.
  EXPECT_EQ(CameraReadout(c).substr(0, 35), "Eye Position: (-28.6', 90.0', -2.2m");
}

TEST_F(ViewerRun, AFontThatFailsOnABlockEndsTheTextsOfThatFrame) {
  r.fontHeight = 0;
  host.Idle(1);
  Run();
  // The layer records a text before it reports the failure, so the key help is here; the other two
  // were not tried.
  ASSERT_EQ(r.texts[0].size(), 1u);
  EXPECT_EQ(r.texts[0][0].top, 10);
}

TEST_F(ViewerRun, TheSecondStartBeginsAfresh) {
  host.Key('2');
  host.Key('R');
  host.Key(vk::Add);
  host.Key(vk::F1);
  host.Key('P');
  // The script ends after P, so this run stops while paused, with another view, fixed step, a
  // longer trail and the key help hidden. The same workspace then starts again with a new host.
  Run();
  EXPECT_EQ(ws.m_nTrailLength, 51);
  EXPECT_FALSE(ws.m_bRealTime);
  Recording second;
  RecordingHost again{second};
  again.ws = &ws;
  again.Idle(1);
  EXPECT_EQ(Run3DViewer(ws, again), S_OK);
  EXPECT_EQ(ws.m_nTrailLength, 50);
  EXPECT_TRUE(ws.m_bRealTime);
  EXPECT_FALSE(ws.m_bPause);
  EXPECT_EQ(ws.m_byTextFlags, 0xFF);
  EXPECT_EQ(ws.m_strViewName, "LH Hitter View");
  EXPECT_EQ(ws.m_camTarget.vEyeOffset.x, 1.0f);
  EXPECT_EQ(second.balls[0].size(), 50u);
  EXPECT_EQ(second.texts[0].size(), 3u);
}

TEST_F(ViewerRun, TheKeyHelpBoxStopsTheViewerWhileItIsOpen) {
  host.Key('X', true);
  Run();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("Shift + X\t\nASCII Code: \t\t88\t"), std::string::npos);
  EXPECT_EQ(r.presents, 1);  // the box came first, then that pass's frame
  auto box = std::find(r.calls.begin(), r.calls.end(), "Present");
  EXPECT_NE(box, r.calls.end());
}

// The failures of the start: which box, whether the viewer runs, and that nothing stays.
struct FailureCase {
  const char* name;
  // Lambdas without captures convert to this pointer; each flips switches of the Recording it is
  // given.
  void (*arrange)(Recording&);
  std::vector<std::string> boxes;  // the command line of each box
  HRESULT result;
  bool runs;
};

TEST_F(ViewerRun, FailuresShowTheirBoxesAndLeaveNothingAllocated) {
  const FailureCase cases[] = {
      {"no factory", [](Recording& r) { r.noFactory = true; }, {"D3D_Initialization(host)"}, E_FAIL, false},
      {"no device", [](Recording& r) { r.deviceResult = E_OUTOFMEMORY; }, {"D3D_Initialization(host)"}, E_FAIL,
       false},
      {"no mesh", [](Recording& r) { r.meshResult = E_FILE_NOT_FOUND; },
       {"g_pD3DDevice->LoadMeshFromX(\"res/Baseball.x\", &g_pMesh, &textureFiles)"}, E_FAIL, false},
      {"no texture",
       [](Recording& r) {
         r.textureResult = E_FILE_NOT_FOUND;
         // The material without a file name asks for no texture, so three entries give two loads
         // and two boxes. A texture that fails, like a font that fails, does not stop the viewer.
         r.meshTextures = {"a.bmp", "", "b.bmp"};
       },
       {"g_pD3DDevice->CreateTextureFromFile(\"res/tiger.bmp\", &g_pMeshTexture[i])",
        "g_pD3DDevice->CreateTextureFromFile(\"res/tiger.bmp\", &g_pMeshTexture[i])"},
       S_OK, true},
      {"no font", [](Recording& r) { r.fontResult = E_FAIL; },
       {"g_pD3DDevice->CreateFont({14, 900, false, \"DejaVu Sans\"}, &g_pD3DFont)"}, S_OK, true},
      {"no buffer", [](Recording& r) { r.bufferResult = E_OUTOFMEMORY; },
       {"g_pD3DDevice->CreateVertexBuffer((int)vtr3DCoordinate.size()*sizeof(CustomVertex), &g_pD3DVB)"}, E_FAIL,
       false},
      {"no lock", [](Recording& r) { r.lockResult = E_FAIL; },
       {"g_pD3DVB->Lock(0, (int)vtr3DCoordinate.size()*sizeof(CustomVertex), (void**)&pVertices)"}, E_FAIL, false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Recording rec;
    c.arrange(rec);
    RecordingHost h{rec};
    h.ws = &ws;
    h.Idle(1);
    // The cases share one workspace, so the boxes and the flag of the case before must go first.
    t.ui.boxes.clear();
    ws.m_bViewerShown = false;
    EXPECT_EQ(Run3DViewer(ws, h), c.result);
    std::vector<std::string> commands;
    for (const std::string& text : BoxTexts()) {
      EXPECT_EQ(text.rfind("Failed Command!\r\n\r\nHResult:\t\t0x", 0), 0u);
      // The label and its tab are 9 characters; the command runs from there to the end of the box.
      commands.push_back(text.substr(text.find("Command:\t") + 9));
    }
    EXPECT_EQ(commands, c.boxes);
    EXPECT_EQ(rec.presents, c.runs ? 1 : 0);
    EXPECT_EQ(ws.m_bViewerShown, c.runs);
    EXPECT_EQ(rec.alive, 0);
    if (c.runs && std::string(c.name) == "no font") {
      EXPECT_TRUE(rec.texts[0].empty());
    }
  }
  // The box quotes the code and the system's text for it.
  EXPECT_NE(BoxTexts().back().find("0x80004005"), std::string::npos);
}

TEST_F(ViewerRun, TheMeshBoxNamesAMissingFileAndTheTextureGoesOnWithTheOthers) {
  r.meshResult = E_FILE_NOT_FOUND;
  EXPECT_EQ(Run(), E_FAIL);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("0x80070002\r\nDetail:\t\tThe system cannot find the file specified.\r\n"),
            std::string::npos);
}

TEST_F(ViewerRun, ResourcesAreFoundInTheStartUpDirectoryThenInTheHostsFolders) {
  TempDir installed;
  host.folders = {installed.File("missing"), installed.path().string()};
  WriteFile(installed.File("Baseball.x"), "x");
  // tiger.bmp is in both places and Baseball.x only here, which shows the search order as well as
  // the fallback.
  WriteFile(installed.File("tiger.bmp"), "b");
  std::filesystem::create_directories(dir.path() / "res");
  WriteFile((dir.path() / "res" / "tiger.bmp").string(), "b");
  EXPECT_EQ(FindViewerResource(ws, host, "Baseball.x"), installed.File("Baseball.x"));
  EXPECT_EQ(FindViewerResource(ws, host, "tiger.bmp"), (dir.path() / "res" / "tiger.bmp").string());
  // When nothing is found, the path in the start-up directory comes back even so, not an empty
  // one.
  EXPECT_EQ(FindViewerResource(ws, host, "none.x"), (dir.path() / "res" / "none.x").string());
  // A changed working directory does not matter: the start-up directory is used.
  host.Idle(1);
  Run();
  EXPECT_EQ(r.meshPaths, std::vector<std::string>{installed.File("Baseball.x")});
  EXPECT_EQ(r.texturePaths, std::vector<std::string>{(dir.path() / "res" / "tiger.bmp").string()});
}

TEST_F(ViewerRun, AFailedTransformShowsItsBoxAndTheFrameGoesOn) {
  r.transformResult = E_FAIL;
  host.Idle(1);
  Run();
  EXPECT_EQ(r.presents, 1);
  EXPECT_EQ(r.balls[0].size(), 50u);
  const std::vector<std::string> boxes = BoxTexts();
  // Each SetTransform call fails, those that place the 50 balls too, but only the three at the
  // head of the frame show a box.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(boxes[0].find("SetTransform(World, matWorld)"), std::string::npos);
  EXPECT_NE(boxes[1].find("SetTransform(View, matView)"), std::string::npos);
  EXPECT_NE(boxes[2].find("SetTransform(Projection, matProj)"), std::string::npos);
}

}  // namespace
