// The camera's motion between two frames of a clip, and the previous frame brought onto the
// current one with it, so that a hand-held clip's frame difference shows what moved in the scene
// rather than the scene's every edge.
//
// The motion is a translation of the whole picture, found to a fraction of a pixel: a search
// over whole pixels on a pyramid of reduced, smoothed grey images, then least-squares steps on
// the finest level's gradients. Only pixels on edges of the current frame take part,
// spread over the whole picture; a robust weight takes out those that do not follow the
// majority (the ball, the pitcher's arm, a passing player), so the background decides as long as
// it fills most of the picture and has edges in two directions. A rotation or a zoom is not
// modelled: what it moves unlike the whole picture's shift stays in the frame difference.
#pragma once

#include <vector>

#include "workspace/workspace.h"

// A frame made ready for the estimate (its reduced grey images). Making it is most of the
// estimate's cost, and every frame of a pass serves twice, as the current frame and then as the
// previous one, so a caller may keep it; the fingerprint tells whether a frame is the one kept
// (its size and a sample of its bytes).
MotionFrame PrepareMotionFrame(const ImageBuffer& frame);
uint64_t FrameFingerprint(const ImageBuffer& frame);
CameraShift EstimateCameraShift(const MotionFrame& previous, const MotionFrame& current);

// The motion that brings previous onto current (previous frame's pixel (x - dx, y - dy) shows in
// current's (x, y)); confidence 0 when the frames differ in size, are too small (below 32 x 32),
// or have too few edges, or edges in one direction only, to tell.
CameraShift EstimateCameraShift(const ImageBuffer& previous, const ImageBuffer& current);

// The weakest estimate the comparison still takes the motion out by.
inline constexpr float kMinCameraConfidence = 0.25f;

// out = previous moved by shift (bilinear between the four nearest pixels) over the columns
// [x0, x1) and rows [y0, y1), the part a comparison reads, and current's pixels elsewhere and
// where the moved picture would come from outside previous, so that the frame's edges show no
// change. Nothing happens unless previous and current have one size.
void BringOnto(const ImageBuffer& previous, const ImageBuffer& current, CameraShift shift, ImageBuffer& out, int x0,
               int x1, int y0, int y1);
// The same over the columns [x0, x1) and rows [y0, y1) only: out's other pixels are left as they
// were (out is made previous's size first), for a comparison that reads no further.
void BringOntoWithin(const ImageBuffer& previous, const ImageBuffer& current, CameraShift shift, ImageBuffer& out,
                     int x0, int x1, int y0, int y1);

// The median length of the motions that could be measured (confidence at least the minimum);
// 0 when none could.
float MedianCameraJump(const std::vector<CameraShift>& shifts);
