// Fit to Clip: a quick look at the open clip finds the moving ball, measures where it flies,
// how large it is and how far it moves from frame to frame, and derives the settings that
// depend on the clip from that. The settings the user set are never changed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "workspace/workspace.h"

// A bright, colourless, round blob that was not there a moment before: the ball, or something
// that looks like it, in one frame.
struct BallSighting2D {
  int frame = 0;  // of the clip (1 ..), whatever the stride
  double x = 0, y = 0;  // centre in image coordinates (y from the bottom)
  double diameter = 0;  // of a disc with the blob's area, in pixels
};

// The moving round white blobs of current that previous (the frame a moment before) did not
// show, looked at on every q-th pixel of every q-th row. White is the detection's own test
// (mean above intensity, colour difference below colourDiff). With a slack, a pixel is new only
// where previous had no white within that many grid cells of it (a previous frame brought onto
// the current one lies right to a fraction of a pixel, and its white edges with it). A blob
// has at least minArea grid cells.
std::vector<BallSighting2D> MovingWhiteBlobs(const ImageBuffer& previous, const ImageBuffer& current, int frame,
                                             int q, int intensity, int colourDiff, int slack = 0, int minArea = 3);

// The longest run of sightings, one a look, that moves steadily one way: the ball's flight.
// Empty when no run of three is found.
std::vector<BallSighting2D> LongestFlight(const std::vector<std::vector<BallSighting2D>>& looks);

// A look's brightness (the mean of the channels) over a part of a frame, in image
// coordinates (y from the bottom).
struct GreyPatch {
  int frame = 0;  // of the clip (1 ..)
  int x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<uint8_t> values;  // row by row from (x0, y0)
  int At(int x, int y) const { return values[size_t(y - y0) * size_t(width) + size_t(x - x0)]; }
};

// The ball near (px, py) in now by its motion rather than its colour: the largest blob of
// bright pixels within the radius that stand clearly brighter than the same pixels in the
// look before and the look after (either may be missing, not both). None under two pixels.
std::optional<BallSighting2D> BrightMovingBlob(const GreyPatch* before, const GreyPatch& now, const GreyPatch* after,
                                               double px, double py, double radius);
// The run, followed outward look by look (looks on the run's own grid of frames) by the ball's
// motion from its first sighting back and from its last on, while each step keeps the way and
// the pace of the one before; a look without the ball ends either way.
std::vector<BallSighting2D> FollowFlight(const std::vector<GreyPatch>& looks, std::vector<BallSighting2D> run);
// The brightness over a part of the open clip's frames 1, 1 + gap, ... (up to lastFrame when
// positive); the video is left wherever the reading ended.
std::vector<GreyPatch> ReadGreyPatches(Workspace& ws, int gap, int x0, int y0, int width, int height, int lastFrame);

// What the look at the clip found, and the settings it leads to.
struct FitReport {
  std::string error;      // the fit could not look at the clip (no video is open)
  bool found = false;     // a flight was seen
  int framesLooked = 0;   // frames of the clip the fit compared
  int gap = 1;            // clip frames between two looks
  int grid = 1;           // pixels between the points looked at, across and up
  int sightings = 0;      // looks at which the flying ball was seen
  int looksOverFlight = 0;  // looks between its first and its last sighting: how sure the fit is
  double diameter = 0;      // the ball's, median over the sightings, pixels
  double stepPerFrame = 0;  // the ball's move per frame of the clip, median, pixels
  BallSighting2D first, last;  // where the flight was first and last seen
  struct {
    double left = 0, right = 0, bottom = 0, top = 0;
  } box;  // of the centres the flight was seen at, in pixels
  // Camera shake in pixels, when a motion estimate measured it (empty until one does): a
  // clear shake is where the fit turns the stabilisation on.
  std::optional<double> shake;
  // Looked at steady (each frame brought onto the next before the difference), the positions are
  // the first frame's; drift is how far the camera moved from it at most over the look, pixels.
  bool steady = false;
  double drift = 0;

  // name, value: what the fit chose, in the order applied; what the user had set instead.
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<std::string> applied;  // the names it changed
  std::vector<std::string> kept;     // the names it left because the user set them

  // "window 42, region 0.21-0.74 x 0.36-0.82, pitcher at 0.29, catcher at 0.68, stride 4,
  // motion scale 3", or why there is none.
  std::string Summary() const;
};

// Looks at the open clip (from its first frame; the video is back on its frame afterwards) and
// fills the report's measurements and settings; changes no setting. Steady, the camera's motion
// between two looks is taken out before their difference, as a stabilised pass does. With a
// last frame, no frame after it is looked at.
FitReport MeasureClip(Workspace& ws, bool steady = false, int lastFrame = 0);
// One look over the clip on a grid of `grid` pixels (0: by the frame's width, as MeasureClip
// looks first).
FitReport LookAtClip(Workspace& ws, bool steady, int lastFrame, int grid);
// The settings for a flight as measured, for a width x height clip (the stride from the
// clip's frames; none when nothing was found).
std::vector<std::pair<std::string, std::string>> SettingsForFlight(const FitReport& report, const Workspace& ws);
// Which of the report's settings the user did not set (into applied; the records set in part,
// kept whole, into kept).
void SelectFitSettings(const Workspace& ws, FitReport& report);
// Writes the report's settings that the user did not set, recording them as fitted.
void ApplyFit(Workspace& ws, FitReport& report);
// The fit's whole look: the measure, the camera's shake and, for a shaken clip, the steady look,
// with the settings it leads to selected (applied and kept); changes no setting.
FitReport MeasureFit(Workspace& ws);
// Measures and applies.
FitReport FitToClip(Workspace& ws);
// "Fit to Clip": FitToClip with its result in status part 0.
void CmdFitToClip(Workspace& ws);
