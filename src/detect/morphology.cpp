// Dilation and erosion of the detected pixels by a rectangle whose anchor is its lower-left pixel:
// placed at (x, y) it covers the columns x .. x + SW - 1 and the rows y .. y + SH - 1.
#include <algorithm>
#include <cstdint>

#include "detect/detect.h"
#include "detect/scan.h"

namespace {

bool Usable(const ImageBuffer* source, const ImageBuffer* work) {
  return SameSize(source, work) && source != work;
}

// Every pixel of row y from first to first + width - 1 is detected in image.
bool RowDetected(const ImageBuffer& image, int y, int first, int width) {
  const uint8_t* p = image.Pixel(first, y);
  for (int i = 0; i < width; ++i)
    if (p[3 * i] != 255) return false;
  return true;
}

}  // namespace

void DilateMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH) {
  if (!Usable(source, work)) return;
  std::copy(source->bytes.begin(), source->bytes.end(), work->bytes.begin());
  if (SW <= 0 || SH <= 0) return;
  const int W = source->m_nWidth, H = source->m_nHeight;
  // The element's part past the image is never written, so it needs no more than the image.
  const int sw = std::min(SW, W), sh = std::min(SH, H);
  for (int y = 0; y < H; ++y) {
    const int top = std::min(y + sh, H);
    // A run of detected pixels spreads to the run widened by sw - 1 columns, in sh rows.
    ForEachDetectedRun(work->Pixel(0, y), 0, W, [&](int first, int last) {
      const int end = std::min(last + sw, W);
      for (int row = y; row < top; ++row) {
        uint8_t* p = source->Pixel(0, row);
        for (int x = first; x < end; ++x) p[3 * x] = 255;
      }
    });
  }
}

void ErodeMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH) {
  if (!Usable(source, work)) return;
  std::copy(source->bytes.begin(), source->bytes.end(), work->bytes.begin());
  std::fill(source->bytes.begin(), source->bytes.end(), uint8_t(0));
  const int W = source->m_nWidth, H = source->m_nHeight;
  if (SW <= 0 || SH <= 0) {
    // An empty element holds no pixel that could fail: every pixel survives.
    for (size_t i = 0; i < source->bytes.size(); i += 3) source->bytes[i] = 255;
    return;
  }
  if (SW > W || SH > H) return;  // the element reaches past the image from every pixel
  // Only detected pixels can survive, and only those whose element stays inside the image.
  for (int y = 0; y + SH <= H; ++y) {
    uint8_t* out = source->Pixel(0, y);
    ForEachDetectedRun(work->Pixel(0, y), 0, W, [&](int first, int last) {
      for (int x = first; x + SW - 1 <= last; ++x) {
        bool survives = true;
        for (int dy = 1; dy < SH && survives; ++dy) survives = RowDetected(*work, y + dy, x, SW);
        if (survives) out[3 * x] = 255;
      }
    });
  }
}

void FilterMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH) {
  DilateMap(source, work, SW, SH);
  ErodeMap(source, work, SW, SH);
  ErodeMap(source, work, SW, SH);
  DilateMap(source, work, SW, SH);
}
