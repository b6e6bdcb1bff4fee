// The built-in sample clip: a synthetic pitch filmed from behind the pitcher, with the ball's
// true position in every frame it can be seen, for trying the program and for its tests.
#pragma once

#include <string>
#include <vector>

#include "video/clip_writer.h"
#include "workspace/image.h"

struct SampleOptions {
  int width = 320;
  int height = 240;
  int frames = 60;
  bool noise = false;         // sensor-like noise on every pixel
  bool staticObject = false;  // a spare ball lying in the grass inside the search region
};

// The ball in one frame: its centre in image coordinates (x from the left edge, y from the
// bottom edge, pixel (i, j) covering [i, i + 1) x [j, j + 1)) and its radius, in pixels.
struct BallSighting {
  int frame = 0;  // as the program counts: the clip's first frame is frame 1
  double x = 0;
  double y = 0;
  double radius = 0;
};

// The frames in which the flying ball is in sight, in order.
std::vector<BallSighting> SampleBallPath(const SampleOptions& options);
// Where the spare ball lies (only drawn with staticObject).
BallSighting SampleStaticBall(const SampleOptions& options);

// Draws frame (1 .. options.frames) into picture, which must have the options' size.
void RenderSampleFrame(const SampleOptions& options, int frame, ImageBuffer& picture);

// The truth file's text (JSON) for the clip named video.
std::string SampleTruthJson(const SampleOptions& options, const std::string& video);

// MJPEG in AVI: what every player opens.
ClipFormat SampleClipFormat();

// Writes the clip to path and its truth to path + ".truth.json".
bool WriteSampleClip(const std::string& path, const SampleOptions& options, std::string* error);
