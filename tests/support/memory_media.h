// A media source over frames held in memory, for tests that need a video without a file.
#pragma once

#include <memory>
#include <vector>

#include "workspace/media.h"
#include "workspace/workspace.h"

class MemoryMediaSource : public MediaSource {
 public:
  explicit MemoryMediaSource(std::vector<ImageBuffer> frames) : frames_(std::move(frames)) {}

  bool Step(int n) override;
  bool Rewind() override {
    position_ = -1;
    return true;
  }
  std::vector<uint8_t> CurrentImage() override;
  std::string LastError() const override { return {}; }

  int position() const { return position_; }  // 0-based index of the frame on screen
  int steps = 0;                              // Step calls so far

 private:
  std::vector<ImageBuffer> frames_;
  int position_ = 0;
};

// A 24-bit bottom-up packed bitmap of an image.
std::vector<uint8_t> MakeDib24(const ImageBuffer& image);

// Opens frames as the workspace's video, as a successful open of a file would: tables emptied,
// slots allocated, frame 1 on screen, m_nFrameNumber = 1.
void OpenMemoryVideo(Workspace& ws, std::vector<ImageBuffer> frames);

// Frames of w x h whose pixels all hold the frame's index (1-based) in red, so a test can tell
// which frame was captured.
std::vector<ImageBuffer> NumberedFrames(int count, int width, int height);

// A 320 x 240 dark green field and a white disc of radius 5.5 flying over it from (x, y) in frame
// first (1-based) by (dx, dy) a frame up to frame last.
struct Flight {
  int first = 6, last = 15;
  double x = 115, y = 85, dx = 12, dy = 6;
};
std::vector<ImageBuffer> FlightFrames(int count, const Flight& flight = {});
