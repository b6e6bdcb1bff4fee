/*
 * Runs the dilation, erosion and filter stages on maps small enough to work out each result by
 * hand. Byte 0 of a pixel is the detection flag and counts only at 255; bytes 1 and 2 carry other
 * marks, which erosion clears and dilation leaves. A stage first copies the map into a work image
 * of the same size and then rewrites the map from that copy, so the work image afterwards holds
 * the stage's input. The later tests reach the same stages through the workspace commands, where
 * the Temporary slot serves as the work image.
 */
#include <gtest/gtest.h>

#include "detect/detect.h"
#include "detect/images.h"
#include "support/fixtures.h"
#include "workspace/commands.h"

namespace {

using Pixels = std::vector<std::string>;

TEST(DilateMap, GrowsEachPixelIntoTheElementAboveAndToItsRight) {
  ImageBuffer map(8, 8), work(8, 8);
  map.Pixel(2, 1)[0] = 255;
  map.Pixel(2, 1)[1] = 77;  // bytes 1 and 2 are not dilated
  const ImageBuffer before = map;
  DilateMap(&map, &work, 4, 4);
  // Listed row by row from the lowest y, since the vectors are compared in order and not as sets.
  Pixels block;
  for (int y = 1; y < 5; ++y)
    for (int x = 2; x < 6; ++x) block.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ")");
  EXPECT_EQ(PixelsWith(map, 0, 255), block);
  EXPECT_EQ(PixelsWith(map, 1, 77), Pixels{"(2,1)"});
  EXPECT_EQ(work.bytes, before.bytes);

  // Eroding the block gives back the single pixel.
  ErodeMap(&map, &work, 4, 4);
  EXPECT_EQ(PixelsWith(map, 0, 255), Pixels{"(2,1)"});
}

TEST(DilateMap, StopsAtTheTopAndRightEdges) {
  ImageBuffer map(5, 5), work(5, 5);
  map.Pixel(4, 3)[0] = 255;
  DilateMap(&map, &work, 4, 4);
  // From (4,3) a 4 x 4 element covers x 4 to 7 and y 3 to 6; in a 5 x 5 map only x = 4 with y 3
  // and 4 is left.
  EXPECT_EQ(PixelsWith(map, 0, 255), (Pixels{"(4,3)", "(4,4)"}));
}

TEST(ErodeMap, PixelsWhoseElementLeavesTheImageNeverSurvive) {
  struct Case {
    const char* what;
    int SW, SH;
    // For an element that fits, this is (6 - SW + 1) x (6 - SH + 1), the number of anchors that
    // keep it inside the map.
    int survivors;
  } cases[] = {
      {"4 x 4 in a 6 x 6 white map: 3 x 3 survive", 4, 4, 9},
      {"SH = 2: the top row never survives", 1, 2, 6 * 5},
      {"SW = 2: the right column never survives", 2, 1, 5 * 6},
      {"1 x 1 keeps every white pixel", 1, 1, 36},
      {"an element wider than the image", 7, 1, 0},
      {"an element taller than the image", 1, 7, 0},
      {"an empty element lets every pixel survive", 0, 3, 36},
      {"a negative size too", 3, -1, 36},
  };
  for (const Case& c : cases) {
    ImageBuffer map = Solid(6, 6, 255, 255, 255), work(6, 6);
    ErodeMap(&map, &work, c.SW, c.SH);
    EXPECT_EQ(CountWith(map, 0, 255), c.survivors) << c.what;
    EXPECT_EQ(CountWith(map, 1, 0), 36) << c.what;
    EXPECT_EQ(CountWith(map, 2, 0), 36) << c.what;
    // The last anchor that still fits is (6 - SW, 6 - SH): for 4 x 4 it is (2,2), reaching pixel 5
    // both ways. Empty elements are left out, as a width of 0 would give x = 6, outside the map.
    if (c.SW >= 1 && c.SH >= 1 && c.survivors > 0) {
      EXPECT_EQ(map.Pixel(6 - c.SW, 6 - c.SH)[0], 255) << c.what;
    }
  }
}

TEST(ErodeMap, AnEmptyElementMarksEvenUndetectedPixels) {
  ImageBuffer map(3, 2), work(3, 2);
  map.Pixel(1, 1)[1] = 255;
  ErodeMap(&map, &work, 0, 0);
  // With no element pixel to fail the test, all six pixels survive, though none had byte 0 set.
  EXPECT_EQ(CountWith(map, 0, 255), 6);
  EXPECT_EQ(CountWith(map, 1, 0), 6);
}

TEST(DilateMap, AnEmptyElementChangesNothing) {
  ImageBuffer map(4, 4), work(4, 4);
  map.Pixel(1, 1)[0] = 255;
  const ImageBuffer before = map;
  DilateMap(&map, &work, 0, 4);
  DilateMap(&map, &work, 4, -2);
  EXPECT_EQ(map.bytes, before.bytes);
  // The copy into the work image is made even when the element is empty.
  EXPECT_EQ(work.bytes, before.bytes);
}

TEST(ErodeMap, AValueOtherThan255IsNotDetected) {
  ImageBuffer map = Solid(4, 4, 254, 0, 0), work(4, 4);
  ErodeMap(&map, &work, 1, 1);
  EXPECT_EQ(CountWith(map, 0, 0), 16);
}

TEST(Morphology, MissingMismatchedOrSharedImagesChangeNothing) {
  // One extra row in the work image makes the sizes differ.
  ImageBuffer map(4, 4), work(4, 5);
  map.Pixel(1, 1)[0] = 255;
  map.Pixel(2, 2)[1] = 255;
  const ImageBuffer before = map;
  using Op = void (*)(ImageBuffer*, ImageBuffer*, int, int);
  // Captureless lambdas convert to one plain function pointer type, so a single loop can run all
  // three stages.
  const Op ops[] = {[](ImageBuffer* s, ImageBuffer* w, int sw, int sh) { DilateMap(s, w, sw, sh); },
                    [](ImageBuffer* s, ImageBuffer* w, int sw, int sh) { ErodeMap(s, w, sw, sh); },
                    [](ImageBuffer* s, ImageBuffer* w, int sw, int sh) { FilterMap(s, w, sw, sh); }};
  for (Op op : ops) {
    op(&map, nullptr, 2, 2);
    // Here the map stands in the work position, so a copy made before the null check would show up
    // as a change.
    op(nullptr, &map, 2, 2);
    op(&map, &work, 2, 2);
    op(&map, &map, 2, 2);  // no separate work copy
  }
  EXPECT_EQ(map.bytes, before.bytes);
}

// The map in a workspace of 12 x 12 slots.
struct FilterFixture {
  TestWorkspace t;
  FilterFixture() {
    // The size has to be set before the slots are allocated from it.
    t.ws.m_nWidth = t.ws.m_nHeight = 12;
    AllocateSlots(t.ws);
  }
  ImageBuffer& map() { return *t.ws.m_pCandidateMap; }
};

TEST(CmdFilter, ClosesGapsRemovesSpecksAndLeavesTheLastDilationsInputInTemporary) {
  FilterFixture f;
  DetectBlock(f.map(), 2, 2, 6, 6);
  f.map().Pixel(4, 4)[0] = 0;   // a hole smaller than the element: closed
  f.map().Pixel(10, 10)[0] = 255;  // a speck smaller than the element: removed
  f.map().Pixel(3, 3)[1] = 255;    // window marks do not outlive an erosion
  CmdFilter(f.t.ws);
  Pixels block;
  for (int y = 2; y < 8; ++y)
    for (int x = 2; x < 8; ++x) block.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ")");
  EXPECT_EQ(PixelsWith(f.map(), 0, 255), block);
  EXPECT_EQ(CountWith(f.map(), 1, 0), 144);
  // The opening's erosion leaves the block shrunk to its 3 x 3 anchors.
  EXPECT_EQ(CountWith(*f.t.ws.m_pTemporary, 0, 255), 9);
  EXPECT_EQ(f.t.ws.m_pTemporary->Pixel(2, 2)[0], 255);
  EXPECT_EQ(f.t.ws.m_pTemporary->Pixel(4, 4)[0], 255);
}

TEST(CmdFilter, UsesTheSlotAndElementAsEntered) {
  FilterFixture f;
  f.t.ws.m_nSEWidth = f.t.ws.m_nSEHeight = 1;
  // A 1 x 1 element maps each pixel to itself, so the speck that the larger element removes in the
  // test before survives here.
  f.map().Pixel(10, 10)[0] = 255;
  CmdFilter(f.t.ws);
  EXPECT_EQ(CountWith(f.map(), 0, 255), 1);

  f.t.ws.m_strFilterSource = "Temporary";  // the work copy cannot be its own source
  f.t.ws.m_nSEWidth = f.t.ws.m_nSEHeight = 4;
  const ImageBuffer before = *f.t.ws.m_pTemporary;
  CmdFilter(f.t.ws);
  EXPECT_EQ(f.t.ws.m_pTemporary->bytes, before.bytes);

  f.t.ws.m_strFilterSource = "No Such Slot";
  CmdDilation(f.t.ws);
  CmdErosion(f.t.ws);
  // An unknown slot name makes both commands leave the map as it was.
  EXPECT_EQ(CountWith(f.map(), 0, 255), 1);
}

}  // namespace
