// The clip's clock: its frame rate, the stride (the analysis presents every stride-th frame of
// the clip), the frames' own time stamps, the mapping between presented and clip frames, and
// the seconds from the first frame. Everything that turns a frame number into another frame
// number or a time asks it; the time stamps themselves are kept by frame_times.
#pragma once

#include <algorithm>
#include <cmath>

#include "workspace/frame_times.h"
#include "workspace/workspace.h"

class ClipClock {
 public:
  explicit ClipClock(const Workspace& ws) : ws_(ws) {}

  float Rate() const { return ws_.m_fFrameRate; }
  int Stride() const { return std::max(1, ws_.m_nFrameStride); }
  // The clip frame (1 ..) that presented frame `presented` (1 ..) shows.
  long long ClipFrame(long long presented) const { return 1 + (std::max(presented, 1LL) - 1) * Stride(); }
  // The presented frame (fractional) that clip frame `clipFrame` lies at.
  double Presented(int clipFrame) const { return 1.0 + double(clipFrame - 1) / Stride(); }
  // The clip frame nearest presented frame `presented` (fractional).
  int NearestClipFrame(float presented) const { return 1 + int(std::lround((presented - 1) * Stride())); }
  // The presented frames of a clip of clipFrames frames; 0 when that is unknown (0 or less).
  int PresentedFrames(int clipFrames) const { return clipFrames > 0 ? (clipFrames - 1) / Stride() + 1 : 0; }
  // Seconds from presented frame 1 to `presented` (between frames too): the frames' own time
  // stamps where the rate varies, else the rate's.
  double Seconds(double presented) const { return FrameTimeSeconds(ws_, presented); }
  // The frames do not come at one rate (their time stamps are kept).
  bool VariableRate() const { return ws_.m_bVariableFrameRate && !ws_.m_vFrameTimes.empty(); }

 private:
  const Workspace& ws_;
};
