// When the ball left the hand and when it reached the plate, as the clip's frames bound them.
#pragma once

#include <cmath>

// One end of the flight: the moment, estimated at seconds, lies in [earliest, latest]; all
// from the clip's first frame.
struct FlightEnd {
  double seconds = NAN, earliest = NAN, latest = NAN;
  int clipFrame = 0;       // the clip frame nearest this end that holds the ball
  bool cutOff = false;     // the clip starts (ends) while the ball is still in flight
  bool unbounded = false;  // no frame looked at bounds this end (cut off, or its place stays covered)
  bool hidden = false;     // frames next to this end where something covers the ball's place
  bool caught = false;     // the ball was seen at rest in the glove: the plate came before
  bool stillFlying = false;  // the ball was still seen flying in the last frame looked at
  bool faint = false;        // the ball at the end node is a few pixels: the end may lie further out
  bool unseen = false;       // the end node's frame shows no ball at the node: timed from the node alone
};

struct FlightTiming {
  bool valid = false;
  bool fromClipFrames = false;  // the clip's own frames were looked at near both ends (else at
                                // one or none; the other is timed from its node)
  FlightEnd release, plate;
  // The nodes it was made for: other nodes make it stale.
  int nodes = 0;
  float firstNode = 0, lastNode = 0;
};
