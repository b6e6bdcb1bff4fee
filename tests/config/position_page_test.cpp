// The Position page's pixel work and logic: page copies, background, composite, hit tests and
// the moves of the three parts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/position_page.h"
#include "support/fixtures.h"
#include "support/memory_media.h"
#include "video/video.h"

namespace {

// A press, moves with the button held, a release, as the page's handlers receive them.
void Drag(PositionPage& page, PixelPoint from, std::initializer_list<PixelPoint> moves) {
  page.OnLButtonDown(from);
  for (PixelPoint p : moves) page.OnMouseMove(p);
  page.OnLButtonUp();
}

struct PageFixture : testing::Test {
  TestWorkspace t;
  PositionPage page;
  void SetUp() override { page.Initialize(t.ws); }
  const uint8_t* Pixel(int x, int y) const {
    // Four bytes a pixel, rows from the top: (120, 230) starts at 4 * (230 * 480 + 120) = 442080.
    return page.m_pComposite.data() + 4 * (size_t(y) * size_t(page.m_nPicWidth) + size_t(x));
  }
};

// The defaults at 480 x 360: region L 134 T 71 R 360 B 251; pitcher x 120 from 136 to 323;
// catcher x 311 from 129 to 233.
TEST_F(PageFixture, DefaultsGiveTheseTopDownCopiesAndPixels) {
  // The workspace measures heights from the bottom and the page from the top, so a height is
  // stored as 1 - v, while x is taken over as it is. The rounding matters: the region's top 0.8
  // becomes 0.19999999, times 360 is 71.99999, and cutting the fraction off gives row 71, not 72.
  struct Case {
    const char* what;
    float value;
    const char* expected;  // the single-precision result of 1 - v, as written out
  } cases[] = {
      {"region top", page.m_posSearchRegion.fTop, "0.19999999"},
      {"region bottom", page.m_posSearchRegion.fBottom, "0.69999999"},
      {"region left", page.m_posSearchRegion.fLeft, "0.28"},
      {"region right", page.m_posSearchRegion.fRight, "0.75"},
      {"pitcher top", page.m_posPitcher.fTop, "0.38"},
      {"pitcher bottom", page.m_posPitcher.fBottom, "0.89999998"},
      {"pitcher x", page.m_posPitcher.fLeft, "0.25"},
      {"pitcher right", page.m_posPitcher.fRight, "0.25"},
      {"catcher top", page.m_posCatcher.fTop, "0.36000001"},
      {"catcher bottom", page.m_posCatcher.fBottom, "0.64999998"},
      {"catcher x", page.m_posCatcher.fLeft, "0.65"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, std::strtof(c.expected, nullptr)) << c.what;

  const PixelRect region = page.PositionToPixels(page.m_posSearchRegion);
  EXPECT_EQ(region.left, 134);
  EXPECT_EQ(region.top, 71);
  EXPECT_EQ(region.right, 360);
  EXPECT_EQ(region.bottom, 251);
  EXPECT_EQ(page.m_strHelp, PositionHelpText(0));
  EXPECT_EQ(page.m_nDragCode, 0);
}

// A second 1 - v would not always do here: in single precision 1 - 0.1f is 0.9f, but 1 - 0.9f is
// about 0.10000002. An edge nobody dragged must return with the bits it was loaded with, or just
// opening the page and accepting it would change the settings.
TEST_F(PageFixture, CopyingBackWithoutADragKeepsEveryBit) {
  Workspace& ws = t.ws;
  page.CopyToWorkspace(ws);
  for (auto [got, want] : {std::pair{ws.m_fSearchRegion, DefaultSearchRegion()},
                           std::pair{ws.m_fPitcherMark, DefaultPitcherMark()},
                           std::pair{ws.m_fCatcherMark, DefaultCatcherMark()}}) {
    EXPECT_EQ(got.fTop, want.fTop);
    EXPECT_EQ(got.fBottom, want.fBottom);
    EXPECT_EQ(got.fLeft, want.fLeft);
    EXPECT_EQ(got.fRight, want.fRight);
  }
  EXPECT_EQ(PositionRecordsText(page),
            "Search region:\ntop 0.800, bottom 0.300,\nleft 0.280, right 0.750\n"
            "Pitcher: x 0.250,\ntop 0.620, bottom 0.100\n"
            "Catcher: x 0.650,\ntop 0.640, bottom 0.350\n");
}

// A code is 16 times the part plus the grip, with the pitcher 1, the catcher 2 and the region 3; 0
// means nothing was hit. A part is caught up to 2 pixels off its line. Along the line, the last 7
// pixels before an end grip that end: the pitcher's top is at 136, so 143 grips the end and 144
// the whole line.
TEST_F(PageFixture, HitTestGivesPartAndGrip) {
  struct Case {
    PixelPoint p;
    int code;
    const char* what;
  } cases[] = {
      {{-1, 100}, 0, "left of the picture"},
      {{480, 71}, 0, "right of the picture (its right edge is outside)"},
      {{250, 360}, 0, "below the picture"},
      {{250, 160}, 0, "inside the region, off its edges"},
      {{120, 230}, 16 + kGripMove, "pitcher's line, far from both ends"},
      {{118, 230}, 16 + kGripMove, "pitcher's band, 2 before"},
      {{123, 230}, 0, "3 after the pitcher's line"},
      {{120, 143}, 16 + kGripTop, "7 below the pitcher's top end"},
      {{120, 144}, 16 + kGripMove, "8 below the pitcher's top end"},
      {{120, 134}, 16 + kGripTop, "2 above the pitcher's top end"},
      {{120, 316}, 16 + kGripBottom, "7 above the pitcher's bottom end"},
      {{120, 315}, 16 + kGripMove, "8 above the pitcher's bottom end"},
      {{312, 180}, 32 + kGripMove, "catcher's line"},
      {{134, 71}, 48 + kGripTopLeft, "region's top-left corner"},
      {{141, 71}, 48 + kGripTopLeft, "7 right of the corner, on the top edge"},
      {{142, 71}, 48 + kGripTop, "8 right of the corner"},
      {{360, 71}, 48 + kGripTopRight, "top-right corner"},
      {{134, 251}, 48 + kGripBottomLeft, "bottom-left corner"},
      {{360, 251}, 48 + kGripBottomRight, "bottom-right corner"},
      {{250, 73}, 48 + kGripTop, "top edge, 2 below"},
      {{250, 74}, 0, "top edge, 3 below"},
      {{132, 160}, 48 + kGripLeft, "left edge"},
      {{362, 160}, 48 + kGripRight, "right edge"},
      {{250, 249}, 48 + kGripBottom, "bottom edge"},
  };
  for (const Case& c : cases) EXPECT_EQ(page.HitTestPicture(c.p), c.code) << c.what;
}

// Where parts overlap, the order pitcher, catcher, region decides, whatever the grip: the
// catcher's top end is chosen over the region's corner at the same pixel.
TEST_F(PageFixture, OverlappingPartsGoToThePitcherThenTheCatcher) {
  // The pitcher on the region's left edge, the catcher on its right edge and on the pitcher.
  page.m_posPitcher.fLeft = page.m_posPitcher.fRight = page.m_posSearchRegion.fLeft;
  EXPECT_EQ(page.HitTestPicture({134, 160}), 16 + kGripMove);
  page.m_posCatcher.fLeft = page.m_posCatcher.fRight = page.m_posSearchRegion.fRight;
  page.m_posCatcher.fTop = page.m_posSearchRegion.fTop;
  EXPECT_EQ(page.HitTestPicture({360, 71}), 32 + kGripTop);
  // From here three parts pass through (134, 230): the region's left edge still lies at x 134, and
  // both lines run there from 136 to 323.
  page.m_posCatcher.fLeft = page.m_posCatcher.fRight = page.m_posPitcher.fLeft;
  page.m_posCatcher.fTop = page.m_posPitcher.fTop;
  page.m_posCatcher.fBottom = page.m_posPitcher.fBottom;
  EXPECT_EQ(page.HitTestPicture({134, 230}), 16 + kGripMove);
  // Drawn in the same order: the pitcher's blue covers the catcher's green and the region's red.
  page.ComposePicture();
  EXPECT_EQ(Pixel(134, 230)[0], 255);
  EXPECT_EQ(Pixel(134, 230)[1], 0);
  EXPECT_EQ(Pixel(134, 100)[2], 255);

  // A press there drags the pitcher and leaves the region where it was.
  const PositionRect region = page.m_posSearchRegion;
  Drag(page, {134, 230}, {{154, 230}});
  EXPECT_EQ(page.PositionToPixels(page.m_posPitcher).left, 154);
  EXPECT_EQ(page.m_posSearchRegion.fLeft, region.fLeft);
  EXPECT_EQ(page.m_strHelp, PositionHelpText(kPartPitcher));
}

// An end or an edge goes to the pointer, while a line gripped in the middle moves by the pointer's
// steps. Pressing at 140 and moving to 100 puts the pitcher's top end at 100, not at 96; pressing
// at (120, 230) and moving to (150, 185) shifts the line by 30 and -45, so 136 to 323 becomes 91
// to 278.
TEST_F(PageFixture, DragsMoveWhatTheyGrip) {
  struct Case {
    const char* what;
    PixelPoint press;
    std::vector<PixelPoint> moves;
    int part;
    PixelRect expected;  // the part's pixels afterwards
  } cases[] = {
      {"a line pressed far from its ends moves whole", {120, 230}, {{150, 185}}, kPartPitcher,
       {150, 91, 150, 278}},
      {"a line pressed near its top end moves only the top end", {120, 140}, {{200, 100}}, kPartPitcher,
       {120, 100, 120, 323}},
      {"near its bottom end: only the bottom end", {311, 230}, {{300, 270}}, kPartCatcher, {311, 129, 311, 270}},
      {"a corner moves two edges", {134, 71}, {{120, 45}}, kPartSearchRegion, {120, 45, 360, 251}},
      {"the top edge dragged below the bottom stops there", {250, 71}, {{250, 300}}, kPartSearchRegion,
       {134, 251, 360, 251}},
      {"the left edge dragged past the right stops there", {134, 160}, {{470, 160}}, kPartSearchRegion,
       {360, 71, 360, 251}},
      {"the right edge dragged out of the picture stays where it was last inside", {360, 160},
       {{450, 160}, {600, 160}, {900, 20}}, kPartSearchRegion, {134, 71, 450, 251}},
      {"a line moved past the top is shortened", {120, 230}, {{120, 50}}, kPartPitcher, {120, 0, 120, 143}},
      {"a line moved past the left border stops at 0", {120, 230}, {{700, 230}, {100, 230}}, kPartPitcher,
       {0, 136, 0, 323}},
  };
  for (const Case& c : cases) {
    PositionPage p;
    p.Initialize(t.ws);
    p.OnLButtonDown(c.press);
    EXPECT_EQ(p.m_nDragCode / 16, c.part) << c.what;
    // Moves outside the picture also return true while a part is held: the answer tells that a
    // drag is on, not that something moved.
    for (PixelPoint m : c.moves) EXPECT_TRUE(p.OnMouseMove(m)) << c.what;
    p.OnLButtonUp();
    const PositionRect& record = *p.Part(c.part);
    const PixelRect got = p.PositionToPixels(record);
    EXPECT_EQ(got.left, c.expected.left) << c.what;
    EXPECT_EQ(got.top, c.expected.top) << c.what;
    EXPECT_EQ(got.right, c.expected.right) << c.what;
    EXPECT_EQ(got.bottom, c.expected.bottom) << c.what;
    // The limit applies to each end alone: moved up by 180, the pitcher's 136 to 323 becomes 0 to
    // 143, so the line loses length instead of stopping at the border.
    for (float v : {record.fTop, record.fBottom, record.fLeft, record.fRight}) {
      EXPECT_GE(v, 0.0f) << c.what;
      EXPECT_LE(v, 1.0f) << c.what;
    }
    EXPECT_LE(record.fTop, record.fBottom) << c.what;
    EXPECT_LE(record.fLeft, record.fRight) << c.what;
    if (c.part != kPartSearchRegion) {
      EXPECT_EQ(record.fLeft, record.fRight) << c.what;
    }
  }
}

TEST_F(PageFixture, RightEdgeOutsideStaysAtTheLastPixelInside) {
  // Column 480 is already outside a picture 480 wide, so the second move is ignored and the edge
  // keeps the position of the first.
  Drag(page, {360, 160}, {{479, 160}, {480, 160}});
  EXPECT_EQ(page.m_posSearchRegion.fRight, 479.0f / 480.0f);
}

TEST_F(PageFixture, LineRunIntoTheRightBorderStaysOnThePicture) {
  // Out of the picture and back in: the step from the last point outside is far larger than the
  // room left, and the line stops at the border instead of leaving the picture.
  page.m_posPitcher.fLeft = page.m_posPitcher.fRight = 0.99f;
  // The move to -50 shifts nothing but becomes the new reference point. From there to 20 is a step
  // of +70, and 0.99 * 480 + 70 is 545.2, past the border at 480, so the line ends at 1.0 although
  // the pointer is near the left side.
  Drag(page, {475, 230}, {{-50, 230}, {20, 230}});
  EXPECT_EQ(page.m_posPitcher.fLeft, 1.0f);
  EXPECT_EQ(page.m_posPitcher.fRight, 1.0f);
}

TEST_F(PageFixture, PressOffEveryPartShowsHelpZeroAndDragsNothing) {
  // Pressing the pitcher first changes the help, so help 0 further down is a real change and not
  // the text left from the start.
  page.OnLButtonDown({120, 230});
  EXPECT_EQ(page.m_strHelp, PositionHelpText(kPartPitcher));
  page.OnLButtonUp();
  const PositionRect before = page.m_posSearchRegion;
  page.OnLButtonDown({250, 160});
  EXPECT_EQ(page.m_nDragCode, 0);
  EXPECT_EQ(page.m_strHelp, PositionHelpText(0));
  EXPECT_FALSE(page.OnMouseMove({260, 170}));
  EXPECT_EQ(page.m_posSearchRegion.fTop, before.fTop);
  EXPECT_EQ(page.m_posSearchRegion.fLeft, before.fLeft);
}

TEST(PositionTexts, HelpTextsAndCursorsByKind) {
  EXPECT_EQ(PositionHelpText(3),
            "Now you are configuring the position of search region.\r\n\r\nThe rectangle is the region that "
            "the whole trajectory of the baseball belonging to.\r\n");
  EXPECT_EQ(PositionHelpText(7), PositionHelpText(0));
  const GripCursor expected[10] = {GripCursor::Arrow,   GripCursor::SizeNWSE, GripCursor::SizeNESW,
                                   GripCursor::SizeNESW, GripCursor::SizeNWSE, GripCursor::SizeNS,
                                   GripCursor::SizeWE,   GripCursor::SizeWE,   GripCursor::SizeNS,
                                   GripCursor::SizeAll};
  // The kinds are the grip part of a hit code, so this table depends on the numbering of the kGrip
  // constants: renumbering them without it would show the wrong cursors.
  for (int kind = 0; kind < 10; ++kind) EXPECT_EQ(CursorForGrip(kind), expected[kind]) << kind;
}

// An edge covers its own row or column and 2 to either side, so the region's top at 71 is red from
// 69 to 73. A line is thickened only across its length: the pitcher ends at 323 and row 324 is
// background.
TEST_F(PageFixture, CompositeDrawsFivePixelEdgesOverGrey) {
  page.ComposePicture();
  struct Case {
    PixelPoint p;
    uint8_t b, g, r;
    const char* what;
  } cases[] = {
      {{250, 160}, 204, 204, 204, "background without a video"},
      {{250, 69}, 0, 0, 255, "region's top edge, 2 above"},
      {{250, 73}, 0, 0, 255, "2 below"},
      {{250, 68}, 204, 204, 204, "3 above"},
      {{250, 74}, 204, 204, 204, "3 below"},
      {{362, 251}, 0, 0, 255, "bottom-right corner"},
      {{120, 136}, 255, 0, 0, "pitcher's top end"},
      {{118, 323}, 255, 0, 0, "pitcher's bottom end, 2 left"},
      {{120, 324}, 204, 204, 204, "below the pitcher"},
      {{313, 200}, 0, 255, 0, "catcher"},
      {{314, 200}, 204, 204, 204, "3 right of the catcher"},
  };
  for (const Case& c : cases) {
    const uint8_t* p = Pixel(c.p.x, c.p.y);
    EXPECT_EQ(p[0], c.b) << c.what;
    EXPECT_EQ(p[1], c.g) << c.what;
    EXPECT_EQ(p[2], c.r) << c.what;
    EXPECT_EQ(p[3], 0) << c.what;
  }
}

// Right and bottom edges at 1.0 fall on column 480 and row 360, one past the last pixel, so of
// their five only 478 and 479, or 358 and 359, can be drawn. The edges at 0 keep 0 to 2.
TEST_F(PageFixture, EdgesOnThePictureBorderDrawOnlyTheirInsidePixels) {
  page.m_posSearchRegion = {0, 1, 0, 1};
  page.m_posPitcher = {-5, 7, 3, 3};  // far outside: nothing drawn out of the picture
  // 2e9 times 480 does not fit an int, so the value has to be limited before it can become a pixel
  // position.
  page.m_posCatcher = {0.5f, 0.6f, 2e9f, 2e9f};
  page.ComposePicture();
  EXPECT_EQ(Pixel(0, 100)[2], 255);
  EXPECT_EQ(Pixel(2, 100)[2], 255);
  EXPECT_EQ(Pixel(3, 100)[2], 204);
  EXPECT_EQ(Pixel(478, 100)[2], 255);
  EXPECT_EQ(Pixel(477, 100)[2], 204);
  EXPECT_EQ(Pixel(200, 2)[2], 255);
  EXPECT_EQ(Pixel(200, 3)[2], 204);
  EXPECT_EQ(Pixel(200, 359)[2], 255);
  EXPECT_EQ(Pixel(200, 358)[2], 255);
  EXPECT_EQ(Pixel(200, 357)[2], 204);
}

// A frame whose pixel (x, y) holds x, y and 7, so the background tells where it read.
ImageBuffer CoordinateFrame(int width, int height) {
  ImageBuffer frame(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = frame.Pixel(x, y);
      // Coordinates past 255 wrap in a byte; the expected values are cut the same way, so 319 is
      // compared as 63.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7;
    }
  return frame;
}

TEST(PositionBackground, ScalesTheCurrentFrameUprightForAnyFrameSize) {
  struct Case {
    int width, height;
  } cases[] = {{320, 240}, {1280, 720}, {641, 479}, {16, 16}, {3840, 2160}, {480, 360}};
  for (const Case& c : cases) {
    TestWorkspace t;
    OpenMemoryVideo(t.ws, {CoordinateFrame(c.width, c.height)});
    ASSERT_TRUE(t.ws.m_bVideoOpen);
    PositionPage page;
    page.Initialize(t.ws);
    // Factors and products are taken in single precision and then cut to an int. Another order of
    // the arithmetic could land on a neighbouring pixel for sizes such as 641 x 479.
    const float sx = float(c.width) / 480.0f, sy = float(c.height) / 360.0f;
    int wrong = 0;
    for (int r = 0; r < 360; ++r)
      for (int col = 0; col < 480; ++col) {
        const uint8_t* p = page.m_pBackground.data() + 4 * (size_t(r) * 480 + size_t(col));
        // Frame rows are stored from the bottom, hence 359 - r: for 320 x 240, picture row 0 reads
        // int(359 * 0.6667) = 239.
        const int x = int(float(col) * sx), y = int(float(359 - r) * sy);
        // The frame's first byte, x, arrives as the background's third, because the page reverses
        // the order of the three colours. Faults are counted, so a wrong scale gives one failure
        // instead of up to 172800.
        wrong += p[2] != uint8_t(x) || p[1] != uint8_t(y) || p[0] != 7 || p[3] != 0;
      }
    EXPECT_EQ(wrong, 0) << c.width << "x" << c.height;
    if (c.width == 320) {
      // Upright: the picture's top-left corner is the frame's top row, its bottom-right corner
      // the frame's bottom row and last column.
      const uint8_t* topLeft = page.m_pBackground.data();
      const uint8_t* bottomRight = page.m_pBackground.data() + 4 * (360 * 480 - 1);
      EXPECT_EQ(topLeft[1], 239);
      EXPECT_EQ(topLeft[2], 0);
      EXPECT_EQ(bottomRight[1], 0);
      EXPECT_EQ(bottomRight[2], uint8_t(319));
    }
  }
}

TEST(PositionBackground, OpeningThePageRunsGetImage) {
  TestWorkspace t;
  OpenMemoryVideo(t.ws, NumberedFrames(3, 32, 24));
  StepFrames(t.ws, 1, 1);
  // The frame buffer is wiped after the step, so the 2 found below can only come from a new
  // capture made by Initialize.
  ClearImage(*t.ws.m_pCurrentFrame);
  PositionPage page;
  page.Initialize(t.ws);
  EXPECT_EQ(t.ws.m_pCurrentFrame->bytes[0], 2);  // frame 2 is on screen
  EXPECT_EQ(page.m_pBackground[2], 2);
}

// A source whose frame on screen cannot be captured after the open.
class UncapturableSource : public MemoryMediaSource {
 public:
  using MemoryMediaSource::MemoryMediaSource;
  std::vector<uint8_t> CurrentImage() override {
    // The open has to succeed, so the first call answers like the base class. From the second on,
    // three bytes come back, far too few for a 40 x 30 frame.
    if (opened_++ == 0) return MemoryMediaSource::CurrentImage();
    return {1, 2, 3};
  }

 private:
  int opened_ = 0;
};

TEST(PositionBackground, GreyWithoutAVideoOrACapture) {
  for (bool video : {false, true}) {
    TestWorkspace t;
    if (video) {
      ASSERT_EQ(AttachVideo(t.ws, std::make_unique<UncapturableSource>(NumberedFrames(2, 40, 30))), S_OK);
      // The workspace's own copy of the frame is set to 99, so a page that fell back to these
      // stale pixels instead of grey would be noticed.
      t.ws.m_pCurrentFrame->bytes.assign(t.ws.m_pCurrentFrame->size(), 99);
    }
    PositionPage page;
    page.Initialize(t.ws);
    int notGrey = 0;
    for (size_t i = 0; i < page.m_pBackground.size(); i += 4)
      notGrey += page.m_pBackground[i] != 204 || page.m_pBackground[i + 1] != 204 ||
                 page.m_pBackground[i + 2] != 204 || page.m_pBackground[i + 3] != 0;
    EXPECT_EQ(notGrey, 0) << video;
  }
}

}  // namespace
