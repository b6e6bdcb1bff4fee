// Tiny hand-made images for the detection tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workspace/workspace.h"

// A region covering the whole frame.
inline PositionRect WholeFrame() { return {1.0f, 0.0f, 0.0f, 1.0f}; }

inline ImageBuffer Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  ImageBuffer image(w, h);
  for (size_t i = 0; i < image.bytes.size(); i += 3) {
    image.bytes[i] = r;
    image.bytes[i + 1] = g;
    image.bytes[i + 2] = b;
  }
  return image;
}

inline void SetPixel(ImageBuffer& image, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = image.Pixel(x, y);
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

// Byte 0 = 255 over the w x h block with lower-left pixel (x0, y0).
inline void DetectBlock(ImageBuffer& map, int x0, int y0, int w, int h) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) map.Pixel(x, y)[0] = 255;
}

// The pixels whose byte `role` has value, as "(x,y)" in scan order.
inline std::vector<std::string> PixelsWith(const ImageBuffer& image, int role, uint8_t value) {
  std::vector<std::string> found;
  for (int y = 0; y < image.m_nHeight; ++y)
    for (int x = 0; x < image.m_nWidth; ++x)
      if (image.Pixel(x, y)[role] == value) found.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ")");
  return found;
}

inline int CountWith(const ImageBuffer& image, int role, uint8_t value) {
  return int(PixelsWith(image, role, value).size());
}
