// The camera the workspace keeps for the viewer: where the eye is and what it looks at, and
// the vector and matrix types the viewer and its rendering layer share. Matrices act on row
// vectors (v' = v · M), the layout the fixed-function pipeline expects.
#pragma once

struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;
};

struct Matrix {
  float m[4][4] = {};
};

struct CameraSetting {
  float fYaw = 0;       // radians around vEyeOffset; 0 puts the eye on the +z side
  float fPitch = 0;     // radians; positive raises the eye
  float fDistance = 0;  // metres from vEyeOffset
  Vector3 vEyeOffset;   // the point the eye orbits
  Vector3 vLookAt;      // the point the camera looks at
};

inline constexpr float kHalfPi = 1.5707964f;  // the float nearest π/2, the pitch limit
