// The Position page of the configuration sheet: the video frame with the search region (red
// rectangle), the catcher (green line) and the pitcher (blue line) drawn over it, which the user
// drags with the mouse. The page works on top-down copies of the workspace's three records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workspace/workspace.h"

// The picture's fixed size in pixels: 1.5 times the 320 x 240 of the sample clip, about the size
// the page's picture frame has on the desktop.
inline constexpr int kPositionPictureWidth = 480;
inline constexpr int kPositionPictureHeight = 360;

// Part numbers (the drag code's upper digit) and the grip kinds (its lower digit).
enum PartNumber { kPartNone = 0, kPartPitcher = 1, kPartCatcher = 2, kPartSearchRegion = 3 };
enum GripKind {
  kGripNone = 0,
  kGripTopLeft = 1,
  kGripTopRight = 2,
  kGripBottomLeft = 3,
  kGripBottomRight = 4,
  kGripTop = 5,  // of a line: its top end
  kGripLeft = 6,
  kGripRight = 7,
  kGripBottom = 8,  // of a line: its bottom end
  kGripMove = 9,    // the whole part
};
enum class PartShape { Rectangle, Line };

// The pointer's shape over a grip kind.
enum class GripCursor { Arrow, SizeNWSE, SizeNESW, SizeNS, SizeWE, SizeAll };
GripCursor CursorForGrip(int kind);

// The help text shown for a part (0: none pressed), with CR LF line ends.
const std::string& PositionHelpText(int part);

struct PixelPoint {
  int x = 0;
  int y = 0;
};
// Left and top inside, right and bottom outside.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool Contains(PixelPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// A workspace record (vertical members from the bottom) as the page's top-down copy and back:
// the vertical members become 1 - v in single precision, the horizontal ones stay.
PositionRect FlipVertical(const PositionRect& record);

struct PositionPage {
  PositionRect m_posSearchRegion;  // part 3
  PositionRect m_posPitcher;       // part 1
  PositionRect m_posCatcher;       // part 2
  int m_nPicWidth = kPositionPictureWidth;
  int m_nPicHeight = kPositionPictureHeight;
  // The picture's rectangle in the coordinates of the points the handlers receive.
  PixelRect m_rcPicture{0, 0, kPositionPictureWidth, kPositionPictureHeight};
  int m_nLineBefore = 2;  // a drawn edge and its grip band cover 2 pixels before it ...
  int m_nLineAfter = 2;   // ... and 2 after it
  int m_nDragCode = 0;    // 16 * part + grip kind of the part being dragged; 0 when idle
  // Picture pixels, rows top-down, 4 bytes each: blue, green, red, 0.
  std::vector<uint8_t> m_pBackground;
  std::vector<uint8_t> m_pComposite;
  PixelPoint m_ptLast;
  PixelPoint m_ptCurrent;
  std::string m_strHelp;

  // The page's initialisation: the copies of the workspace's records, the buffers at the
  // picture's size (at least 1 x 1), the background (which runs "Get Image" when a video is
  // open) and help text 0.
  void Initialize(Workspace& ws, int picWidth = kPositionPictureWidth, int picHeight = kPositionPictureHeight,
                  PixelPoint pictureOrigin = {});
  // The three copies back into the workspace, vertical members as 1 - v.
  void CopyToWorkspace(Workspace& ws) const;

  // Grey 204 without a video (or when the frame on screen cannot be captured); otherwise the
  // captured frame scaled to the picture by nearest neighbour, upright.
  void FillBackground(Workspace& ws);
  void ComposePicture();
  void DrawPositionRect(const PositionRect& record, const uint8_t bgr[3], PartShape shape);
  PixelRect PositionToPixels(const PositionRect& record) const;
  // The drag code of the part under a point; 0 outside the picture or off every part. The
  // pitcher wins over the catcher, both over the search region.
  int HitTestPicture(PixelPoint p) const;
  // The grip kind of a picture point on one part; 0 when it misses.
  int HitTestPart(PixelPoint p, const PositionRect& record, PartShape shape) const;
  // Moves the grip of a record to the pointer at (fx, fy), fractions of the picture, then keeps
  // every member within 0..1 and each edge from passing its opposite.
  void MovePositionRect(int kind, PositionRect& record, float fx, float fy, PartShape shape);

  // The handlers of the page's mouse messages.
  void OnLButtonDown(PixelPoint p);
  void OnLButtonUp() { m_nDragCode = 0; }
  // True when a drag was under way: the page is modified and the picture composed afresh.
  bool OnMouseMove(PixelPoint p);
  // The pointer's shape over a point (the drag code is not changed).
  GripCursor CursorAt(PixelPoint p) const { return CursorForGrip(HitTestPicture(p) % 16); }

  PositionRect* Part(int number);
  static PartShape ShapeOf(int part) { return part == kPartSearchRegion ? PartShape::Rectangle : PartShape::Line; }
};

// The three records as the workspace would receive them now, three decimals, two lines each:
// "Search region:\ntop 0.800, bottom 0.300,\nleft 0.280, right 0.750\nPitcher: x 0.250,\n...".
std::string PositionRecordsText(const PositionPage& page);
