// The route followed by the ball's motion: the analysis's fallback where the white test's
// route misses the ball or much of its flight.
#pragma once

#include <vector>

#include "workspace/workspace.h"

// The ball followed through the open clip's presented frames by its motion: the nodes (the
// presented frame, the ball's centre) and how far each one's spot stands out.
struct FollowedRoute {
  std::vector<CandidateRecord> nodes;
  std::vector<float> strengths;
};
// Looked for in region; no nodes when no path was found or the clip could not be read. Leaves
// the video past its end.
FollowedRoute FollowBallByMotion(Workspace& ws, const PositionRect& region);
// The followed path is to replace the run's route: there is none, or the path follows the same
// ball through two frames or more beyond it (or the run's flight is doubtful).
bool PreferFollowedRoute(const Workspace& ws, const FollowedRoute& route, bool doubtful);
// The path made the route: the tables, the spline, the timed ends, the 3D flight and the
// result picture, as a hand-made route's.
void UseFollowedRoute(Workspace& ws, const FollowedRoute& route);
// The spline, the 3D flight and the result picture made again from the tables and the timed
// flight as they stand.
void RemakeResults(Workspace& ws);
