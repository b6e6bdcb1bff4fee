// Presented frames as seconds of the clip.
#pragma once

struct Workspace;

// Seconds from the clip's first frame to presented frame `frame` (fractions allowed): frame 1
// is the clip's first, and each presented frame is m_nFrameStride frames of the clip at
// m_fFrameRate frames per second.
double FrameTimeSeconds(const Workspace& ws, double frame);
