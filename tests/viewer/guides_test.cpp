// The guides of the window's view: every predefined view frames the whole flight, a ground lies
// under it, and the key overlay is shown at the first start only. Off, the viewer is untouched.
#include <gtest/gtest.h>

#include <cmath>

#include "support/fixtures.h"
#include "viewer/example_pitch.h"
#include "viewer/recording_layer.h"
#include "viewer/viewer.h"

namespace {

// Where the point lands in a 1000 x 1000 picture seen from camera; false behind the eye.
bool Project(const CameraSetting& camera, const SpacePoint& p, float* x, float* y) {
  const Matrix m = Multiply(ViewMatrix(camera), ProjectionMatrix());
  const float cx = p.X * m.m[0][0] + p.Y * m.m[1][0] + p.Z * m.m[2][0] + m.m[3][0];
  const float cy = p.X * m.m[0][1] + p.Y * m.m[1][1] + p.Z * m.m[2][1] + m.m[3][1];
  const float cw = p.X * m.m[0][3] + p.Y * m.m[1][3] + p.Z * m.m[2][3] + m.m[3][3];
  if (cw <= 0) return false;
  *x = (cx / cw + 1) * 500, *y = (1 - cy / cw) * 500;
  return true;
}

// The share of rows inside the picture's middle 90 %.
double ShareInside(const CameraSetting& camera, const std::vector<SpacePoint>& rows) {
  int inside = 0;
  for (const SpacePoint& p : rows) {
    float x, y;
    if (Project(camera, p, &x, &y) && x >= 50 && x <= 950 && y >= 50 && y <= 950) ++inside;
  }
  return double(inside) / double(rows.size());
}

TEST(FramedView, EveryPredefinedViewShowsTheWholeFlightFromItsOwnDirection) {
  TestWorkspace t;
  FillExamplePitch(t.ws);
  const std::vector<SpacePoint>& rows = t.ws.tables.vtr3DCoordinate;
  for (const PredefinedView& view : kPredefinedViews) {
    SCOPED_TRACE(std::string(view.name));
    const CameraSetting framed = FramedView(view.setting, rows);
    EXPECT_EQ(ShareInside(framed, rows), 1.0);
    // Tight: from much closer the flight no longer fits.
    CameraSetting closer = framed;
    closer.fDistance *= 0.6f;
    EXPECT_LT(ShareInside(closer, rows), 1.0);
    // The eye looks from where the view's own eye looks.
    const Vector3 a = EyePosition(view.setting), b = EyePosition(framed);
    const Vector3 from = Normalize({a.x - view.setting.vLookAt.x, a.y - view.setting.vLookAt.y, a.z - view.setting.vLookAt.z});
    const Vector3 to = Normalize({b.x - framed.vLookAt.x, b.y - framed.vLookAt.y, b.z - framed.vLookAt.z});
    EXPECT_NEAR(from.x * to.x + from.y * to.y + from.z * to.z, 1.0, 1e-4);
  }
  // The specified views themselves leave part of this flight outside the picture: the reason for
  // the framing.
  EXPECT_LT(ShareInside(kPredefinedViews[1].setting, rows), 1.0);
  // Nothing to frame: the view as it is.
  const CameraSetting unchanged = FramedView(kPredefinedViews[2].setting, {});
  EXPECT_EQ(unchanged.fYaw, kPredefinedViews[2].setting.fYaw);
  EXPECT_EQ(unchanged.fDistance, kPredefinedViews[2].setting.fDistance);
}

TEST(Ground, LiesFlatUnderTheFlightFromTheRubberToThePlate) {
  TestWorkspace t;
  FillExamplePitch(t.ws);
  const std::vector<float> v = GroundVertices(t.ws);
  ASSERT_FALSE(v.empty());
  ASSERT_EQ(v.size() % 6, 0u);  // segments of two points of x, y, z
  float lowestBall = 1e9f;
  for (const SpacePoint& p : t.ws.tables.vtr3DCoordinate) lowestBall = std::min(lowestBall, p.Y);
  float nearest = 1e9f, farthest = -1e9f;
  for (size_t i = 0; i < v.size(); i += 3) {
    EXPECT_EQ(v[i + 1], v[1]);  // one height
    nearest = std::min(nearest, v[i + 2]);
    farthest = std::max(farthest, v[i + 2]);
  }
  EXPECT_LT(v[1], lowestBall);
  EXPECT_LT(nearest, 0.0f);                // the mound reaches behind the rubber
  EXPECT_NEAR(farthest, 18.44f, 1e-4f);    // the plate's point
}

struct GuidedRun : testing::Test {
  TestWorkspace t;
  Workspace& ws = t.ws;
  Recording r;
  RecordingHost host{r};
  TempDir dir;
  void SetUp() override {
    host.ws = &ws;
    ws.m_szStartDir = dir.path().string();
    FillExamplePitch(ws);
  }
};

TEST_F(GuidedRun, FramesTheFlightDrawsTheGroundFirstAndShowsTheKeysOnce) {
  ws.m_bViewerGuides = true;
  host.Idle(1);
  host.Key('2');
  host.Idle(1);
  ASSERT_EQ(Run3DViewer(ws, host), S_OK);
  const CameraSetting first = FramedView(kPredefinedViews[0].setting, ws.tables.vtr3DCoordinate);
  EXPECT_FLOAT_EQ(r.drawnCameras.at(0).fDistance, first.fDistance);
  EXPECT_EQ(ws.m_camTarget.fDistance, FramedView(kPredefinedViews[1].setting, ws.tables.vtr3DCoordinate).fDistance);
  // The ground's segments come before the trail's one strip of 280 segments.
  const auto trail = std::find(r.lineSegments.begin(), r.lineSegments.end(), 280u);
  ASSERT_NE(trail, r.lineSegments.end());
  EXPECT_GT(trail - r.lineSegments.begin(), 30);
  for (auto it = r.lineSegments.begin(); it != trail; ++it) EXPECT_EQ(*it, 1u);
  ASSERT_FALSE(r.texts.empty());
  EXPECT_EQ(r.texts[0].front().text.rfind("View Rotation", 0), 0u) << "the key overlay at the first start";
  // The ball drawn larger than the specified 0.04, to read at the distance the framing takes.
  const Matrix& ballView = r.balls.at(0).at(0).view;
  const Matrix& camera = r.cameraViews.at(0);
  const float scaleX = std::sqrt(ballView.m[0][0] * ballView.m[0][0] + ballView.m[0][1] * ballView.m[0][1] +
                                 ballView.m[0][2] * ballView.m[0][2]);
  const float cameraX = std::sqrt(camera.m[0][0] * camera.m[0][0] + camera.m[0][1] * camera.m[0][1] +
                                  camera.m[0][2] * camera.m[0][2]);
  EXPECT_NEAR(scaleX / cameraX, kBallScale * kGuidedBallEnlargement, 1e-5);

  Recording second;
  RecordingHost again{second};
  again.ws = &ws;
  again.Idle(1);
  ASSERT_EQ(Run3DViewer(ws, again), S_OK);
  EXPECT_EQ(ws.m_byTextFlags & 0x80, 0);
  for (const Recording::Text& text : second.texts.at(0)) EXPECT_EQ(text.text.find("View Rotation"), std::string::npos);
}

TEST_F(GuidedRun, OffTheViewsAndTextsAreTheSpecifiedOnes) {
  host.Idle(1);
  host.Key('3');
  host.Idle(1);
  ASSERT_EQ(Run3DViewer(ws, host), S_OK);
  EXPECT_EQ(r.drawnCameras.at(0).fDistance, kPredefinedViews[0].setting.fDistance);
  EXPECT_EQ(ws.m_camTarget.fYaw, kPredefinedViews[2].setting.fYaw);
  EXPECT_EQ(ws.m_camTarget.fDistance, kPredefinedViews[2].setting.fDistance);
  for (uint32_t segments : r.lineSegments) EXPECT_EQ(segments, 280u);
  ASSERT_EQ(Run3DViewer(ws, host), S_OK);
  EXPECT_EQ(ws.m_byTextFlags, 0xFF);
}

}  // namespace
