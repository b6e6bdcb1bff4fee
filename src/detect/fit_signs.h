// Signs in a finished run's route that the settings in use do not suit the clip, though they
// reconstructed a flight: the run's own tables are read, nothing is decoded again.
#pragma once

#include <string>

#include "workspace/workspace.h"

struct MisfitSigns {
  // The route's last node stands at the search region's border and the ball's next place, as
  // the last two nodes move, lies outside the region yet wholly in the frame: the region, not
  // the flight, ended the route.
  bool cutByRegion = false;
  // Presented frames from the route's first node to its last, and those of them without a node.
  int framesSpanned = 0;
  int framesWithoutNode = 0;
  // The ball's place before the first node lies outside the region, inside the frame. On its
  // own no sign: the defaults' region begins a step after the default release, so the sample
  // shows it too. A look at the clip up to the route's start tells the two apart: cutAtStart
  // when it saw the ball in flight frames before the route's first node.
  bool startOutsideRegion = false;
  bool cutAtStart = false;

  bool ManyFramesWithoutNode() const;
  bool Any() const { return cutByRegion || ManyFramesWithoutNode() || cutAtStart; }
  // "the defaults' route ends at the search region's border", "... has no node in 3 of its 13
  // frames", or both; "" when there is no sign.
  std::string Text() const;
};

MisfitSigns FindMisfitSigns(const Workspace& ws);
// Where the start lies outside the region, the fit's look at the open clip up to a third of a
// second past the route's first node: sets cutAtStart. The video is back on its frame after.
void LookBeforeTheRoute(Workspace& ws, MisfitSigns& signs);
