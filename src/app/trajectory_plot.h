// trajectory.png: the reconstructed flight at a glance, from the side, from above, and its speed.
#pragma once

#include <string>
#include <vector>

#include "workspace/tables.h"

struct SpeedSample {
  float depth;  // metres
  float speed;  // metres per second
};

// Draws the 3D rows and the speeds along them into a PNG file; false with a reason on failure.
// Needs a QGuiApplication (the offscreen platform will do).
bool WriteTrajectoryPlot(const std::vector<SpacePoint>& rows, const std::vector<SpeedSample>& speeds,
                         const std::string& path, std::string* error);
