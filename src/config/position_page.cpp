/*
 * Lets the user drag a search rectangle and two upright lines over a video frame, working on
 * top-down copies of the workspace's records. Initialize flips the records in and captures the
 * background; ComposePicture then paints the parts over a fresh copy of it. A press stores a drag
 * code made of part and grip, each mouse move applies it to one record and composes again, and the
 * release clears it. Drawing and hit testing share PositionToPixels and the line widths, so what
 * is grabbed matches what is seen. CopyToWorkspace flips the copies back.
 */
#include "config/position_page.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "detect/detect.h"
#include "workspace/commands.h"

GripCursor CursorForGrip(int kind) {
  switch (kind) {
    case kGripTopLeft:
    case kGripBottomRight: return GripCursor::SizeNWSE;
    case kGripTopRight:
    case kGripBottomLeft: return GripCursor::SizeNESW;
    case kGripTop:
    case kGripBottom: return GripCursor::SizeNS;
    case kGripLeft:
    case kGripRight: return GripCursor::SizeWE;
    case kGripMove: return GripCursor::SizeAll;
    default: return GripCursor::Arrow;
  }
}

const std::string& PositionHelpText(int part) {
  static const std::string texts[4] = {
      "Here, you can configure the relative positions in the video.\r\n\r\nYou can configure the positions "
      "of searching region, pitcher, and hitter. To do so, simply drag the rectangle representing that "
      "region.\r\n",
      "Now you are configuring the position of pitcher.\r\n\r\nThe vertical line represents the height, as "
      "well as the location, of the pitcher.\r\n",
      "Now you are configuring the position of catcher.\r\n\r\nThe vertical line represents the height, as "
      "well as the location, of the catcher.\r\n",
      "Now you are configuring the position of search region.\r\n\r\nThe rectangle is the region that the "
      "whole trajectory of the baseball belonging to.\r\n",
  };
  // Part numbers index the table directly; a number outside it falls back to the general text.
  return texts[part >= 0 && part < 4 ? part : 0];
}

PositionRect FlipVertical(const PositionRect& record) {
  // Applying it twice gives the record back, apart from float rounding, so one function serves
  // both directions: a top of 0.8 from the bottom becomes 0.2 from the top.
  return {1.0f - record.fTop, 1.0f - record.fBottom, record.fLeft, record.fRight};
}

void PositionPage::Initialize(Workspace& ws, int picWidth, int picHeight, PixelPoint pictureOrigin) {
  m_nLineBefore = 2;
  m_nLineAfter = 2;
  m_nDragCode = 0;
  m_posSearchRegion = FlipVertical(ws.m_fSearchRegion);
  m_posPitcher = FlipVertical(ws.m_fPitcherMark);
  m_posCatcher = FlipVertical(ws.m_fCatcherMark);
  // At least 1, because FillBackground and the drag code divide by these sizes.
  m_nPicWidth = std::max(1, picWidth);
  m_nPicHeight = std::max(1, picHeight);
  m_rcPicture = {pictureOrigin.x, pictureOrigin.y, pictureOrigin.x + m_nPicWidth, pictureOrigin.y + m_nPicHeight};
  const size_t bytes = size_t(m_nPicWidth) * size_t(m_nPicHeight) * 4;
  m_pBackground.assign(bytes, 0);
  m_pComposite.assign(bytes, 0);
  // Needs the size and the background buffer set above. The composite stays all zero until
  // ComposePicture runs.
  FillBackground(ws);
  m_strHelp = PositionHelpText(0);
}

void PositionPage::CopyToWorkspace(Workspace& ws) const {
  ws.m_fSearchRegion = FlipVertical(m_posSearchRegion);
  ws.m_fPitcherMark = FlipVertical(m_posPitcher);
  ws.m_fCatcherMark = FlipVertical(m_posCatcher);
}

void PositionPage::FillBackground(Workspace& ws) {
  const uint8_t grey = 204;
  // A frame that cannot be captured shows the grey of no video rather than whatever the slot
  // held before.
  const ImageBuffer* frame = nullptr;
  // GetImage has to succeed before the slot is looked up, so a stale frame is not used.
  if (ws.m_bVideoOpen && GetImage(ws)) frame = FindSlot(ws, "Current Frame");
  if (!frame || frame->m_nWidth <= 0 || frame->m_nHeight <= 0) {
    for (size_t i = 0; i < m_pBackground.size(); i += 4) {
      m_pBackground[i] = m_pBackground[i + 1] = m_pBackground[i + 2] = grey;
      m_pBackground[i + 3] = 0;
    }
    return;
  }
  const int W = frame->m_nWidth, H = frame->m_nHeight;
  const float sx = float(W) / float(m_nPicWidth);
  const float sy = float(H) / float(m_nPicHeight);
  std::vector<int> columns(static_cast<size_t>(m_nPicWidth));
  // The source columns are the same for every row, so they are worked out once. From 320 to 480
  // pixels the step is 0.667 and column 479 reads 319; the min keeps a rounded product inside the
  // frame.
  for (int c = 0; c < m_nPicWidth; ++c) columns[size_t(c)] = std::min(W - 1, int(float(c) * sx));
  uint8_t* out = m_pBackground.data();
  for (int r = 0; r < m_nPicHeight; ++r) {
    // The slot's rows run bottom-up and the picture's top-down, so the row is mirrored: with 240
    // rows shown on 360, picture row 0 reads slot row 239 and row 359 reads slot row 0.
    const int row = std::min(H - 1, int(float(m_nPicHeight - 1 - r) * sy));
    for (int c = 0; c < m_nPicWidth; ++c, out += 4) {
      const uint8_t* rgb = frame->Pixel(columns[size_t(c)], row);
      // The slot holds red, green, blue; the picture wants blue first.
      out[0] = rgb[2];
      out[1] = rgb[1];
      out[2] = rgb[0];
      out[3] = 0;
    }
  }
}

void PositionPage::ComposePicture() {
  // Byte order is blue, green, red, as in the picture buffers.
  static const uint8_t red[3] = {0, 0, 255}, green[3] = {0, 255, 0}, blue[3] = {255, 0, 0};
  // Starting from the clean background removes the parts drawn at their former places. Later parts
  // cover earlier ones, and the pitcher comes last because HitTestPicture tries it first: the part
  // on top is the one grabbed.
  m_pComposite = m_pBackground;
  DrawPositionRect(m_posSearchRegion, red, PartShape::Rectangle);
  DrawPositionRect(m_posCatcher, green, PartShape::Line);
  DrawPositionRect(m_posPitcher, blue, PartShape::Line);
}

void PositionPage::DrawPositionRect(const PositionRect& record, const uint8_t bgr[3], PartShape shape) {
  const int a = m_nLineBefore, b = m_nLineAfter;
  const PixelRect p = PositionToPixels(record);
  auto put = [&](int x, int y) {
    // The thickness can reach past the picture even when the edge itself is inside, so each pixel
    // is checked.
    if (x < 0 || y < 0 || x >= m_nPicWidth || y >= m_nPicHeight) return;
    uint8_t* px = m_pComposite.data() + 4 * (size_t(y) * size_t(m_nPicWidth) + size_t(x));
    px[0] = bgr[0];
    px[1] = bgr[1];
    px[2] = bgr[2];
    px[3] = 0;
  };
  // Only the rows and columns inside the picture are visited, whatever the record holds.
  if (shape == PartShape::Rectangle)
    for (int x = std::max(p.left, 0); x <= std::min(p.right, m_nPicWidth - 1); ++x)
      for (int t = -a; t <= b; ++t) {
        put(x, p.top + t);
        put(x, p.bottom + t);
      }
  // Both shapes have these vertical edges. At width 480 an fLeft of 0.25 is pixel 120, drawn over
  // columns 118 to 122; a line whose fLeft and fRight agree paints the same columns twice.
  for (int y = std::max(p.top, 0); y <= std::min(p.bottom, m_nPicHeight - 1); ++y)
    for (int t = -a; t <= b; ++t) {
      put(p.left + t, y);
      put(p.right + t, y);
    }
}

// A fraction of the picture as a pixel index, truncated; records far outside 0..1 stay far
// outside without overflowing.
static int PictureIndex(int size, float fraction) {
  const double v = double(size) * double(fraction);
  // The negated comparison also catches NaN. The limits leave ample room in an int for the line
  // widths and grip reach added later.
  if (!(v > -1e6)) return -1000000;
  if (v > 1e6) return 1000000;
  return int(v);
}

PixelRect PositionPage::PositionToPixels(const PositionRect& record) const {
  return {PictureIndex(m_nPicWidth, record.fLeft), PictureIndex(m_nPicHeight, record.fTop),
          PictureIndex(m_nPicWidth, record.fRight), PictureIndex(m_nPicHeight, record.fBottom)};
}

int PositionPage::HitTestPicture(PixelPoint p) const {
  if (!m_rcPicture.Contains(p)) return 0;
  // Records are measured from the picture's corner, so the page's offset comes off first.
  const PixelPoint at{p.x - m_rcPicture.left, p.y - m_rcPicture.top};
  // Grip kinds stay below 16, so division and remainder by 16 recover both halves: moving the
  // pitcher is 16 * 1 + 9 = 25, and 25 / 16 = 1, 25 % 16 = 9.
  if (int kind = HitTestPart(at, m_posPitcher, PartShape::Line)) return 16 * kPartPitcher + kind;
  if (int kind = HitTestPart(at, m_posCatcher, PartShape::Line)) return 16 * kPartCatcher + kind;
  if (int kind = HitTestPart(at, m_posSearchRegion, PartShape::Rectangle)) return 16 * kPartSearchRegion + kind;
  return 0;
}

int PositionPage::HitTestPart(PixelPoint p, const PositionRect& record, PartShape shape) const {
  const int a = m_nLineBefore, b = m_nLineAfter;
  const int h = (a + b + 1) * 3 / 2;  // the corner reach, 7 pixels
  const PixelRect r = PositionToPixels(record);
  const int x = p.x, y = p.y;
  const bool line = shape == PartShape::Line;
  int kind = kGripNone;
  // The point must first lie on the band of some edge; the inside of the rectangle misses, which
  // leaves it free for clicks that do nothing. On a line the side bands mean moving the whole
  // part.
  if (r.top - a <= y && y <= r.top + b && r.left - a <= x && x <= r.right + b)
    kind = kGripTop;
  else if (r.left - a <= x && x <= r.left + b && r.top - a <= y && y <= r.bottom + b)
    kind = line ? kGripMove : kGripLeft;
  else if (r.right - a <= x && x <= r.right + b && r.top - a <= y && y <= r.bottom + b)
    kind = line ? kGripMove : kGripRight;
  else if (r.bottom - a <= y && y <= r.bottom + b && r.left - a <= x && x <= r.right + b)
    kind = kGripBottom;
  else
    return kGripNone;
  const bool nearTop = std::abs(y - r.top) <= h, nearBottom = std::abs(y - r.bottom) <= h;
  const bool nearLeft = std::abs(x - r.left) <= h, nearRight = std::abs(x - r.right) <= h;
  // A hit near a corner overrides the edge found above. For a line from y 72 to 180, a press at y
  // 79 still takes the top end, while y 80 moves the line. On a very short part the top wins over
  // the bottom.
  if (nearTop && nearLeft) return line ? kGripTop : kGripTopLeft;
  if (nearTop && nearRight) return line ? kGripTop : kGripTopRight;
  if (nearBottom && nearLeft) return line ? kGripBottom : kGripBottomLeft;
  if (nearBottom && nearRight) return line ? kGripBottom : kGripBottomRight;
  return kind;
}

static float Clamp01(float v) { return !(v >= 0) ? 0.0f : v > 1 ? 1.0f : v; }  // NaN too

void PositionPage::MovePositionRect(int kind, PositionRect& record, float fx, float fy, PartShape shape) {
  // The old values tell the rules below which members this drag changed.
  const PositionRect old = record;
  switch (kind) {
    case kGripTopLeft: record.fTop = fy, record.fLeft = fx; break;
    case kGripTopRight: record.fTop = fy, record.fRight = fx; break;
    case kGripBottomLeft: record.fBottom = fy, record.fLeft = fx; break;
    case kGripBottomRight: record.fBottom = fy, record.fRight = fx; break;
    case kGripTop: record.fTop = fy; break;
    case kGripLeft: record.fLeft = fx; break;
    case kGripRight: record.fRight = fx; break;
    case kGripBottom: record.fBottom = fy; break;
    case kGripMove: {
      // A whole-part move goes by the pointer's step since the last event, not its position, so
      // the part doesn't jump to the pointer. OnMouseMove must set m_ptCurrent before this call
      // and m_ptLast after it.
      const float dy = float(m_ptCurrent.y - m_ptLast.y) / float(m_nPicHeight);
      const float dx = float(m_ptCurrent.x - m_ptLast.x) / float(m_nPicWidth);
      record.fTop += dy;
      record.fBottom += dy;
      record.fLeft += dx;
      record.fRight += dx;
      break;
    }
    default: return;
  }
  // A line has a single x, kept in fLeft and mirrored to fRight.
  if (shape == PartShape::Line) record.fRight = record.fLeft;
  // Only a changed edge gives way, so the opposite one stays put: a left edge dragged to 0.9 with
  // the right at 0.75 stops at 0.75. The negated comparison also catches NaN.
  if (record.fLeft != old.fLeft) {
    record.fLeft = Clamp01(record.fLeft);
    if (!(record.fLeft < record.fRight)) record.fLeft = record.fRight;
  }
  if (record.fRight != old.fRight) {
    record.fRight = Clamp01(record.fRight);
    if (!(record.fRight > record.fLeft)) record.fRight = record.fLeft;
  }
  // The copies are top-down, so the top is the smaller value here.
  if (record.fTop != old.fTop) {
    record.fTop = Clamp01(record.fTop);
    if (!(record.fTop < record.fBottom)) record.fTop = record.fBottom;
  }
  if (record.fBottom != old.fBottom) {
    record.fBottom = Clamp01(record.fBottom);
    if (!(record.fBottom > record.fTop)) record.fBottom = record.fTop;
  }
  // A line moved sideways has both ends changed, and the rules above then carry the unclamped
  // x from one member to the other: keep it on the picture. Clamping keeps the order, and it
  // changes nothing that the rules already left within 0..1.
  record.fTop = Clamp01(record.fTop);
  record.fBottom = Clamp01(record.fBottom);
  record.fLeft = Clamp01(record.fLeft);
  record.fRight = Clamp01(record.fRight);
}

PositionRect* PositionPage::Part(int number) {
  switch (number) {
    case kPartPitcher: return &m_posPitcher;
    case kPartCatcher: return &m_posCatcher;
    case kPartSearchRegion: return &m_posSearchRegion;
    default: return nullptr;
  }
}

void PositionPage::OnLButtonDown(PixelPoint p) {
  // The first move of the drag measures its step from this point.
  m_ptLast = p;
  m_nDragCode = HitTestPicture(p);
  // A press that misses gives code 0 and so the general help text.
  m_strHelp = PositionHelpText(m_nDragCode / 16);
}

bool PositionPage::OnMouseMove(PixelPoint p) {
  if (m_nDragCode == 0) return false;
  m_ptCurrent = p;
  // Outside the picture the record stays as it is, but m_ptLast still follows the pointer, so a
  // whole-part move that comes back inside continues from the last point outside.
  if (m_rcPicture.Contains(p)) {
    const float fx = float(p.x - m_rcPicture.left) / float(m_nPicWidth);
    const float fy = float(p.y - m_rcPicture.top) / float(m_nPicHeight);
    const int part = m_nDragCode / 16;
    if (PositionRect* record = Part(part)) MovePositionRect(m_nDragCode % 16, *record, fx, fy, ShapeOf(part));
  }
  ComposePicture();
  // Set only after the record has moved, since kGripMove needs the previous point.
  m_ptLast = p;
  return true;
}

// Three decimals in the "C" form whatever the locale says.
static std::string Decimal3(float v) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, double(v), std::chars_format::fixed, 3);
  // to_chars writes no terminating zero; the text ends at result.ptr.
  return std::string(text, result.ptr);
}

std::string PositionRecordsText(const PositionPage& page) {
  // Flipped back, so the numbers are measured from the bottom as the workspace holds them.
  const PositionRect region = FlipVertical(page.m_posSearchRegion);
  auto line = [](const char* name, const PositionRect& r) {
    return std::string(name) + ": x " + Decimal3(r.fLeft) + ",\ntop " + Decimal3(r.fTop) + ", bottom " +
           Decimal3(r.fBottom) + "\n";
  };
  return "Search region:\ntop " + Decimal3(region.fTop) + ", bottom " + Decimal3(region.fBottom) + ",\nleft " +
         Decimal3(region.fLeft) + ", right " + Decimal3(region.fRight) + "\n" +
         line("Pitcher", FlipVertical(page.m_posPitcher)) + line("Catcher", FlipVertical(page.m_posCatcher));
}
