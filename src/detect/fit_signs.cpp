// Where the defaults reconstruct a flight but fit the clip badly, it shows in the route. A region
// that cuts the flight leaves the route's end at the region's border while the ball flies on
// inside the frame. A ball that fills the search window is refused in some frames and leaves
// holes in the route. On the clips the defaults were made for neither shows: the ball's next
// place after the last node lies well inside the region (7 rows above its bottom or more, over
// seeds, release phases, rates and noise), and every frame of the route has its node.
//
// The start of the route cannot be judged from the route alone: the defaults' own region begins
// a step after the default release, so that the sample's release frame already lies outside it.
// There a short look at the clip says whether the ball flew before the route began.
#include "detect/fit_signs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "detect/detect.h"
#include "detect/fit.h"
#include "detect/stabilize.h"
#include "workspace/clip_clock.h"

namespace {

// A route with holes in more than a tenth of its frames (and more than one) was not followed.
constexpr int kHolesPerTen = 1;
constexpr int kFewestHoles = 2;

// The window centred at (x, y) lies wholly inside the frame, and its lower-left pixel (what
// Compare tests against the region) outside the region.
bool OutsideRegionInFrame(const Workspace& ws, double x, double y) {
  const int N = ws.m_nSearchWindowSize, Ww = WindowWidth(N, ws.m_fWidthHeightRatio);
  const double x0 = x - Ww * 0.5, y0 = y - N * 0.5;
  if (x0 < 0 || y0 < 0 || x0 + Ww > ws.m_nWidth || y0 + N > ws.m_nHeight) return false;
  const PixelRegion r = RegionPixels(ws.m_fSearchRegion, ws.m_nWidth, ws.m_nHeight);
  return x0 < r.c0 || x0 >= r.c1 || y0 < r.r0 || y0 >= r.r1;
}

// The ball's place one frame on from `to`, as the move from `from` to `to` goes (backward
// when `from` is the later node), lies outside the region, inside the frame. Stabilised, the
// nodes are steady positions; the region holds the frame's own, which `to`'s offset gives.
bool NextPlaceOutsideRegion(const Workspace& ws, const CandidateRecord& from, const CandidateRecord& to) {
  const double frames = std::fabs(double(to.Frame) - double(from.Frame));
  if (!(frames > 0)) return false;
  const FrameOffset offset = SteadyOffset(ws, int(to.Frame));
  return OutsideRegionInFrame(ws, to.X + (double(to.X) - from.X) / frames + offset.dx,
                              to.Y + (double(to.Y) - from.Y) / frames + offset.dy);
}

}  // namespace

bool MisfitSigns::ManyFramesWithoutNode() const {
  return framesWithoutNode >= kFewestHoles && framesWithoutNode * 10 > framesSpanned * kHolesPerTen;
}

std::string MisfitSigns::Text() const {
  std::vector<std::string> parts;
  if (cutAtStart) parts.push_back("begins at the search region's border after the ball was seen flying");
  if (cutByRegion) parts.push_back("ends at the search region's border");
  if (ManyFramesWithoutNode()) {
    char text[96];
    std::snprintf(text, sizeof text, "has no node in %d of its %d frames", framesWithoutNode, framesSpanned);
    parts.push_back(text);
  }
  if (parts.empty()) return "";
  std::string text = "the defaults' route " + parts[0];
  for (size_t i = 1; i < parts.size(); ++i) text += " and " + parts[i];
  return text;
}

MisfitSigns FindMisfitSigns(const Workspace& ws) {
  MisfitSigns signs;
  std::vector<CandidateRecord> nodes = ws.tables.vtrNodeInformation;
  if (nodes.size() < 2 || ws.m_nWidth <= 0 || ws.m_nHeight <= 0) return signs;
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const CandidateRecord& a, const CandidateRecord& b) { return a.Frame < b.Frame; });
  std::vector<int> frames;
  for (const CandidateRecord& n : nodes) frames.push_back(int(n.Frame));
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  signs.framesSpanned = frames.back() - frames.front() + 1;
  signs.framesWithoutNode = signs.framesSpanned - int(frames.size());

  signs.cutByRegion = NextPlaceOutsideRegion(ws, nodes[nodes.size() - 2], nodes.back());
  signs.startOutsideRegion = NextPlaceOutsideRegion(ws, nodes[1], nodes[0]);
  return signs;
}

void LookBeforeTheRoute(Workspace& ws, MisfitSigns& signs) {
  if (!signs.startOutsideRegion || ws.tables.vtrNodeInformation.empty()) return;
  const CandidateRecord first = *std::min_element(
      ws.tables.vtrNodeInformation.begin(), ws.tables.vtrNodeInformation.end(),
      [](const CandidateRecord& a, const CandidateRecord& b) { return a.Frame < b.Frame; });
  const ClipClock clock(ws);
  const int stride = clock.Stride();
  const int routeStart = int(clock.ClipFrame(int(first.Frame)));  // of the clip
  const int past = std::max(1, int(std::lround(ws.m_fFrameRate / 3.0)));
  const FitReport look = MeasureClip(ws, false, routeStart + past);
  if (!look.found) return;
  // The look's flight is the route's ball when it passed where the route began (on a shaken
  // clip the look's moving blobs may be the scene's edges instead).
  const FrameOffset offset = SteadyOffset(ws, int(first.Frame));
  const int N = ws.m_nSearchWindowSize, Ww = WindowWidth(N, ws.m_fWidthHeightRatio);
  const double x = first.X + offset.dx, y = first.Y + offset.dy;
  const bool sameBall = x >= look.box.left - Ww && x <= look.box.right + Ww && y >= look.box.bottom - N &&
                        y <= look.box.top + N;
  // Seen two presented frames or more before the route began: the ball flew where the route
  // did not follow it. (On the defaults' own clips, over seeds, release phases, rates and noise,
  // the look first sees the ball at the route's first node or one frame before it.)
  signs.cutAtStart = sameBall && routeStart - look.first.frame >= 2 * stride;
}
