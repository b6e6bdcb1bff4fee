/*
 * Turns a slot's pixels, three bytes each with the bottom row first, into top-down pictures of
 * four bytes a pixel or into a 24-bit bitmap file. Both ways swap a pixel's first and third byte.
 * The file is built whole in memory and then handed to WriteFileAtomically.
 */
#include "workspace/image.h"

#include <algorithm>
#include <cstring>

#include "workspace/files.h"

void ClearImage(ImageBuffer& buffer) { std::fill(buffer.bytes.begin(), buffer.bytes.end(), 0); }

// The lower bound keeps the scale usable as a divisor in BuildScaledPicture.
int ClampScale(int scale) { return std::clamp(scale, 1, 100); }

PictureSize ScaledPictureSize(int frameWidth, int frameHeight, int scale) {
  scale = ClampScale(scale);
  return {int(int64_t(scale) * frameWidth / 100), int(int64_t(scale) * frameHeight / 100)};
}

std::vector<uint8_t> BuildScaledPicture(const ImageBuffer& buffer, int scale, int pictureWidth,
                                        int pictureHeight) {
  scale = ClampScale(scale);
  if (pictureWidth <= 0 || pictureHeight <= 0) return {};
  std::vector<uint8_t> picture(size_t(pictureWidth) * size_t(pictureHeight) * 4, 0);
  for (int y = 0; y < pictureHeight; ++y) {
    // Maps picture rows to buffer rows from the bottom up: at scale 50 and picture height 240, row
    // 0 reads buffer row 478 and row 239 reads row 0. Later rows read lower ones, hence continue
    // here, but break for columns, which only grow.
    const int64_t sy = int64_t(100) * (pictureHeight - 1 - y) / scale;
    if (sy >= buffer.m_nHeight) continue;  // beyond the buffer: left black
    uint8_t* out = picture.data() + size_t(y) * size_t(pictureWidth) * 4;
    for (int x = 0; x < pictureWidth; ++x, out += 4) {
      const int64_t sx = int64_t(100) * x / scale;
      if (sx >= buffer.m_nWidth) break;
      const uint8_t* in = buffer.Pixel(int(sx), int(sy));
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return picture;
}

std::vector<uint8_t> StretchPicture(const ImageBuffer& buffer, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  std::vector<uint8_t> picture(size_t(width) * size_t(height) * 4, 0);
  if (buffer.m_nWidth <= 0 || buffer.m_nHeight <= 0) return picture;
  std::vector<int> columns(static_cast<size_t>(width));
  // Computed once for all rows; a 4-pixel width over a 640-pixel buffer reads columns 0, 160, 320
  // and 480.
  for (int x = 0; x < width; ++x) columns[size_t(x)] = int(int64_t(x) * buffer.m_nWidth / width);
  uint8_t* out = picture.data();
  for (int y = 0; y < height; ++y) {
    // Row 0 of the picture is the top row, the buffer's last.
    const int sy = buffer.m_nHeight - 1 - int(int64_t(y) * buffer.m_nHeight / height);
    const uint8_t* row = buffer.Pixel(0, sy);
    for (int x = 0; x < width; ++x, out += 4) {
      const uint8_t* in = row + 3 * columns[size_t(x)];
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return picture;
}

namespace {
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// Writes the low byte first whatever the machine's own order, as the bitmap format requires.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> EncodeBitmapFile(const ImageBuffer& buffer) {
  const size_t w = size_t(std::max(buffer.m_nWidth, 0));
  const size_t h = size_t(std::max(buffer.m_nHeight, 0));
  // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and become 16. The
  // padding stays zero from the allocation below.
  const size_t rowSize = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> file(58 + rowSize * h, 0);
  uint8_t* p = file.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, uint32_t(file.size()));
  Put32(p + 10, 58);
  Put32(p + 14, 40);
  Put32(p + 18, uint32_t(w));
  // A positive height means the rows run from the bottom up, the buffer's own order, so they are
  // copied without flipping.
  Put32(p + 22, uint32_t(h));
  Put16(p + 26, 1);
  Put16(p + 28, 24);
  // 30..57: no compression, no sizes, no resolutions, no colours, one unused colour entry.
  for (size_t y = 0; y < h; ++y) {
    uint8_t* out = p + 58 + y * rowSize;
    const uint8_t* in = buffer.bytes.data() + y * w * 3;
    for (size_t x = 0; x < w; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return file;
}

bool WriteBitmapFile(const ImageBuffer& buffer, const std::string& path, std::string* error) {
  const std::vector<uint8_t> file = EncodeBitmapFile(buffer);
  return WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), error);
}
