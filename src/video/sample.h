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
  int fpsNumerator = 30000;   // frames per second as a fraction: 29.97
  int fpsDenominator = 1001;
  // Where between two clip frames the release falls, in [0, 1); below 0 the pitch is drawn as
  // it always was (at 29.97 frames per second the release falls on frame 20 exactly).
  double releasePhase = -1;
  // 0: the one pitch as drawn; another seed draws a pitch of another speed.
  unsigned seed = 0;
  bool handCoversBall = false;  // the hand still covers the ball for a 29.97th of a second
  // Where the scene stands in the frame: scaled by sceneZoom about the frame's centre, then
  // moved by sceneShiftX and sceneShiftY (fractions of the frame's width and height, y upward),
  // so the pitcher, the catcher and the flight can stand elsewhere than the default marks say.
  double sceneZoom = 1.0;
  double sceneShiftX = 0.0;
  double sceneShiftY = 0.0;
  // A hand-held camera: the whole picture jumps by whole pixels, up to shakePixels from one
  // frame to the next in each direction (drawn from shakeSeed), and pans panPixelsPerFrame to
  // the right (in step with the middle frame of the clip).
  int shakePixels = 0;
  uint32_t shakeSeed = 1;
  double panPixelsPerFrame = 0;
  bool edges = false;  // the foul lines and a lettered sign: long, sharp edges in view
};

// "1280x720" as a frame size from 16 x 16 to 7680 x 4320 with even sides (what the encoder
// takes); false for anything else.
bool ParseSampleSize(const std::string& text, int* width, int* height);

// How far the camera moved the picture of a frame (1 ..): to the right and up, in pixels.
struct SampleCameraOffset {
  int x = 0;
  int y = 0;
};
SampleCameraOffset SampleCameraOffsetOf(const SampleOptions& options, int frame);

// The ball in one frame: its centre in image coordinates (x from the left edge, y from the
// bottom edge, pixel (i, j) covering [i, i + 1) x [j, j + 1)) and its radius, in pixels.
struct BallSighting {
  int frame = 0;  // as the program counts: the clip's first frame is frame 1
  double x = 0;
  double y = 0;
  double radius = 0;
};

// The same two seconds of the pitch at numerator / denominator frames per second: the rate and
// the frame count (60 at 29.97). False, changing nothing, for a rate outside 1 to 1000.
bool SetSampleRate(SampleOptions& options, int numerator, int denominator);
// "25", "29.97", "59.94", "12.5" as a rate (the NTSC rates as multiples of 1000 / 1001);
// false for anything else.
bool ParseSampleRate(const std::string& text, int* numerator, int* denominator);

// The moment a frame of the clip (1 ..) shows, in frames of the clip at 29.97 frames per second
// (the scene's clock): the frame itself at 29.97.
double SampleSceneFrame(const SampleOptions& options, int frame);
// When the ball leaves the hand, counted from the first frame, and how long it flies to the
// glove, in seconds at every rate.
double SampleReleaseSeconds();
double SampleFlightSeconds();
// The same for a pitch drawn with these options (its release phase and its seed).
double SampleReleaseSeconds(const SampleOptions& options);
double SampleFlightSeconds(const SampleOptions& options);

// The frames in which the flying ball is in sight, in order (where the camera's motion put it).
std::vector<BallSighting> SampleBallPath(const SampleOptions& options);
// Where the spare ball lies (only drawn with staticObject).
BallSighting SampleStaticBall(const SampleOptions& options);

// Draws frame (1 .. options.frames) into picture, which must have the options' size.
void RenderSampleFrame(const SampleOptions& options, int frame, ImageBuffer& picture);

// MJPEG in AVI: what every player opens.
ClipFormat SampleClipFormat();
