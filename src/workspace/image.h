// Image slots: the pixel layout every image operation shares, the slot lookup, the scaled
// picture the window paints, and the 24-bit bitmap file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// W x H pixels of three bytes R, G, B; row 0 is the bottom row; rows are packed (3 * W bytes).
struct ImageBuffer {
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<uint8_t> bytes;

  ImageBuffer() = default;
  ImageBuffer(int width, int height)
      : m_nWidth(width), m_nHeight(height), bytes(size_t(width) * size_t(height) * 3, 0) {}

  size_t size() const { return bytes.size(); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight; }
  // Pixel (x, y) starts at byte 3 * (y * W + x); the caller keeps (x, y) inside the image.
  uint8_t* Pixel(int x, int y) { return bytes.data() + 3 * (size_t(y) * size_t(m_nWidth) + size_t(x)); }
  const uint8_t* Pixel(int x, int y) const {
    return bytes.data() + 3 * (size_t(y) * size_t(m_nWidth) + size_t(x));
  }
};

// The six slot names in the order FindSlot tests them.
inline constexpr std::string_view kSlotNames[6] = {"Current Frame", "Previous Frame", "Temporary",
                                                   "Candidate Map", "Spline",         "Result Picture"};
// The four names the "Primary:"/"Secondary:" lists and the bitmap export offer.
inline constexpr std::string_view kDisplaySlotNames[4] = {"Current Frame", "Candidate Map", "Spline",
                                                          "Result Picture"};

void ClearImage(ImageBuffer& buffer);

// A scale is limited to 1..100 percent wherever it is used.
int ClampScale(int scale);

// The picture control's size for a frame at a scale: scale * size / 100, multiplied first.
struct PictureSize {
  int width = 0;
  int height = 0;
};
PictureSize ScaledPictureSize(int frameWidth, int frameHeight, int scale);

// The top-down 32-bit picture (bytes B, G, R, 0 per pixel) of pictureWidth x pictureHeight that
// RenderSlot puts on the picture control: nearest neighbour anchored at the bottom-left corner.
// Pixels whose source lies outside the buffer stay black.
std::vector<uint8_t> BuildScaledPicture(const ImageBuffer& buffer, int scale, int pictureWidth,
                                        int pictureHeight);

// The buffer stretched over a top-down 32-bit picture of width x height (nearest neighbour,
// bytes B, G, R, 0), as a video renderer fills its window.
std::vector<uint8_t> StretchPicture(const ImageBuffer& buffer, int width, int height);

// The bytes of a 24-bit bottom-up Windows bitmap whose pixels start at offset 58.
std::vector<uint8_t> EncodeBitmapFile(const ImageBuffer& buffer);
// Writes EncodeBitmapFile to path; on failure nothing is left behind and error says why.
bool WriteBitmapFile(const ImageBuffer& buffer, const std::string& path, std::string* error);
