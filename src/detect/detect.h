// Ball candidate detection: the stages from a captured frame to ball candidates, the per-frame
// steps of the two passes, and the amendment of nodes.
//
// The "Candidate Map" keeps one role per byte: byte 0 = 255 marks a detected pixel; byte 1 marks
// candidate windows (255 not yet judged, 254 rejected or passed over); byte 2 = 255 marks the
// pixels of an accepted window.
//
// Every stage takes its images as pointers, as the slot lookup gives them, and does nothing
// unless they are all present, of one size and (where one is written from another) distinct.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "workspace/workspace.h"

// --- geometry shared by the stages ---

// A double converted to int by truncation toward zero, saturating at the int range; a value that
// is not a number gives 0.
int TruncateToInt(double value);
// A fraction of the frame as a row or column index: size x fraction in double, truncated.
int FractionToPixel(int size, float fraction);

// The rows [r0, r1) and columns [c0, c1) that a region covers in a width x height frame, as the
// fractions give them (not limited to the frame).
struct PixelRegion {
  int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
};
PixelRegion RegionPixels(const PositionRect& region, int width, int height);

// The search window is N rows by WindowWidth(N, ratio) columns; a window must hold more than
// MinimumFill detected interior pixels to be a candidate.
int WindowWidth(int N, float widthHeightRatio);
int MinimumFill(int N, float ballWindowRatio, float widthHeightRatio);

// The columns [x0, x1) and rows [y0, y1) of a map outside which its bytes are all 0 (empty when
// x0 >= x1 or y0 >= y1).
struct MarkedArea {
  int x0 = 0;
  int x1 = 0;
  int y0 = 0;
  int y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// --- white detection ---

// Clears target, then marks (byte 0 = 255) every pixel of the region in source whose mean
// exceeds intensityThreshold and whose colour difference (B-G)^2 + (R-B)^2 is below
// colorDiffThreshold^2. Returns the area of the marks (the whole target when it did nothing).
MarkedArea FindWhitePixels(const ImageBuffer* source, ImageBuffer* target, int intensityThreshold,
                           int colorDiffThreshold, const PositionRect& region);
// Marks besides (target is not cleared) every pixel of the region in current whose mean exceeds
// intensityThreshold, whose colour difference is below twice colorDiffThreshold, and whose mean
// stands more than increase above the same pixel's in previous: a
// ball over a pale background (white itself, so white before as well) or one of a few pixels
// whose colour the encoder mixed with its surroundings. Returns the area of marks with theirs.
MarkedArea MarkMovingBrightPixels(const ImageBuffer* current, const ImageBuffer* previous, ImageBuffer* target,
                                  int intensityThreshold, int colorDiffThreshold, int increase,
                                  const PositionRect& region, MarkedArea marks);

// --- frame difference and morphology ---

// The row nearest in Frame to frame (the earlier one on a tie), truncated into (px, py). True
// when that row lies less than one frame away; px and py are untouched when the table is empty.
bool FindNearestSplinePoint(const std::vector<PlanePoint>& rows, int frame, int* px, int* py);
// Clears target, then marks the pixels within 3N - 1 of (px, py) in both directions whose mean
// brightening from previous to current (darkening counted as 0) exceeds T. Returns the area of
// the marks (the whole target when it did nothing).
MarkedArea FindDifferencePixels(const ImageBuffer* current, const ImageBuffer* previous, ImageBuffer* target,
                                int N, int T, int px, int py);
// Dilation and erosion of byte 0 by an SW x SH element anchored at its lower-left pixel; work
// ends up holding source as it was. Erosion also clears bytes 1 and 2 of every pixel.
// The area outside which source and work are 0 in every byte: the operations need not visit the
// rest, and each one widens the area to what it may have written. sourceMarks, when given, is
// known to hold every mark of source (its maker just said so), and only work is read.
MarkedArea FindMarkedArea(const ImageBuffer* source, const ImageBuffer* work,
                          const MarkedArea* sourceMarks = nullptr);
void DilateMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH, MarkedArea* area = nullptr);
void ErodeMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH, MarkedArea* area = nullptr);
// Closing, then opening: dilation, erosion, erosion, dilation.
void FilterMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH, const MarkedArea* sourceMarks = nullptr);

// --- candidate windows ---

// Marks (byte 1 = 255) every N x Ww window with a position in the region that holds more than
// the minimum fill of detected interior pixels, none on its border, and shares no pixel with a
// window marked before.
void FindCandidateWindows(ImageBuffer* map, int N, float ballWindowRatio, float widthHeightRatio,
                          const PositionRect& region);
// Judges every unjudged window of the region: accepted (byte 1 = 0, byte 2 = 255, a row appended
// to table) when more than 80 % of its detected pixels changed by more than compareThreshold in a
// byte between previous and current, else rejected (byte 1 = 254). A row holds the window's
// centre, or with refine the centroid of the detected pixels inside the window.
void CompareCandidateWindows(const ImageBuffer* current, const ImageBuffer* previous, ImageBuffer* map,
                             int N, float widthHeightRatio, int compareThreshold,
                             std::vector<CandidateRecord>& table, int frame, const PositionRect& region,
                             bool refine = false);
// Accepts the unjudged window nearest to the one centred on (px, py), among those within 3N
// positions of it, and appends it to table (its position as Compare's); every other window met
// is passed over (byte 1 = 254).
void SelectCandidateWindow(ImageBuffer* map, int N, float widthHeightRatio,
                           std::vector<CandidateRecord>& table, int frame, int px, int py, bool refine = false);

// --- the pointer read-out ---

struct ClientRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// Area 1 when the point lies on the video window, 2 on the picture box (edges included; the
// video window is tested first), -1 on neither, when *image is left unchanged. The right and top
// edges map to x = W and y = H.
int MapPointToImage(const ClientRect& video, const ClientRect& picture, int px, int py, int W, int H,
                    ImagePoint* image);

struct ScreenColour {
  int r = 0, g = 0, b = 0;
};
// The three read-out texts of status parts 2, 3 and 4.
struct PointerReadout {
  std::string xy, rgb, iuv;
};
PointerReadout ReadoutTexts(ImagePoint image, ScreenColour colour);
// The pointer moved: area and image point from MapPointToImage, the colour of the screen pixel
// under the pointer if the platform could read it.
void ShowPointerReadout(Workspace& ws, int area, ImagePoint image, std::optional<ScreenColour> colour);

// --- window markers ---

// Copies the A-row by B-column window centred on (X, Y) from source to target, with the band
// along its border inverted (T + 1 pixels wide on the left and bottom, T on the right and top).
// Pixels of the window outside the image are skipped. With a shift the window lands shiftX
// columns to the right and shiftY rows up of where it was cut out (the band with it).
void DrawWindowMarker(int A, int B, const ImageBuffer& source, ImageBuffer& target, float X, float Y, int T,
                      int shiftX = 0, int shiftY = 0);

// --- the button commands ---

void CmdGetImage(Workspace& ws);   // "Get Image"; in amend or manual mode also marks the node windows
// "Get Image", saying whether "Current Frame" now holds the frame on screen (false: no video,
// or a frame that could not be captured, which leaves the slot as it was).
bool GetImage(Workspace& ws);
// A step made by hand while amending or in the manual run: the frame captured with its node
// windows, shown as "Primary:". The runs hand it to the video when they enter those modes.
void ShowHandStep(Workspace& ws);
// "Find White" and "Find Diff" return the area of the marks they made in "Candidate Map".
MarkedArea CmdFindWhite(Workspace& ws);  // "Find White"
MarkedArea CmdFindDiff(Workspace& ws);   // "Find Diff"
void CmdDilation(Workspace& ws);   // "Dilation"
void CmdErosion(Workspace& ws);    // "Erosion"
// "Filter"; mapMarks, when given, holds every mark "Candidate Map" has (its maker just said so).
void CmdFilter(Workspace& ws, const MarkedArea* mapMarks = nullptr);
void CmdFindCand(Workspace& ws);   // "Find Cand."
void CmdCompare(Workspace& ws);    // "Compare"
void CmdSelect(Workspace& ws);     // "Select"
void CmdPreTask(Workspace& ws);    // "Pre Task"
void CmdPostTask(Workspace& ws);   // "Post Task"

// --- the per-frame steps and the passes ---

void StepAnalysis(Workspace& ws);
void StepFineTune(Workspace& ws);
// One step of either pass; display shows the primary slot just before the frame step, as the
// continuous form does.
void RunStep(Workspace& ws, bool fineTune, bool display);
// One whole pass as the automatic run makes it, without its pacing: Pre Task, steps until the
// clip ends, Post Task. False, with a reason and nothing done, when no video is open.
bool RunPass(Workspace& ws, bool fineTune, std::string* error);

// "Analyze Continuously": the window calls AnalyzeContinuouslyChanged once its check box has
// changed; the button table's command flips the flag first, for front ends without the box.
void AnalyzeContinuouslyChanged(Workspace& ws);
void CmdToggleAnalyzeContinuously(Workspace& ws);
// A window timer fired: one step of the continuous pass for timers 104 and 105. False, doing
// nothing, for any other timer.
bool AnalyzeTimerTick(Workspace& ws, int timerId);
