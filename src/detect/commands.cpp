// The detection buttons: each reads the controls, then runs its stage on the slots.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "detect/detect.h"
#include "detect/stabilize.h"
#include "workspace/commands.h"

namespace {

// A pixel of the ball stands this much brighter (mean of its channels) than where the ball was
// not a presented frame before.
constexpr int kBrighterThanBefore = 25;

}  // namespace

MarkedArea CmdFindWhite(Workspace& ws) {
  ws.UpdateData(true);
  const MarkedArea white = FindWhitePixels(FindSlot(ws, "Current Frame"), FindSlot(ws, "Candidate Map"),
                                           ws.m_nIntensityThreshold, ws.m_nColorDiffThreshold, ws.m_fSearchRegion);
  // The previous frame as it lies is the one compared; a stabilised pass's would first have to be
  // brought onto this one, so there the white test alone stands.
  if (!ws.m_bFindMovingBright || ws.m_bStabilize || !ws.m_bPreviousValid) return white;
  return MarkMovingBrightPixels(FindSlot(ws, "Current Frame"), FindSlot(ws, "Previous Frame"),
                                FindSlot(ws, "Candidate Map"), ws.m_nIntensityThreshold, ws.m_nColorDiffThreshold,
                                kBrighterThanBefore,
                                ws.m_fSearchRegion, white);
}

MarkedArea CmdFindDiff(Workspace& ws) {
  ws.UpdateData(true);
  ImageBuffer* map = FindSlot(ws, "Candidate Map");
  int px = 0, py = 0;
  if (FindNearestSplinePoint(ws.tables.vtrSplineCoordinate, ws.m_nFrameNumber, &px, &py)) {
    // The camera's motion into this frame places the prediction; the difference reads within 3N
    // of it.
    const CameraShift shift = MeasureCameraMotion(ws);
    SteadyToFrame(ws, ws.m_nFrameNumber, &px, &py);
    const int reach = int(std::min<int64_t>(3 * int64_t(ws.m_nSearchWindowSize), INT32_MAX / 4));
    const auto bound = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const ImageBuffer* previous = ComparedPrevious(ws, shift, bound(int64_t(px) - reach), bound(int64_t(px) + reach),
                                                   bound(int64_t(py) - reach), bound(int64_t(py) + reach));
    return FindDifferencePixels(FindSlot(ws, "Current Frame"), previous, map, ws.m_nSearchWindowSize,
                                ws.m_nDifferenceThreshold, px, py);
  }
  if (map) ClearImage(*map);
  return {};
}

void CmdDilation(Workspace& ws) {
  ws.UpdateData(true);
  DilateMap(FindSlot(ws, ws.m_strFilterSource), FindSlot(ws, "Temporary"), ws.m_nSEWidth, ws.m_nSEHeight);
}

void CmdErosion(Workspace& ws) {
  ws.UpdateData(true);
  ErodeMap(FindSlot(ws, ws.m_strFilterSource), FindSlot(ws, "Temporary"), ws.m_nSEWidth, ws.m_nSEHeight);
}

// A closing, then an opening, each step exactly as its own button makes it. The steps share the
// area that can hold marks, found once (a map is mostly empty outside the search region).
void CmdFilter(Workspace& ws, const MarkedArea* mapMarks) {
  ImageBuffer* lastSource = nullptr;
  MarkedArea band;
  for (bool dilate : {true, false, false, true}) {
    ws.UpdateData(true);
    ImageBuffer* source = FindSlot(ws, ws.m_strFilterSource);
    ImageBuffer* work = FindSlot(ws, "Temporary");
    // What the map's maker said holds only until the first step changes the map.
    const bool fresh = !lastSource && source && source == FindSlot(ws, "Candidate Map");
    if (source != lastSource) band = FindMarkedArea(source, work, fresh ? mapMarks : nullptr);
    lastSource = source;
    if (dilate)
      DilateMap(source, work, ws.m_nSEWidth, ws.m_nSEHeight, &band);
    else
      ErodeMap(source, work, ws.m_nSEWidth, ws.m_nSEHeight, &band);
  }
}

void CmdFindCand(Workspace& ws) {
  ws.UpdateData(true);
  FindCandidateWindows(FindSlot(ws, "Candidate Map"), ws.m_nSearchWindowSize, ws.m_fBallWindowRatio,
                       ws.m_fWidthHeightRatio, ws.m_fSearchRegion);
}

void CmdCompare(Workspace& ws) {
  ws.UpdateData(true);
  const size_t before = ws.tables.vtrCandidateInformation.size();
  // Compare reads the candidate windows whose lower-left pixels lie in the search region.
  const CameraShift shift = MeasureCameraMotion(ws);
  const int N = ws.m_nSearchWindowSize, Ww = WindowWidth(N, ws.m_fWidthHeightRatio);
  const FrameArea read =
      ws.m_bStabilize ? CandidateWindowsArea(FindSlot(ws, "Candidate Map"), ws.m_fSearchRegion, N, Ww) : FrameArea{};
  const ImageBuffer* previous = ComparedPrevious(ws, shift, read.x0, read.x1, read.y0, read.y1);
  CompareCandidateWindows(FindSlot(ws, "Current Frame"), previous,
                          FindSlot(ws, "Candidate Map"), ws.m_nSearchWindowSize, ws.m_fWidthHeightRatio,
                          ws.m_nCompareThreshold, ws.tables.vtrCandidateInformation, ws.m_nFrameNumber,
                          ws.m_fSearchRegion, ws.m_bRefinePositions);
  RowsToSteady(ws, ws.tables.vtrCandidateInformation, before, ws.m_nFrameNumber);
}

void CmdSelect(Workspace& ws) {
  ws.UpdateData(true);
  int px = 0, py = 0;
  if (!FindNearestSplinePoint(ws.tables.vtrSplineCoordinate, ws.m_nFrameNumber, &px, &py)) return;
  SteadyToFrame(ws, ws.m_nFrameNumber, &px, &py);
  const size_t before = ws.tables.vtrFineTuneNode.size();
  SelectCandidateWindow(FindSlot(ws, "Candidate Map"), ws.m_nSearchWindowSize, ws.m_fWidthHeightRatio,
                        ws.tables.vtrFineTuneNode, ws.m_nFrameNumber, px, py, ws.m_bRefinePositions);
  RowsToSteady(ws, ws.tables.vtrFineTuneNode, before, ws.m_nFrameNumber);
}
