// The viewer's camera: an eye orbiting a point and looking at another, the three predefined
// views, the glide of the drawn camera towards the one the keys change, and the matrices.
// Matrices act on row vectors (v' = v · M), the layout the fixed-function pipeline expects.
#pragma once

#include <string_view>

#include "workspace/camera.h"

struct PredefinedView {
  std::string_view name;
  CameraSetting setting;
};
// Keys 1, 2, 3: "LH Hitter View", "RH Hitter View", "Pitcher View".
extern const PredefinedView kPredefinedViews[3];

// Moves every member of smoothed 5 % of the remaining way towards target.
void SmoothCamera(CameraSetting& smoothed, const CameraSetting& target);
Vector3 EyePosition(const CameraSetting& camera);

Matrix IdentityMatrix();
Matrix ScalingMatrix(float x, float y, float z);
Matrix TranslationMatrix(float x, float y, float z);
Matrix Multiply(const Matrix& a, const Matrix& b);  // a, then b
Vector3 Normalize(Vector3 v);                        // a zero vector stays zero
Matrix LookAtLH(Vector3 eye, Vector3 at, Vector3 up);
Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
// The camera's view from the eye to vLookAt with y up; the viewer's fixed projection.
Matrix ViewMatrix(const CameraSetting& camera);
Matrix ProjectionMatrix();
