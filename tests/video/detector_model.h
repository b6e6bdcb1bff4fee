// A small model of the rules the detector applies to a frame, written down here so the sample
// clip can be checked against them without the detector: white pixels in the default search
// region, a closing then an opening with a 4 x 4 element, 14 x 21 windows holding more than 58
// pixels inside and none on their border, and the motion test against the previous frame.
#pragma once

#include <vector>

#include "workspace/image.h"

struct ModelCandidate {
  double x = 0;  // the window's centre, x from the left, y from the bottom
  double y = 0;
};

// The white pixels (1) of the default search region, before any filtering.
std::vector<uint8_t> ModelWhitePixels(const ImageBuffer& frame);

// The windows the analysis step would append for current, with previous as the frame before.
std::vector<ModelCandidate> ModelCandidates(const ImageBuffer& current, const ImageBuffer& previous);
