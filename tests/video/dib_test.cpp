// Converting the packed bitmaps a media source hands out into the analysis' pictures.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "video/video.h"

namespace {

// A packed bitmap: the 40-byte header, then the rows exactly as given (padding included).
std::vector<uint8_t> Dib(int width, int height, int bits, const std::vector<uint8_t>& rows, uint32_t compression = 0) {
  // Header fields not set below stay zero, the image size among them.
  std::vector<uint8_t> dib(40, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    // Little-endian, lowest byte first; a height of -2 is stored as 0xFFFFFFFE, which reads back
    // as -2 when taken as signed.
    for (int i = 0; i < 4; ++i) dib[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, uint32_t(width));
  put32(8, uint32_t(height));
  dib[12] = 1;
  // The bit count is a 16-bit field; its high byte stays 0, which is enough for depths up to 32.
  dib[14] = uint8_t(bits);
  put32(16, compression);
  for (uint8_t byte : rows) dib.push_back(byte);
  return dib;
}

struct Converted {
  bool ok;
  ImageBuffer picture;
};

// Runs one conversion in a workspace of its own, so that no size stored by an earlier case carries
// over. The width and height are the target's, given apart from those in the header.
Converted Convert(const std::vector<uint8_t>& dib, int width, int height) {
  TestWorkspace t;
  Converted c{false, ImageBuffer(width, height)};
  // The fill of 7 makes untouched bytes visible; the 8-bit case relies on it to show that success
  // came without any pixel written.
  c.picture.bytes.assign(c.picture.bytes.size(), 7);
  c.ok = ConvertDibToImage(t.ws, dib.data(), dib.size(), c.picture);
  return c;
}

// Takes ints so that the tables can list plain numbers; the call's parentheses also keep the
// commas from splitting a macro's arguments.
std::vector<uint8_t> Rgb(std::initializer_list<int> values) { return std::vector<uint8_t>(values.begin(), values.end()); }

// In 5-5-5 each channel's five bits move up by three, so full white is 31 * 8 = 248 and not 255.
// The bytes 0x1F, 0x7C form 0x7C1F, which is red and blue at full with no green.
TEST(ConvertDibToImage, ConvertsEachPixelLayout) {
  const struct {
    const char* name;
    std::vector<uint8_t> dib;
    int width, height;
    std::vector<uint8_t> rgb;
  } cases[] = {
      {"16-bit 5-5-5 white", Dib(1, 1, 16, {0xFF, 0x7F, 0, 0}), 1, 1, Rgb({248, 248, 248})},
      {"16-bit 5-5-5 colours", Dib(1, 1, 16, {0x1F, 0x7C, 0, 0}), 1, 1, Rgb({248, 0, 248})},
      {"24-bit is blue, green, red", Dib(1, 1, 24, {10, 20, 30, 0}), 1, 1, Rgb({30, 20, 10})},
      {"32-bit ignores its fourth byte", Dib(1, 1, 32, {10, 20, 30, 99}), 1, 1, Rgb({30, 20, 10})},
      // Three pixels of 24 bits: 9 bytes and 3 of padding per row; the first row is the bottom.
      {"24-bit rows padded to four bytes", Dib(3, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,  //
                                                          11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0}),
       3, 2, Rgb({3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11, 16, 15, 14, 19, 18, 17})},
      {"a negative height means the first row is the top",
       Dib(3, -2, 24, {11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0,  //
                       1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}),
       3, 2, Rgb({3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11, 16, 15, 14, 19, 18, 17})},
      {"8 bits convert nothing but succeed", Dib(1, 1, 8, {5, 0, 0, 0}), 1, 1, Rgb({7, 7, 7})},
  };
  for (const auto& c : cases) {
    const Converted out = Convert(c.dib, c.width, c.height);
    EXPECT_TRUE(out.ok) << c.name;
    EXPECT_EQ(out.picture.bytes, c.rgb) << c.name;
  }
}

TEST(ConvertDibToImage, StoresTheSizeWithThePositiveHeight) {
  TestWorkspace t;
  ImageBuffer picture(3, 2);
  // Two rows of 9 pixel bytes and 3 of padding make the 24 bytes.
  const std::vector<uint8_t> dib = Dib(3, -2, 24, std::vector<uint8_t>(24, 0));
  ASSERT_TRUE(ConvertDibToImage(t.ws, dib.data(), dib.size(), picture));
  EXPECT_EQ(t.ws.m_nWidth, 3);
  EXPECT_EQ(t.ws.m_nHeight, 2);
}

// Each bitmap is refused for its own reason. With rows missing, two rows of 4 bytes are needed and
// 4 bytes are given, so the size passed in has to be checked against the header.
TEST(ConvertDibToImage, RefusesWhatItCannotConvertAndChangesNothing) {
  const struct {
    const char* name;
    std::vector<uint8_t> dib;
  } cases[] = {
      {"compressed", Dib(1, 1, 24, {10, 20, 30, 0}, 3)},
      {"another size than the target", Dib(2, 1, 24, {1, 2, 3, 4, 5, 6, 0, 0})},
      {"rows missing", Dib(1, 2, 24, {10, 20, 30, 0})},
      {"header only", Dib(1, 1, 24, {})},
      {"zero height", Dib(1, 0, 24, {})},
  };
  for (const auto& c : cases) {
    TestWorkspace t;
    // No case is 5 wide, so a size stored before the refusal would show.
    t.ws.m_nWidth = 5;
    ImageBuffer picture(1, 1);
    picture.bytes = {7, 7, 7};
    EXPECT_FALSE(ConvertDibToImage(t.ws, c.dib.data(), c.dib.size(), picture)) << c.name;
    EXPECT_EQ(picture.bytes, Rgb({7, 7, 7})) << c.name;
    EXPECT_EQ(t.ws.m_nWidth, 5) << c.name;
  }
  TestWorkspace t;
  ImageBuffer picture(1, 1);
  // No bitmap at all: a null pointer with size 0 must be refused before the header is read.
  EXPECT_FALSE(ConvertDibToImage(t.ws, nullptr, 0, picture));
}

}  // namespace
