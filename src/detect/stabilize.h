// Stabilisation as the commands use it: the frame the comparisons take for the previous one, the
// camera's motion kept per frame, and the shake of a whole clip.
#pragma once

#include "detect/camera_motion.h"

// With m_bStabilize, the camera's motion from "Previous Frame" into "Current Frame", kept under
// the current frame's number (for the steady positions and the result picture); nothing, and a
// confidence of 0, without it or without the two slots.
CameraShift MeasureCameraMotion(Workspace& ws);
// The frame "Current Frame" is compared with: "Previous Frame", or with m_bStabilize that frame
// brought onto the current one by shift over the columns [x0, x1) and rows [y0, y1), the part
// the comparison reads (the rest of the frame returned is not to be read). A motion too
// uncertain to take out, or an empty part, leaves "Previous Frame" as it is. Null when a slot is
// missing.
const ImageBuffer* ComparedPrevious(Workspace& ws, CameraShift shift, int x0, int x1, int y0, int y1);

// The part of the previous frame Compare reads: the N x Ww windows from the pixels of the search
// region's window positions that the map marks as candidates (byte 1 at 255), as columns
// [x0, x1) and rows [y0, y1); empty when there is none (or no map). Compare reads the previous
// frame nowhere else, so only this much of it needs bringing onto the current one.
struct FrameArea {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};
FrameArea CandidateWindowsArea(const ImageBuffer* map, const PositionRect& region, int N, int Ww);

// Where a point of frame `from` lies in frame `to`, by the motions kept (a frame without one
// counts as still): the sum of the motions into the frames after `from` up to `to`.
struct FrameOffset {
  float dx = 0;
  float dy = 0;
};
FrameOffset CameraOffset(const Workspace& ws, int from, int to);

// With m_bStabilize the tables hold steady positions: those of the clip's first frame, with the
// camera's motion since then taken out, so that the route and the spline follow the ball and
// not the shake. A frame's own position is the steady one plus SteadyOffset of its frame
// (0 without stabilisation).
FrameOffset SteadyOffset(const Workspace& ws, int frame);
// The rows of table from `first` on, found in frame `frame`, in steady positions.
void RowsToSteady(const Workspace& ws, std::vector<CandidateRecord>& table, size_t first, int frame);
// A steady point (the spline's prediction) where frame `frame` shows it, to the nearest pixel.
void SteadyToFrame(const Workspace& ws, int frame, int* px, int* py);

// The median frame-to-frame motion, in pixels, of the motions kept (those of the last passes).
float CameraShakeOfPass(const Workspace& ws);

// The shake of the open clip: the median frame-to-frame motion, in pixels, over up to `pairs`
// pairs of neighbouring frames taken `gap` frames apart from frame 1 on. The video is left on
// frame 1 (as after Stop); 0 without a video or when no motion could be measured.
float MeasureClipShake(Workspace& ws, int pairs, int gap);
