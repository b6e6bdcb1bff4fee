// The route followed by the ball's motion: the analysis's fallback where the white test's
// route misses the ball or much of its flight.
#pragma once

#include <vector>

#include "detect/motion_follow.h"
#include "video/worker.h"
#include "workspace/workspace.h"

// The ball followed through the open clip's presented frames by its motion: the nodes (the
// presented frame, the ball's centre) and how far each one's spot stands out.
struct FollowedRoute {
  std::vector<CandidateRecord> nodes;
  std::vector<float> strengths;
};
// The frames between a frame and the nearer of those its background is made of, at the clip's
// rate and stride.
int FollowGap(const Workspace& ws);

// What of each frame is cut out to follow the ball in a search region: the region with a
// margin, in pixels of the frame taken in blocks of block x block of its pixels.
struct RegionCut {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  SpotArea area;     // the region itself
  float scale = 1;   // the blocks across the frame against 1280
  int block = 1;
};
RegionCut CutFor(const Workspace& ws, const PositionRect& region);

// The spots of a pass's frames, found as the pass captures them: each frame is cut, and a
// helper thread finds its spots once the frames its background wants are there, while the pass
// captures the next. Only those frames are held.
class SpotCollector {
 public:
  // A new pass over the open clip begins; its backgrounds come from frames gap and 2 gap away.
  void Restart(const Workspace& ws, const RegionCut& cut, int gap);
  // The next frame's picture; false (and nothing found from then on) for a picture not of the
  // clip's size.
  bool Add(const ImageBuffer& picture);
  // The pass is over: the spots of its last frames, with the frames there are after them.
  void Finish();
  // Every frame of the pass was taken, cut as cut is, its background at gap.
  bool Holds(const RegionCut& cut, int gap) const {
    return !broken_ && !failed_ && cut.x0 == cut_.x0 && cut.y0 == cut_.y0 && cut.w == cut_.w && cut.h == cut_.h &&
           cut.block == cut_.block && gap == gap_;
  }
  // By frame, from the pass's first; read only after Finish.
  const std::vector<MovingSpots>& Spots() const { return spots_; }

 private:
  void Take();
  void SpotsOf(size_t frame);
  RegionCut cut_;
  int gap_ = 1;
  int width_ = 0, height_ = 0;
  bool broken_ = false;
  // The helper's while a job is in hand: the cut it takes, the cuts of frames first_ on, the
  // spots so far, and whether it ran out of memory.
  ImageBuffer next_;
  RegionFrames ring_;
  size_t first_ = 0;
  std::vector<MovingSpots> spots_;
  bool failed_ = false;
  // Last, so that it is gone (its job waited for) before what the job uses.
  Worker worker_;
};

// Looked for in region, in the spots the analysis pass found (when it found them in every
// frame), else in the clip read again (leaving the video past its end). No nodes when no path
// was found or the clip could not be read.
FollowedRoute FollowBallByMotion(Workspace& ws, const PositionRect& region, const SpotCollector* analysed = nullptr);
// The followed path is to replace the run's route: there is none, or the path follows the same
// ball through two frames or more beyond it (or the run's flight is doubtful).
bool PreferFollowedRoute(const Workspace& ws, const FollowedRoute& route, bool doubtful);
// The path made the route: the tables, the spline, the timed ends, the 3D flight and the
// result picture, as a hand-made route's.
void UseFollowedRoute(Workspace& ws, const FollowedRoute& route);
// The spline, the 3D flight and the result picture made again from the tables and the timed
// flight as they stand.
void RemakeResults(Workspace& ws);
