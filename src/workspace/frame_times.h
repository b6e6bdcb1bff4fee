// The clip's clock: when each presented frame was filmed.
#pragma once

#include <string>
#include <vector>

#include "workspace/workspace.h"

// Seconds from presented frame 1 to presented frame `frame` (which may lie between frames):
// from the frames' own time stamps, interpolated between frames, where they are known and the
// clip's rate is not constant; else exactly (frame - 1) * m_nFrameStride / m_fFrameRate.
double FrameTimeSeconds(const Workspace& ws, double frame);

// Keeps the time stamps of the clip's frames (seconds, by clip frame from 1; NaN where
// unknown) in ws, and whether they come at a varying rate: some interval between two frames
// differs from the typical one by more than 5 % and a millisecond. Stamps that go back, crowd
// together or jump (an interval 8 times the typical one or more, either way) are kept for
// what the summary says but time nothing: the clip's rate does.
void KeepFrameTimes(Workspace& ws, const std::vector<double>& times);

// For a clip of varying rate, what the summary says of it; "" for any other.
std::string VariableRateWarning(const Workspace& ws);

// What the summary says of the clip's stamps: where they stop being a clock and what times
// the clip instead, or VariableRateWarning; "" when there is nothing to say.
std::string FrameTimesWarning(const Workspace& ws);

// Whether nothing can time the clip: its stamps are out of line and its rate is no more than a
// default or a guess (neither declared nor given by the user).
bool ClipTimingUnusable(const Workspace& ws);
