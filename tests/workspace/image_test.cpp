// Image slots, the scaled picture and the bitmap file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixtures.h"
#include "workspace/commands.h"
#include "workspace/files.h"

namespace {

ImageBuffer Gradient(int w, int h) {
  ImageBuffer image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.Pixel(x, y);
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y);
    }
  return image;
}

}  // namespace

TEST(Bitmap, TwoByOneFrameByteForByte) {
  ImageBuffer image(2, 1);
  const uint8_t pixels[] = {10, 20, 30, 40, 50, 60};
  std::copy(std::begin(pixels), std::end(pixels), image.bytes.begin());
  const std::vector<uint8_t> file = EncodeBitmapFile(image);
  ASSERT_EQ(file.size(), 66u);
  // Size, offset 58, header size 40, width 2, height 1, one plane, 24 bits.
  const std::vector<uint8_t> expectedStart = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, 40, 0, 0, 0,
                                              2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 30), expectedStart);
  for (size_t i = 30; i < 58; ++i) EXPECT_EQ(file[i], 0) << "byte " << i;
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 58, file.end()),
            (std::vector<uint8_t>{30, 20, 10, 60, 50, 40, 0, 0}));
}

TEST(Bitmap, RowsArePaddedToFourBytesBottomRowFirst) {
  struct Case {
    int width;
    size_t rowSize;
  } const cases[] = {{320, 960}, {321, 964}, {1, 4}, {3, 12}};
  for (const Case& c : cases) {
    const ImageBuffer image = Gradient(c.width, 3);
    const std::vector<uint8_t> file = EncodeBitmapFile(image);
    ASSERT_EQ(file.size(), 58 + c.rowSize * 3) << c.width;
    // Row 1 of the file is the buffer's row 1; its last pixel is (w-1, 1) as B, G, R, then zeros.
    const size_t last = 58 + c.rowSize + 3 * size_t(c.width - 1);
    EXPECT_EQ(file[last + 0], uint8_t(c.width - 1 + 1));
    EXPECT_EQ(file[last + 1], 1);
    EXPECT_EQ(file[last + 2], uint8_t(c.width - 1));
    for (size_t i = last + 3; i < 58 + 2 * c.rowSize; ++i) EXPECT_EQ(file[i], 0);
  }
}

TEST(Bitmap, UnwritablePathsLeaveNothingBehind) {
  TempDir dir;
  const ImageBuffer image = Gradient(4, 4);
  std::string error;
  EXPECT_FALSE(WriteBitmapFile(image, dir.File("missing/folder/x.bmp"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WriteBitmapFile(image, dir.path().string(), &error));  // a folder
  const std::string readOnly = dir.File("read-only.bmp");
  WriteFile(readOnly, "old");
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
  if (access(readOnly.c_str(), W_OK) != 0) {  // root can write anyway
    EXPECT_FALSE(WriteBitmapFile(image, readOnly, &error));
    EXPECT_EQ(ReadFile(readOnly), "old");
  }
  size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path() != readOnly;
  EXPECT_EQ(entries, 0u) << "a temporary file was left behind";
}

TEST(ScaledPicture, NearestNeighbourFromTheBottomLeft) {
  const ImageBuffer image = Gradient(10, 6);
  auto pixel = [](const std::vector<uint8_t>& pic, int w, int x, int y) {
    return std::vector<uint8_t>(pic.begin() + 4 * (y * w + x), pic.begin() + 4 * (y * w + x) + 4);
  };
  // At 100 the picture is the frame, top row first, B, G, R, 0.
  const std::vector<uint8_t> full = BuildScaledPicture(image, 100, 10, 6);
  EXPECT_EQ(pixel(full, 10, 3, 0), (std::vector<uint8_t>{uint8_t(3 + 5), 5, 3, 0}));
  EXPECT_EQ(pixel(full, 10, 3, 5), (std::vector<uint8_t>{3, 0, 3, 0}));
  // At 50 every second column and row, starting with the left column and the bottom row.
  const PictureSize half = ScaledPictureSize(10, 6, 50);
  EXPECT_EQ(half.width, 5);
  EXPECT_EQ(half.height, 3);
  const std::vector<uint8_t> pic = BuildScaledPicture(image, 50, 5, 3);
  EXPECT_EQ(pixel(pic, 5, 0, 2), (std::vector<uint8_t>{0, 0, 0, 0}));  // source (0, 0)
  EXPECT_EQ(pixel(pic, 5, 2, 0), (std::vector<uint8_t>{8, 4, 4, 0}));  // source (4, 4)
  // A control larger than the scaled frame stays black beyond the buffer.
  const std::vector<uint8_t> big = BuildScaledPicture(image, 100, 12, 8);
  EXPECT_EQ(pixel(big, 12, 11, 7), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(big, 12, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));  // source row 7: outside
  EXPECT_EQ(pixel(big, 12, 9, 2), (std::vector<uint8_t>{uint8_t(9 + 5), 5, 9, 0}));
}

TEST(ScaledPicture, ScaleIsLimitedToOneToHundred) {
  EXPECT_EQ(ClampScale(0), 1);
  EXPECT_EQ(ClampScale(150), 100);
  EXPECT_EQ(ClampScale(-7), 1);
  EXPECT_EQ(ScaledPictureSize(320, 240, 150).width, 320);
  EXPECT_EQ(ScaledPictureSize(320, 240, 0).width, 3);
  EXPECT_EQ(ScaledPictureSize(320, 240, 80).height, 192);
}

TEST(Slots, LookupIsExactAndCommandsNeedAVideo) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  CmdClear(ws);  // no slots yet: nothing happens
  CmdCopy(ws);
  CmdBackupImage(ws);
  ws.m_nWidth = 3;
  ws.m_nHeight = 2;
  AllocateSlots(ws);
  for (std::string_view name : kSlotNames) ASSERT_NE(FindSlot(ws, name), nullptr) << name;
  EXPECT_EQ(FindSlot(ws, "candidate map"), nullptr);
  EXPECT_EQ(FindSlot(ws, "Candidate Map "), nullptr);
  EXPECT_EQ(FindSlot(ws, "Current Frame"), ws.m_pCurrentFrame.get());

  ws.m_pCurrentFrame->bytes.assign(18, 7);
  CmdBackupImage(ws);
  EXPECT_EQ(FindSlot(ws, "Previous Frame")->bytes, std::vector<uint8_t>(18, 7));
  ws.m_strPrimary = "Current Frame";
  ws.m_strSecondary = "Current Frame";
  CmdCopy(ws);  // the same slot: unchanged
  EXPECT_EQ(ws.m_pCurrentFrame->bytes, std::vector<uint8_t>(18, 7));
  ws.m_strSecondary = "Spline";
  CmdCopy(ws);
  EXPECT_EQ(ws.m_pSpline->bytes, std::vector<uint8_t>(18, 7));
  CmdClear(ws);
  EXPECT_EQ(ws.m_pCurrentFrame->bytes, std::vector<uint8_t>(18, 0));
}

TEST(Slots, ExportWritesThePrimarySlotAndRestoresTheDirectory) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  TempDir dir;
  ws.m_nWidth = 2;
  ws.m_nHeight = 1;
  AllocateSlots(ws);
  ws.m_pCandidateMap->bytes = {10, 20, 30, 40, 50, 60};
  t.ui.files = {std::nullopt, dir.File("map.bmp")};
  CmdExport(ws);  // cancelled
  EXPECT_FALSE(std::filesystem::exists(dir.File("map.bmp")));
  CmdExport(ws);
  EXPECT_EQ(ReadFile(dir.File("map.bmp")).size(), 66u);
  ASSERT_EQ(t.ui.dialogs.size(), 2u);
  EXPECT_EQ(t.ui.dialogs[0].title, "Zelvaro - Save Bitmap File...");
  EXPECT_TRUE(t.ui.boxes.empty());

  // A window's dialogs set the working directory back: when that fails it is said, and the
  // export goes on.
  t.ui.realFileDialogs = true;
  ws.m_szStartDir.clear();
  t.ui.files = {dir.File("again.bmp")};
  CmdExport(ws);
  EXPECT_EQ(t.ui.BoxTexts(), std::vector<std::string>{"Error changing working directory!"});
  EXPECT_TRUE(std::filesystem::exists(dir.File("again.bmp")));
}

// The working directory belongs to the whole process: a front end without real dialogs (the
// command line, a batch's jobs) neither changes it nor depends on it; a window's dialogs set
// it back to the start-up directory.
TEST(Slots, OnlyARealDialogSetsTheWorkingDirectoryBack) {
  const std::filesystem::path before = std::filesystem::current_path();
  TempDir dir;
  TestWorkspace t;
  Workspace& ws = t.ws;
  ws.m_nWidth = 2;
  ws.m_nHeight = 1;
  AllocateSlots(ws);
  ws.m_szStartDir = before.string();
  std::filesystem::current_path(dir.path());
  t.ui.files = {dir.File("a.bmp")};
  CmdExport(ws);
  EXPECT_EQ(std::filesystem::current_path(), dir.path());
  t.ui.realFileDialogs = true;
  t.ui.files = {dir.File("b.bmp")};
  CmdExport(ws);
  EXPECT_EQ(std::filesystem::current_path(), before);
  std::filesystem::current_path(before);
  EXPECT_TRUE(std::filesystem::exists(dir.File("a.bmp")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("b.bmp")));
  EXPECT_TRUE(t.ui.boxes.empty());
}
