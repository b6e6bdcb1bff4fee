// The camera: its glide, the keys' steps and limits, the predefined views and the matrices.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "support/fixtures.h"
#include "viewer/viewer.h"

namespace {

// Resets the viewer state before each test, so keys start from the same camera. The reference ws
// must stay declared after t, which it is bound to. Press sends a key without Ctrl, the last
// argument of the handler.
struct KeysTest : testing::Test {
  TestWorkspace t;
  Workspace& ws = t.ws;
  void SetUp() override { ResetViewerState(ws); }
  void Press(int key, int times = 1, bool shift = false) {
    for (int i = 0; i < times; ++i) HandleViewerKey(ws, key, shift, false);
  }
};

// Multiplies the point as a row vector with w = 1, so the translation sits in row 3 of the matrix.
// The result is not divided by w; a caller that needs w passes a pointer for it.
Vector3 Apply(const Matrix& m, Vector3 v, float* w = nullptr) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + m.m[3][j];
  if (w) *w = r[3];
  return {r[0], r[1], r[2]};
}

TEST_F(KeysTest, HoldingUpStopsTheTargetPitchAtTheFloatNearestHalfPi) {
  // 600 steps of 0.003 add up to 1.8, more than π/2 (about 1.5708), so the limit is reached and
  // not just approached.
  Press(vk::Up, 600);
  EXPECT_EQ(std::bit_cast<uint32_t>(ws.m_camTarget.fPitch), std::bit_cast<uint32_t>(1.5707964f));
  // With Shift the step is about 0.03, so 1200 presses could travel 36, far beyond the whole range
  // from one limit to the other.
  Press(vk::Down, 1200, true);
  EXPECT_EQ(ws.m_camTarget.fPitch, -1.5707964f);
  // The drawn pitch follows from below and never passes the limit.
  Press(vk::Up, 1200, true);
  // The key presses moved only the target, so the drawn pitch still has its old value and the loop
  // can watch the whole climb.
  float last = ws.m_camSmoothed.fPitch;
  for (int frame = 0; frame < 400; ++frame) {
    SmoothCamera(ws.m_camSmoothed, ws.m_camTarget);
    EXPECT_GE(ws.m_camSmoothed.fPitch, last);
    EXPECT_LE(ws.m_camSmoothed.fPitch, kHalfPi);
    last = ws.m_camSmoothed.fPitch;
  }
  EXPECT_NEAR(last, kHalfPi, 1e-5);
}

// One key press and the single change expected from it. Either member is set, or axis is set
// together with lookAt and perhaps eye; the unused pointer is null and must not be applied.
struct StepCase {
  int key;
  bool shift;
  float CameraSetting::*member;  // or null for the vectors below
  float Vector3::*axis;
  bool eye, lookAt;
  float change;
};

TEST_F(KeysTest, EveryCameraKeyChangesItsMembersByItsStep) {
  // These are exact floats, since the test compares without tolerance: bigTurn is the float just
  // above 0.03f and bigMove the one just below 0.3f, so rounder literals would fail.
  const float turn = 0.003f, bigTurn = 0.030000001f, move = 0.029999999f, bigMove = 0.29999998f;
  const StepCase cases[] = {
      {vk::Left, false, &CameraSetting::fYaw, nullptr, false, false, turn},
      {vk::Right, true, &CameraSetting::fYaw, nullptr, false, false, -bigTurn},
      {vk::Up, false, &CameraSetting::fPitch, nullptr, false, false, turn},
      {vk::Down, true, &CameraSetting::fPitch, nullptr, false, false, -bigTurn},
      {'E', false, &CameraSetting::fDistance, nullptr, false, false, move},
      {'Q', true, &CameraSetting::fDistance, nullptr, false, false, -bigMove},
      {'A', false, nullptr, &Vector3::x, true, true, move},
      {'D', true, nullptr, &Vector3::x, true, true, -bigMove},
      {'W', false, nullptr, &Vector3::y, true, true, move},
      {'S', false, nullptr, &Vector3::y, true, true, -move},
      {'L', false, nullptr, &Vector3::x, false, true, move},
      {'J', true, nullptr, &Vector3::x, false, true, -bigMove},
      {'I', false, nullptr, &Vector3::y, false, true, move},
      {'K', false, nullptr, &Vector3::y, false, true, -move},
      {'U', true, nullptr, &Vector3::z, false, true, bigMove},
      {'O', false, nullptr, &Vector3::z, false, true, -move},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.key);
    // From zero the target ends up equal to the step itself, with no rounding from an addition,
    // and no case inherits the change of the one before.
    ws.m_camTarget = {0, 0, 0, {0, 0, 0}, {0, 0, 0}};
    Press(c.key, 1, c.shift);
    // Starts at zero and receives only the listed change. For 'A' both vEyeOffset.x and vLookAt.x
    // become 0.03, so eye and look-at point move together; for 'L' only vLookAt.x does.
    CameraSetting expected = {0, 0, 0, {0, 0, 0}, {0, 0, 0}};
    if (c.member) expected.*c.member = c.change;
    if (c.eye) expected.vEyeOffset.*c.axis = c.change;
    if (c.lookAt) expected.vLookAt.*c.axis = c.change;
    const CameraSetting& got = ws.m_camTarget;
    EXPECT_EQ(got.fYaw, expected.fYaw);
    EXPECT_EQ(got.fPitch, expected.fPitch);
    EXPECT_EQ(got.fDistance, expected.fDistance);
    // Checking all three axes of both vectors also catches a key that moves an axis it should
    // leave alone.
    for (float Vector3::*a : {&Vector3::x, &Vector3::y, &Vector3::z}) {
      EXPECT_EQ(got.vEyeOffset.*a, expected.vEyeOffset.*a);
      EXPECT_EQ(got.vLookAt.*a, expected.vLookAt.*a);
    }
    // The keys change only the target; the drawn camera glides later.
    EXPECT_EQ(ws.m_camSmoothed.fDistance, 18.44f);
  }
}

TEST_F(KeysTest, DistanceHasNoLowerBound) {
  ws.m_camTarget.fDistance = 0.1f;
  // Two large steps take 0.1 to about -0.5, past zero, so a clamp at zero would fail the check.
  Press('Q', 2, true);
  EXPECT_LT(ws.m_camTarget.fDistance, -0.4f);
}

TEST_F(KeysTest, PitcherViewGlidesOverManyFramesShrinkingTheDistanceAndTurningTheYaw) {
  Press('3');
  EXPECT_EQ(ws.m_strViewName, "Pitcher View");
  EXPECT_EQ(ws.m_camTarget.fYaw, 3.3215928f);
  EXPECT_EQ(ws.m_camSmoothed.fDistance, 18.44f);  // the drawn camera has not moved yet
  float distance = ws.m_camSmoothed.fDistance;
  // The distance loses 5 % a frame: 18.44 becomes 17.52 after one frame, about 6.6 after 20 and
  // about 0.00065 after 200, which is why the limits here are 5 and 0.001.
  for (int frame = 1; frame <= 200; ++frame) {
    SmoothCamera(ws.m_camSmoothed, ws.m_camTarget);
    EXPECT_LT(ws.m_camSmoothed.fDistance, distance);
    distance = ws.m_camSmoothed.fDistance;
    if (frame == 1) {
      EXPECT_FLOAT_EQ(distance, 18.44f * 0.95f);
    }
    if (frame == 20) {
      EXPECT_GT(distance, 5.0f);  // still on the way after 20 frames
    }
  }
  EXPECT_LT(distance, 0.001f);
  // The target yaw 3.3215928 is π + 0.18, so taking off 0.18 must leave π once the glide has
  // settled.
  EXPECT_NEAR(ws.m_camSmoothed.fYaw - 0.18f, 3.14159265f, 1e-3);
  EXPECT_NEAR(ws.m_camSmoothed.vLookAt.z, 18.44f, 1e-3);
}

TEST_F(KeysTest, PredefinedViewsPutTheEyeWhereTheyShould) {
  struct Case {
    int key;
    const char* name;
    Vector3 eye, lookAt;
  } cases[] = {
      {'1', "LH Hitter View", {4.30f, 2, 18.14f}, {0, 1, 0}},
      {'2', "RH Hitter View", {2.30f, 2, 18.14f}, {0, 1, 0}},
      {'3', "Pitcher View", {0, 2, 0}, {0, 0.5f, 18.44f}},
  };
  for (const Case& c : cases) {
    Press('2');  // from somewhere else
    Press(c.key);
    EXPECT_EQ(ws.m_strViewName, c.name);
    // The eye is worked out from the target, which the key sets at once, so no frames have to be
    // smoothed first.
    const Vector3 eye = EyePosition(ws.m_camTarget);
    EXPECT_NEAR(eye.x, c.eye.x, 0.01) << c.name;
    EXPECT_NEAR(eye.y, c.eye.y, 0.01) << c.name;
    EXPECT_NEAR(eye.z, c.eye.z, 0.01) << c.name;
    EXPECT_EQ(ws.m_camTarget.vLookAt.z, c.lookAt.z);
  }
}

TEST_F(KeysTest, TrailLengthNeverGoesBelowOneAndHasNoUpperLimit) {
  // Starts at the lower limit, so both minus keys must leave it at 1. Then 500 presses of each
  // plus key give 1 + 500 + 500 = 1001.
  ws.m_nTrailLength = 1;
  Press(vk::Subtract);
  Press(vk::OemMinus);
  EXPECT_EQ(ws.m_nTrailLength, 1);
  Press(vk::Add, 500);
  Press(vk::OemPlus, 500);
  EXPECT_EQ(ws.m_nTrailLength, 1001);
  Press(vk::OemMinus);
  EXPECT_EQ(ws.m_nTrailLength, 1000);
  // Keys that have an action must not bring up the help box, even when the limit leaves nothing to
  // change.
  EXPECT_TRUE(t.ui.boxes.empty());
}

TEST_F(KeysTest, FunctionKeysToggleTheirOwnTextBit) {
  // Each expected value is 0xFF with one bit cleared: 0x80 for F1, 0x40 for F2 and 0x20 for F3.
  // The second press must set the same bit again.
  const std::pair<int, uint8_t> cases[] = {{vk::F1, 0x7F}, {vk::F2, 0xBF}, {vk::F3, 0xDF}};
  for (const auto& [key, flags] : cases) {
    ws.m_byTextFlags = 0xFF;
    Press(key);
    EXPECT_EQ(ws.m_byTextFlags, flags);
    Press(key);
    EXPECT_EQ(ws.m_byTextFlags, 0xFF);
  }
}

TEST_F(KeysTest, KeysWithoutAnActionShowTheHelpBoxAndModifiersShowNothing) {
  // The expected box texts below begin with this help text, so it is put in place before any key
  // is pressed.
  ws.m_strKeyHelp = KeyHelpText();
  Press(vk::Shift);
  Press(vk::Control);
  Press(vk::Escape);
  EXPECT_TRUE(t.ui.boxes.empty());
  HandleViewerKey(ws, 'X', true, false);
  HandleViewerKey(ws, 9, false, true);    // Tab
  // The box shows the key code as a character as well as a number, so F4, code 115, appears as "s"
  // and Tab as a real tab.
  HandleViewerKey(ws, 115, false, false); // F4
  ASSERT_EQ(t.ui.boxes.size(), 3u);
  EXPECT_EQ(t.ui.boxes[0].icon, BoxIcon::Information);
  EXPECT_EQ(t.ui.boxes[0].buttons, BoxButtons::Ok);
  const std::string help =
      "<<Help Menu>>\n\nLeft/Right Arrow: \tRotate View Horizontally\t\nUp/Down Arrow: \tTranslate View "
      "Vertically\t\nShift + Arrow: \tLarge Scale Movement\t\nR: \t\tSwitch Real Time Rendering\t\n+: "
      "\t\tLonger Trail\t\n-: \t\tShorter Trail\t\nP: \t\tPause/Start Render\t\nEscape: \t\tEnd Render\t\n";
  EXPECT_EQ(t.ui.boxes[0].text, help + "\nCurrent Key Pressed: \tShift + X\t\nASCII Code: \t\t88\t");
  EXPECT_EQ(t.ui.boxes[1].text, help + "\nCurrent Key Pressed: \tCrtl + \t\t\nASCII Code: \t\t9\t");
  EXPECT_EQ(t.ui.boxes[2].text, help + "\nCurrent Key Pressed: \ts\t\nASCII Code: \t\t115\t");
  // A code above 127 is one Latin-1 character, not a broken byte.
  EXPECT_NE(KeyHelpBoxText("", 186, false, false).find("\xC2\xBA"), std::string::npos);
}

TEST(Camera, LookAtAndProjectionGiveEveryVisiblePointTheSameDepth) {
  const Matrix view = ViewMatrix(kPredefinedViews[0].setting);
  const Matrix proj = ProjectionMatrix();
  // The look-at point lies straight ahead on the view's z axis.
  const Vector3 ahead = Apply(view, {0, 1, 0});
  EXPECT_NEAR(ahead.x, 0, 1e-4);
  EXPECT_NEAR(ahead.y, 0, 1e-4);
  // The eye of this view is near (4.30, 2, 18.14), about 18.7 from the look-at point, and that
  // distance becomes the depth.
  EXPECT_GT(ahead.z, 18);
  for (Vector3 p : {Vector3{0, 1, 0}, Vector3{0.3f, 1.5f, 10}, Vector3{-1, 0, 1.5f}, Vector3{0, 2, 17}}) {
    float w = 0;
    // The inner call drops w, which is harmless because a view matrix leaves it at 1; the w of the
    // projection is the one needed here.
    const Vector3 clip = Apply(proj, Apply(view, p), &w);
    EXPECT_GT(w, 0);
    EXPECT_EQ(clip.z, w);  // depth 1 everywhere: the order of drawing decides
  }
  // Left-handed: +x of the world is to the right for an eye on the -z side looking at +z.
  const Matrix front = LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  EXPECT_GT(Apply(front, {1, 0, 0}).x, 0);
  EXPECT_NEAR(proj.m[1][1], 2.4142137f, 1e-5);  // cot(π/8)
  EXPECT_EQ(proj.m[0][0], proj.m[1][1]);        // aspect 1
}

TEST(Camera, ADegenerateLookAtGivesNoNaN) {
  // Eye and look-at point coincide, so the viewing direction has length zero, and normalizing it
  // by plain division would give 0/0, a NaN that spreads through the matrix.
  const Matrix m = LookAtLH({1, 2, 3}, {1, 2, 3}, {0, 1, 0});
  for (auto& row : m.m)
    for (float v : row) EXPECT_FALSE(std::isnan(v));
}

}  // namespace
