// A small clip made in memory: a white ball flying up and to the right across a dark, coloured
// background inside the default search region of a 320 x 240 frame, past a static white patch.
#pragma once

#include <optional>
#include <vector>

#include "workspace/workspace.h"

struct BallTruth {
  int frame;     // 1-based, as m_nFrameNumber counts
  float x, y;    // the ball's centre in image coordinates
};

struct SyntheticClip {
  std::vector<ImageBuffer> frames;
  std::vector<BallTruth> ball;  // the frames in which the ball flies, in order
};

// 20 frames; the ball (89 pixels) flies in frames 4 to 14, 12 columns right and 6 rows up per
// frame. The patch (9 x 9) never moves.
SyntheticClip MakeSyntheticPitch();

// The "Spline Coordinate" rows of the truth: one every 0.05 frame, linear between frames.
std::vector<PlanePoint> SplineFromTruth(const std::vector<BallTruth>& ball);
