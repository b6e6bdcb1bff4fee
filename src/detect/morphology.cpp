// Dilation and erosion of the detected pixels by a rectangle whose anchor is its lower-left pixel:
// placed at (x, y) it covers the columns x .. x + SW - 1 and the rows y .. y + SH - 1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "detect/detect.h"
#include "detect/scan.h"

namespace {

bool Usable(const ImageBuffer* source, const ImageBuffer* work) {
  return SameSize(source, work) && source != work;
}

bool RowIsZero(const ImageBuffer* image, int y) { return AllZero(image->Pixel(0, y), image->m_nWidth); }

// The band to work on: the caller's, or every row.
RowBand BandOf(const ImageBuffer* source, const RowBand* band) {
  if (!band) return {0, source->m_nHeight};
  return {std::max(band->y0, 0), std::min(band->y1, source->m_nHeight)};
}

}  // namespace

RowBand MarkedRows(const ImageBuffer* source, const ImageBuffer* work) {
  if (!SameSize(source, work)) return {};
  // From both ends inwards: a mostly empty map costs a read of its empty rows only.
  int y0 = 0, y1 = source->m_nHeight;
  while (y0 < y1 && RowIsZero(source, y0) && RowIsZero(work, y0)) ++y0;
  while (y1 > y0 && RowIsZero(source, y1 - 1) && RowIsZero(work, y1 - 1)) --y1;
  return {y0, y1};
}

void DilateMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH, RowBand* band) {
  if (!Usable(source, work)) return;
  const int W = source->m_nWidth, H = source->m_nHeight;
  const RowBand rows = BandOf(source, band);
  const size_t rowBytes = 3 * size_t(W);
  if (SW <= 0 || SH <= 0) {
    for (int y = rows.y0; y < rows.y1; ++y) std::copy_n(source->Pixel(0, y), rowBytes, work->Pixel(0, y));
    return;
  }
  // The element's part past the image is never written, so it needs no more than the image.
  const int sw = std::min(SW, W), sh = std::min(SH, H);
  // Marks spread up to sh - 1 rows above the band.
  if (band && rows.y1 > rows.y0) band->y1 = std::min(rows.y1 + sh - 1, H);
  // Top row first, so that a row is copied into the work slot before anything spreads into it
  // (only rows at and below it spread into it) and the two stay in the cache together.
  for (int y = rows.y1 - 1; y >= rows.y0; --y) {
    std::copy_n(source->Pixel(0, y), rowBytes, work->Pixel(0, y));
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

void ErodeMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH, RowBand* band) {
  if (!Usable(source, work)) return;
  // The input moves into the work slot instead of being copied: every byte of the source is
  // written afresh below (outside the band the old work bytes are 0, as the result is).
  std::swap(source->bytes, work->bytes);
  const int W = source->m_nWidth, H = source->m_nHeight;
  const RowBand rows = BandOf(source, band);
  const size_t rowBytes = 3 * size_t(W);
  if (SW <= 0 || SH <= 0) {
    // An empty element holds no pixel that could fail: every pixel survives, in every row.
    for (size_t i = 0; i < source->bytes.size(); i += 3) {
      source->bytes[i] = 255;
      source->bytes[i + 1] = source->bytes[i + 2] = 0;
    }
    if (band) *band = {0, H};
    return;
  }
  if (SW > W || SH > H) {  // the element reaches past the image from every pixel
    for (int y = rows.y0; y < rows.y1; ++y) std::fill_n(source->Pixel(0, y), rowBytes, uint8_t(0));
    return;
  }
  for (int r = rows.y0; r < rows.y1; ++r) {
    // Along the row: a pixel survives its own row when the SW pixels from it on are detected,
    // which leaves each run's last SW - 1 pixels out.
    uint8_t* out = source->Pixel(0, r);
    std::fill_n(out, rowBytes, uint8_t(0));
    ForEachDetectedRun(work->Pixel(0, r), 0, W, [&](int first, int last) {
      for (int x = first; x + SW - 1 <= last; ++x) out[3 * x] = 255;
    });
    // Up the columns: the row SH - 1 below now has the row results of all its element's rows,
    // and survives where all of them do.
    const int y = r - SH + 1;
    if (y < rows.y0) continue;
    uint8_t* done = source->Pixel(0, y);
    ForEachDetectedRun(done, 0, W, [&](int first, int last) {
      for (int x = first; x <= last; ++x)
        for (int dy = 1; dy < SH; ++dy)
          if (source->Pixel(x, y + dy)[0] != 255) {
            done[3 * x] = 0;
            break;
          }
    });
  }
  // The band's top SH - 1 rows kept their row results only for the rows below them; their own
  // elements reach into rows that are 0 (above the band) or past the image.
  for (int y = std::max(rows.y0, rows.y1 - SH + 1); y < rows.y1; ++y)
    std::fill_n(source->Pixel(0, y), rowBytes, uint8_t(0));
}

void FilterMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH) {
  RowBand band = MarkedRows(source, work);
  DilateMap(source, work, SW, SH, &band);
  ErodeMap(source, work, SW, SH, &band);
  ErodeMap(source, work, SW, SH, &band);
  DilateMap(source, work, SW, SH, &band);
}
