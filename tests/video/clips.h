// Small clips the video tests write for themselves, in many containers and codecs. Every frame
// shows its own index as a row of black and white blocks that survive lossy compression.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "video/clip_writer.h"
#include "workspace/image.h"

struct ClipCase {
  std::string name;  // for the test's name
  std::string file;  // the file name, whose extension picks the container unless format says
  ClipFormat format;
  int width = 64;
  int height = 48;
  int frames = 24;
  bool lossless = false;  // the captured frame equals the drawn one byte for byte
};

// The picture of frame index (0-based): a colour ramp with the index as seven blocks.
ImageBuffer CodedFrame(int width, int height, int index);
// The index CodedFrame drew into a (decoded) picture.
int ReadFrameCode(const ImageBuffer& picture);

// Writes the case's clip into dir and returns its path; fails the test when it cannot.
std::string MakeClip(const TempDir& dir, const ClipCase& clip);

// The containers and codecs the tests open (the ones this FFmpeg build can write).
std::vector<ClipCase> ContainerCases();

// Shorthands for formats.
ClipFormat Encoding(const std::string& codec, const std::string& pixels, const std::string& container = "",
                  int bFrames = 0);

inline void PrintTo(const ClipCase& clip, std::ostream* out) { *out << clip.name; }
