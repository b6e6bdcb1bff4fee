// trajectory.png: the reconstructed flight at a glance, from the side, from above, and its speed.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "workspace/tables.h"

struct SpeedSample {
  float depth;  // metres
  float speed;  // metres per second
  // The speed's range there (a flight a frame longer and a frame shorter); not a number
  // where it has none.
  float low = NAN;
  float high = NAN;
};

// Draws the 3D rows and the speeds along them (with their range as a band) into the bytes of
// a PNG file; false with a reason on failure. Needs a QGuiApplication (the offscreen platform
// will do).
bool DrawTrajectoryPlot(const std::vector<SpacePoint>& rows, const std::vector<SpeedSample>& speeds,
                        std::string* png, std::string* error);
