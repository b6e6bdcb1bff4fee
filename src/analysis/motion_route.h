// The route followed by the ball's motion: the analysis's fallback where the white test's
// route misses the ball or much of its flight.
#pragma once

#include <vector>

#include "detect/motion_follow.h"
#include "workspace/workspace.h"

// The ball followed through the open clip's presented frames by its motion: the nodes (the
// presented frame, the ball's centre) and how far each one's spot stands out.
struct FollowedRoute {
  std::vector<CandidateRecord> nodes;
  std::vector<float> strengths;
};
// The bytes of cut-out frames one analysis holds at most to follow the ball, for frames of that
// many pixels (the batch counts them in each job's memory).
size_t FollowedFramesBound(long long framePixels);

// What of each frame is cut out to follow the ball in a search region: the region with a
// margin, in pixels of the frame taken in blocks of block x block of its pixels.
struct RegionCut {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  SpotArea area;     // the region itself
  float scale = 1;   // the blocks across the frame against 1280
  int block = 1;
};
RegionCut CutFor(const Workspace& ws, const PositionRect& region);

// The cuts of a pass's frames, gathered as the pass captures them, within a bound in bytes.
class RegionCollector {
 public:
  // A new pass over the open clip begins.
  void Restart(const Workspace& ws, const RegionCut& cut);
  // The next frame's picture; false (and nothing kept from then on) past the bound, or for a
  // picture not of the clip's size.
  bool Add(const ImageBuffer& picture);
  // Every frame of the pass was kept, cut as cut is.
  bool Holds(const RegionCut& cut) const {
    return !overflowed_ && cut.x0 == cut_.x0 && cut.y0 == cut_.y0 && cut.w == cut_.w && cut.h == cut_.h &&
           cut.block == cut_.block;
  }
  const RegionFrames& Frames() const { return frames_; }
  // A frame was left out for the bound: the pass had more than the follower holds.
  bool Overflowed() const { return overflowed_; }

 private:
  RegionCut cut_;
  int width_ = 0, height_ = 0;
  bool overflowed_ = false;
  RegionFrames frames_;
};

// Looked for in region, in the frames the analysis pass gathered (when it gathered them all),
// else in the clip read again (leaving the video past its end). No nodes when no path was
// found or the clip could not be read.
FollowedRoute FollowBallByMotion(Workspace& ws, const PositionRect& region, const RegionCollector* analysed = nullptr);
// The followed path is to replace the run's route: there is none, or the path follows the same
// ball through two frames or more beyond it (or the run's flight is doubtful).
bool PreferFollowedRoute(const Workspace& ws, const FollowedRoute& route, bool doubtful);
// The path made the route: the tables, the spline, the timed ends, the 3D flight and the
// result picture, as a hand-made route's.
void UseFollowedRoute(Workspace& ws, const FollowedRoute& route);
// The spline, the 3D flight and the result picture made again from the tables and the timed
// flight as they stand.
void RemakeResults(Workspace& ws);
