/*
 * Turns a CameraSetting into matrices for the renderer. EyePosition places the eye on a sphere
 * around vEyeOffset, LookAtLH aims it at vLookAt, and ProjectionMatrix adds the perspective.
 * SmoothCamera eases one setting towards another by a fixed share per call, so its speed follows
 * the call rate. The functions keep no state between calls.
 */
#include "viewer/camera.h"

#include <cmath>

const PredefinedView kPredefinedViews[3] = {
    {"LH Hitter View", {0.18f, 0.0f, 18.44f, {1, 2, 0}, {0, 1, 0}}},
    {"RH Hitter View", {0.18f, 0.0f, 18.44f, {-1, 2, 0}, {0, 1, 0}}},
    {"Pitcher View", {3.3215928f, 0.0f, 0.0f, {0, 2, 0}, {0, 0.5f, 18.44f}}},
};

namespace {
// Covers a twentieth of the gap: from 0 towards 1 it gives 0.05, then 0.0975.
void Glide(float& smoothed, float target) { smoothed = smoothed + (target - smoothed) * 0.05f; }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 Minus(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
}  // namespace

// Angles glide as plain numbers without wrapping, so a yaw target one full turn away makes the
// camera spin all the way round.
void SmoothCamera(CameraSetting& s, const CameraSetting& t) {
  Glide(s.fYaw, t.fYaw);
  Glide(s.fPitch, t.fPitch);
  Glide(s.fDistance, t.fDistance);
  Glide(s.vEyeOffset.x, t.vEyeOffset.x);
  Glide(s.vEyeOffset.y, t.vEyeOffset.y);
  Glide(s.vEyeOffset.z, t.vEyeOffset.z);
  Glide(s.vLookAt.x, t.vLookAt.x);
  Glide(s.vLookAt.y, t.vLookAt.y);
  Glide(s.vLookAt.z, t.vLookAt.z);
}

Vector3 EyePosition(const CameraSetting& c) {
  // Yaw 0 and pitch 0 put the eye on the +z side of vEyeOffset. For "LH Hitter View" this gives
  // about (4.30, 2, 18.14).
  return {c.vEyeOffset.x + c.fDistance * std::cos(c.fPitch) * std::sin(c.fYaw),
          c.vEyeOffset.y + c.fDistance * std::sin(c.fPitch),
          c.vEyeOffset.z + c.fDistance * std::cos(c.fPitch) * std::cos(c.fYaw)};
}

Matrix IdentityMatrix() { return ScalingMatrix(1, 1, 1); }

Matrix ScalingMatrix(float x, float y, float z) {
  Matrix r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  r.m[3][3] = 1;
  return r;
}

Matrix TranslationMatrix(float x, float y, float z) {
  Matrix r = ScalingMatrix(1, 1, 1);
  // The offset sits in the fourth row because points are row vectors.
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

Vector3 Normalize(Vector3 v) {
  const float length = std::sqrt(Dot(v, v));
  if (length == 0) return {};
  return {v.x / length, v.y / length, v.z / length};
}

Matrix LookAtLH(Vector3 eye, Vector3 at, Vector3 up) {
  const Vector3 z = Normalize(Minus(at, eye));
  // The up vector must not be parallel to the viewing direction: the cross product would be zero,
  // and x and y would collapse.
  const Vector3 x = Normalize(Cross(up, z));
  const Vector3 y = Cross(z, x);
  Matrix r;
  r.m[0][0] = x.x, r.m[0][1] = y.x, r.m[0][2] = z.x;
  r.m[1][0] = x.y, r.m[1][1] = y.y, r.m[1][2] = z.y;
  r.m[2][0] = x.z, r.m[2][1] = y.z, r.m[2][2] = z.z;
  r.m[3][0] = -Dot(x, eye), r.m[3][1] = -Dot(y, eye), r.m[3][2] = -Dot(z, eye);
  r.m[3][3] = 1;
  return r;
}

Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  // At 45 degrees this is about 2.414, so at depth 10 the picture's top edge lies 4.14 above its
  // centre.
  const float yScale = 1.0f / std::tan(fovY / 2);
  Matrix r;
  r.m[0][0] = yScale / aspect;
  r.m[1][1] = yScale;
  r.m[2][2] = zFar / (zFar - zNear);
  r.m[2][3] = 1;
  r.m[3][2] = -zNear * zFar / (zFar - zNear);
  return r;
}

Matrix ViewMatrix(const CameraSetting& camera) {
  return LookAtLH(EyePosition(camera), camera.vLookAt, {0, 1, 0});
}

// A near plane at 0 gives every point the depth 1: what is drawn later lies over what was drawn
// earlier. The aspect stays 1 whatever the window's shape.
Matrix ProjectionMatrix() { return PerspectiveFovLH(0.7853982f, 1.0f, 0.0f, 100.0f); }
