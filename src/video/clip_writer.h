// Writing a clip with FFmpeg's encoders and muxers from pictures drawn in memory: the sample
// clip, and the clips tests and benchmarks make for themselves.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "workspace/image.h"

struct ClipFormat {
  std::string codec = "mjpeg";           // the encoder's name
  std::string pixelFormat = "yuvj420p";  // what the encoder is fed
  std::string container;                 // the muxer's name; empty: guessed from the file name
  int quantizer = 2;                     // fixed quantiser scale of the JPEG/MPEG encoders, 1 (best) .. 31; 0: the encoder's default
  int gop = 12;                          // frames from one key frame to the next
  int bFrames = 0;                       // bidirectionally predicted frames in a row
  bool audio = false;                    // a silent mono PCM track interleaved with the video
  int fpsNumerator = 30000;              // 29.97 frames per second
  int fpsDenominator = 1001;
  std::vector<std::pair<std::string, std::string>> options;  // the encoder's own options ("crf", "preset")
  // Each frame's presentation time in seconds, as a phone's clip of varying rate has them
  // (empty: frame i at i / fps). The stream's clock then ticks clockRate times a second.
  std::vector<double> frameSeconds;
  int clockRate = 90000;
  // The display matrix's clockwise turn (0, 90, 180, 270) that a player applies to show the
  // stored pictures upright; 0 writes no matrix.
  int displayRotation = 0;
};

// Draws a frame: index 0 .. count - 1 into a picture of the clip's size (RGB, rows bottom-up).
using FrameRenderer = std::function<void(int index, ImageBuffer& picture)>;

// Writes count frames (0 gives a clip whose video stream has no frame). The file appears
// only when it is complete; on failure error says what failed and nothing is left behind.
bool WriteClip(const std::string& path, const ClipFormat& format, int width, int height, int count,
               const FrameRenderer& render, std::string* error);

// Whether this FFmpeg build has the encoder (Debian's has libx264, others may not).
bool HasEncoder(const std::string& name);
