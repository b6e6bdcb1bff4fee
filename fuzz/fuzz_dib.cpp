// libFuzzer target: converting a captured bitmap (a header and rows of any size and content)
// into a picture. The target picture takes the size the header names when that is small, so
// the rows are really read; otherwise a small picture that the header does not fit.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "video/video.h"
#include "workspace/workspace.h"

namespace {

int BytesPerPixel(const uint8_t* data) { return (data[14] | data[15] << 8) / 8; }

// Converts into a picture filled with `fill` first; the workspace's frame size says what the
// conversion stored.
bool Convert(const uint8_t* data, size_t size, int width, int height, uint8_t fill, ImageBuffer* out,
             int* storedWidth, int* storedHeight) {
  static Workspace ws;  // only its frame size is used
  ws.m_nWidth = -7;
  ws.m_nHeight = -7;
  *out = ImageBuffer(width, height);
  std::memset(out->bytes.data(), fill, out->bytes.size());
  const bool converted = ConvertDibToImage(ws, data, size, *out);
  *storedWidth = ws.m_nWidth;
  *storedHeight = ws.m_nHeight;
  return converted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width = 16, height = 16;
  int w, h;
  if (DibSize(data, size, &w, &h) && w > 0 && h > 0 && w <= 4096 && h <= 4096 && w * h <= (1 << 18)) {
    width = w;
    height = h;
  }
  ImageBuffer a, b;
  int wa, ha, wb, hb;
  const bool first = Convert(data, size, width, height, 0x00, &a, &wa, &ha);
  const bool second = Convert(data, size, width, height, 0xFF, &b, &wb, &hb);
  if (first != second) __builtin_trap();
  if (!first) {
    // A refusal changes nothing.
    if (wa != -7 || ha != -7) __builtin_trap();
    for (uint8_t v : a.bytes)
      if (v != 0x00) __builtin_trap();
    return 0;
  }
  if (wa != width || ha != height) __builtin_trap();
  const int p = BytesPerPixel(data);
  if (p >= 2 && p <= 4) {
    // Every pixel comes from the rows: two pictures filled differently come out the same.
    if (a.bytes != b.bytes) __builtin_trap();
  } else {
    // A bit count the conversion does not know converts nothing.
    for (uint8_t v : a.bytes)
      if (v != 0x00) __builtin_trap();
  }
  return 0;
}
