// The sample clip with its truth: the ball's drawn path and the speeds the drag model gives
// for the flight as drawn, beside the clip.
#pragma once

#include <string>

#include "video/sample.h"

// The truth file's text (JSON) for the clip named video.
std::string SampleTruthJson(const SampleOptions& options, const std::string& video);

// Writes the clip to path and its truth to path + ".truth.json".
bool WriteSampleClip(const std::string& path, const SampleOptions& options, std::string* error);
