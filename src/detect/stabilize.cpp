/*
 * Measures the camera's shift between the two frame slots, keeps it under the frame's number, and
 * uses the kept shifts to convert positions between a frame and the clip's first one. A measured
 * shift serves twice: ComparedPrevious brings the previous frame onto the current one with it, and
 * CameraOffset sums the kept ones for RowsToSteady and SteadyToFrame. A frame's shift must
 * therefore be measured before its rows are converted. MeasureClipShake steps through the video
 * itself and gathers its shifts in a local list.
 */
#include "detect/stabilize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "detect/detect.h"
#include "detect/scan.h"
#include "video/video.h"
#include "workspace/commands.h"

namespace {

// In pixels, and both axes must be below it: a shift of (0.04, 0.06) is kept whole.
constexpr float kStillCamera = 0.05f;

}  // namespace

CameraShift MeasureCameraMotion(Workspace& ws) {
  if (!ws.m_bStabilize) return {};
  const ImageBuffer* previous = FindSlot(ws, "Previous Frame");
  const ImageBuffer* current = FindSlot(ws, "Current Frame");
  if (!SameSize(current, previous)) return {};
  // The previous frame was the current one last time: its reduction is kept.
  MotionFrame before = ws.m_motionFrame.fingerprint == FrameFingerprint(*previous) &&
                               ws.m_motionFrame.width == previous->m_nWidth &&
                               ws.m_motionFrame.height == previous->m_nHeight
                           ? std::move(ws.m_motionFrame)
                           : PrepareMotionFrame(*previous);
  // Replaced only after before has been taken, which may have moved the old reduction out; the
  // next call can then reuse this one.
  ws.m_motionFrame = PrepareMotionFrame(*current);
  CameraShift shift = EstimateCameraShift(before, ws.m_motionFrame);
  // Below a twentieth of a pixel the estimate measures its own noise: the camera stands still,
  // and a still clip's tables stay exactly those it has without stabilisation.
  if (std::fabs(shift.dx) < kStillCamera && std::fabs(shift.dy) < kStillCamera) shift.dx = shift.dy = 0;
  // Uncertain shifts are stored too, so readers of the map have to check the confidence
  // themselves.
  ws.m_cameraMotion[ws.m_nFrameNumber] = shift;
  return shift;
}

const ImageBuffer* ComparedPrevious(Workspace& ws, CameraShift shift, int x0, int x1, int y0, int y1) {
  const ImageBuffer* previous = FindSlot(ws, "Previous Frame");
  const ImageBuffer* current = FindSlot(ws, "Current Frame");
  if (!ws.m_bStabilize || shift.confidence < kMinCameraConfidence || !SameSize(current, previous) ||
      (shift.dx == 0 && shift.dy == 0) || x0 >= x1 || y0 >= y1)
    return previous;
  BringOntoWithin(*previous, *current, shift, ws.m_stabilizedPrevious, x0, x1, y0, y1);
  // This buffer belongs to the workspace and is written again by the next call that brings a frame
  // over.
  return &ws.m_stabilizedPrevious;
}

FrameArea CandidateWindowsArea(const ImageBuffer* map, const PositionRect& region, int N, int Ww) {
  if (!IsWhole(map)) return {};
  const int W = map->m_nWidth, H = map->m_nHeight;
  const PixelRegion r = RegionPixels(region, W, H);
  if (r.r0 >= r.r1) return {};
  const WindowPositions at = FittingPositions(r.c0, r.c1, r.r0, r.r1, W, H, N, Ww);
  // The bounds start inverted, so the first mark sets them all and x0 >= x1 afterwards means that
  // none was found.
  int x0 = W, x1 = 0, y0 = H, y1 = 0;
  for (int y = at.y0; y < at.y1; ++y) {
    const uint8_t* row = map->Pixel(0, y);
    const auto look = [&](int from, int to) {
      for (int x = from; x < to; ++x)
        if (row[3 * x + 1] == 255) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x + 1);
          y0 = std::min(y0, y);
          y1 = y + 1;
        }
    };
    int x = at.x0;
    // A map is mostly empty: eight pixels of zeros at a time are passed over.
    for (; x + 8 <= at.x1; x += 8) {
      uint64_t w[3];
      std::memcpy(w, row + 3 * size_t(x), 24);
      if (w[0] | w[1] | w[2]) look(x, x + 8);
    }
    // The last columns, fewer than eight, are looked at singly.
    look(x, at.x1);
  }
  if (x0 >= x1) return {};
  // A window reaches Ww columns right of its first pixel and N rows on from it.
  return {x0, std::min(W, x1 - 1 + Ww), y0, std::min(H, y1 - 1 + N)};
}

FrameOffset CameraOffset(const Workspace& ws, int from, int to) {
  FrameOffset offset;
  const int low = std::min(from, to), high = std::max(from, to);
  // A shift is kept under the frame it leads into, so low itself is left out: from 3 to 5 adds the
  // entries of 4 and 5, and from 5 to 3 adds the same two and negates the sum.
  for (auto it = ws.m_cameraMotion.upper_bound(low); it != ws.m_cameraMotion.end() && it->first <= high; ++it) {
    if (it->second.confidence < kMinCameraConfidence) continue;
    offset.dx += it->second.dx;
    offset.dy += it->second.dy;
  }
  if (from > to) offset = {-offset.dx, -offset.dy};
  return offset;
}

FrameOffset SteadyOffset(const Workspace& ws, int frame) {
  return ws.m_bStabilize ? CameraOffset(ws, 1, frame) : FrameOffset{};
}

void RowsToSteady(const Workspace& ws, std::vector<CandidateRecord>& table, size_t first, int frame) {
  const FrameOffset offset = SteadyOffset(ws, frame);
  if (offset.dx == 0 && offset.dy == 0) return;
  // Rows before first are already steady; converting a row twice would take the motion out twice.
  for (size_t i = first; i < table.size(); ++i) {
    table[i].X -= offset.dx;
    table[i].Y -= offset.dy;
  }
}

// The offset is rounded before it is added: 100 with an offset of 2.6 becomes 103.
void SteadyToFrame(const Workspace& ws, int frame, int* px, int* py) {
  const FrameOffset offset = SteadyOffset(ws, frame);
  // Offsets are bounded by the frames' sizes times their count; the sums stay far within int.
  *px = int(std::clamp<double>(double(*px) + std::lround(offset.dx), -1e9, 1e9));
  *py = int(std::clamp<double>(double(*py) + std::lround(offset.dy), -1e9, 1e9));
}

float CameraShakeOfPass(const Workspace& ws) {
  std::vector<CameraShift> shifts;
  for (const auto& [frame, shift] : ws.m_cameraMotion) shifts.push_back(shift);
  return MedianCameraJump(shifts);
}

float MeasureClipShake(Workspace& ws, int pairs, int gap) {
  if (!ws.m_bVideoOpen || !ws.m_pMedia || pairs <= 0) return 0;
  Stop(ws);
  ImageBuffer first(ws.m_nWidth, ws.m_nHeight), second(ws.m_nWidth, ws.m_nHeight);
  std::vector<CameraShift> shifts;
  for (int i = 0; i < pairs; ++i) {
    if (!CaptureFrame(ws, first)) break;
    StepFrames(ws, 1, 20);
    if (ws.m_bStepFailed || !CaptureFrame(ws, second)) break;
    shifts.push_back(EstimateCameraShift(first, second));
    // With the single step above, pairs start gap frames apart: at frames 1, 11 and 21 for a gap
    // of 10.
    if (gap > 1) StepFrames(ws, gap - 1, 500);
    if (ws.m_bStepFailed) break;
  }
  Stop(ws);
  // A failed step is an ordinary way out of the loop, and the pairs measured until then still
  // count.
  ws.m_bStepFailed = false;
  return MedianCameraJump(shifts);
}
