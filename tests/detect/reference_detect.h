// The detection stages written as plainly as they read, pixel by pixel, without any of the fast
// paths. The optimised stages must give the same bytes and rows on every input.
#pragma once

#include <vector>

#include "workspace/workspace.h"

namespace reference {

void FindWhitePixels(const ImageBuffer& source, ImageBuffer& target, int intensityThreshold,
                     int colorDiffThreshold, const PositionRect& region);
void FindDifferencePixels(const ImageBuffer& current, const ImageBuffer& previous, ImageBuffer& target, int N,
                          int T, int px, int py);
void DilateMap(ImageBuffer& source, ImageBuffer& work, int SW, int SH);
void ErodeMap(ImageBuffer& source, ImageBuffer& work, int SW, int SH);
void FindCandidateWindows(ImageBuffer& map, int N, float ballWindowRatio, float widthHeightRatio,
                          const PositionRect& region);
void CompareCandidateWindows(const ImageBuffer& current, const ImageBuffer& previous, ImageBuffer& map, int N,
                             float widthHeightRatio, int compareThreshold, std::vector<CandidateRecord>& table,
                             int frame, const PositionRect& region);
void SelectCandidateWindow(ImageBuffer& map, int N, float widthHeightRatio, std::vector<CandidateRecord>& table,
                           int frame, int px, int py);

}  // namespace reference
