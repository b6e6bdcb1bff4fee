// Dilation and erosion of the detected pixels by a rectangle whose anchor is its lower-left pixel:
// placed at (x, y) it covers the columns x .. x + SW - 1 and the rows y .. y + SH - 1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "detect/detect.h"
#include "detect/scan.h"

namespace {

bool Usable(const ImageBuffer* source, const ImageBuffer* work) {
  return SameSize(source, work) && source != work;
}

bool RowIsZero(const ImageBuffer* image, int y) { return AllZero(image->Pixel(0, y), image->m_nWidth); }

// The area to work on: the caller's, or the whole image.
MarkedArea AreaOf(const ImageBuffer* source, const MarkedArea* area) {
  const int W = source->m_nWidth, H = source->m_nHeight;
  if (!area) return {0, W, 0, H};
  return {std::max(area->x0, 0), std::min(area->x1, W), std::max(area->y0, 0), std::min(area->y1, H)};
}

// The first pixel from the left, before column limit, with a byte that is not 0; limit if none.
int FirstMarked(const uint8_t* row, int limit) {
  const size_t bytes = 3 * size_t(limit);
  size_t i = 0;
  for (uint64_t w; i + 8 <= bytes; i += 8) {
    std::memcpy(&w, row + i, 8);
    if (w) break;
  }
  while (i < bytes && row[i] == 0) ++i;
  return i < bytes ? int(i / 3) : limit;
}

// One past the last pixel, from column from on, with a byte that is not 0; from if none.
int EndOfMarked(const uint8_t* row, int from, int W) {
  size_t i = 3 * size_t(W);
  const size_t begin = 3 * size_t(from);
  for (uint64_t w; i >= begin + 8; i -= 8) {
    std::memcpy(&w, row + i - 8, 8);
    if (w) break;
  }
  while (i > begin && row[i - 1] == 0) --i;
  return i > begin ? int((i - 1) / 3) + 1 : from;
}

// The area of the marks of the images (one or two of one size).
MarkedArea MarksOf(const ImageBuffer* a, const ImageBuffer* b) {
  const int W = a->m_nWidth;
  auto zero = [&](int y) { return RowIsZero(a, y) && (!b || RowIsZero(b, y)); };
  // Rows from both ends inwards, then in the rows between, columns from both ends: a mostly
  // empty map costs a read of its empty part only.
  int y0 = 0, y1 = a->m_nHeight;
  while (y0 < y1 && zero(y0)) ++y0;
  while (y1 > y0 && zero(y1 - 1)) --y1;
  int x0 = W, x1 = 0;
  for (int y = y0; y < y1; ++y)
    for (const ImageBuffer* image : {a, b}) {
      if (!image) continue;
      const uint8_t* row = image->Pixel(0, y);
      x0 = FirstMarked(row, x0);
      x1 = EndOfMarked(row, x1, W);
    }
  if (x0 >= x1) return {};
  return {x0, x1, y0, y1};
}

}  // namespace

MarkedArea FindMarkedArea(const ImageBuffer* source, const ImageBuffer* work, const MarkedArea* sourceMarks) {
  if (!SameSize(source, work)) return {};
  if (!sourceMarks) return MarksOf(source, work);
  return Union(AreaOf(source, sourceMarks), MarksOf(work, nullptr));
}

void DilateMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH, MarkedArea* area) {
  if (!Usable(source, work)) return;
  const int W = source->m_nWidth, H = source->m_nHeight;
  const MarkedArea a = AreaOf(source, area);
  if (a.x0 >= a.x1 || a.y0 >= a.y1) return;  // nothing marked: nothing to copy or spread
  const size_t segment = 3 * size_t(a.x1 - a.x0);
  if (SW <= 0 || SH <= 0) {
    for (int y = a.y0; y < a.y1; ++y) std::copy_n(source->Pixel(a.x0, y), segment, work->Pixel(a.x0, y));
    return;
  }
  // The element's part past the image is never written, so it needs no more than the image.
  const int sw = std::min(SW, W), sh = std::min(SH, H);
  // Marks spread up to sw - 1 columns right of the area and sh - 1 rows above it.
  if (area) {
    area->x1 = std::min(a.x1 + sw - 1, W);
    area->y1 = std::min(a.y1 + sh - 1, H);
  }
  // Top row first, so that a row is copied into the work slot before anything spreads into it
  // (only rows at and below it spread into it) and the two stay in the cache together.
  for (int y = a.y1 - 1; y >= a.y0; --y) {
    std::copy_n(source->Pixel(a.x0, y), segment, work->Pixel(a.x0, y));
    const int top = std::min(y + sh, H);
    // A run of detected pixels spreads to the run widened by sw - 1 columns, in sh rows.
    ForEachDetectedRun(work->Pixel(0, y), a.x0, a.x1, [&](int first, int last) {
      const int end = std::min(last + sw, W);
      for (int row = y; row < top; ++row) {
        uint8_t* p = source->Pixel(0, row);
        for (int x = first; x < end; ++x) p[3 * x] = 255;
      }
    });
  }
}

void ErodeMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH, MarkedArea* area) {
  if (!Usable(source, work)) return;
  // The input moves into the work slot instead of being copied: every byte of the source is
  // written afresh below (outside the area the old work bytes are 0, as the result is).
  std::swap(source->bytes, work->bytes);
  const int W = source->m_nWidth, H = source->m_nHeight;
  const MarkedArea a = AreaOf(source, area);
  if (SW <= 0 || SH <= 0) {
    // An empty element holds no pixel that could fail: every pixel survives, everywhere.
    for (size_t i = 0; i < source->bytes.size(); i += 3) {
      source->bytes[i] = 255;
      source->bytes[i + 1] = source->bytes[i + 2] = 0;
    }
    if (area) *area = {0, W, 0, H};
    return;
  }
  if (a.x0 >= a.x1 || a.y0 >= a.y1) return;
  const size_t segment = 3 * size_t(a.x1 - a.x0);
  auto clearRow = [&](int y) { std::fill_n(source->Pixel(a.x0, y), segment, uint8_t(0)); };
  if (SW > W || SH > H) {  // the element reaches past the image from every pixel
    for (int y = a.y0; y < a.y1; ++y) clearRow(y);
    return;
  }
  for (int r = a.y0; r < a.y1; ++r) {
    // Along the row: a pixel survives its own row when the SW pixels from it on are detected,
    // which leaves each run's last SW - 1 pixels out (past the area every pixel is 0).
    uint8_t* out = source->Pixel(0, r);
    clearRow(r);
    ForEachDetectedRun(work->Pixel(0, r), a.x0, a.x1, [&](int first, int last) {
      for (int x = first; x + SW - 1 <= last; ++x) out[3 * x] = 255;
    });
    // Up the columns: the row SH - 1 below now has the row results of all its element's rows,
    // and survives where all of them do.
    const int y = r - SH + 1;
    if (y < a.y0) continue;
    uint8_t* done = source->Pixel(0, y);
    ForEachDetectedRun(done, a.x0, a.x1, [&](int first, int last) {
      for (int x = first; x <= last; ++x)
        for (int dy = 1; dy < SH; ++dy)
          if (source->Pixel(x, y + dy)[0] != 255) {
            done[3 * x] = 0;
            break;
          }
    });
  }
  // The area's top SH - 1 rows kept their row results only for the rows below them; their own
  // elements reach into rows that are 0 (above the area) or past the image.
  for (int y = std::max(a.y0, a.y1 - SH + 1); y < a.y1; ++y) clearRow(y);
}

void FilterMap(ImageBuffer* source, ImageBuffer* work, int SW, int SH, const MarkedArea* sourceMarks) {
  MarkedArea band = FindMarkedArea(source, work, sourceMarks);
  DilateMap(source, work, SW, SH, &band);
  ErodeMap(source, work, SW, SH, &band);
  ErodeMap(source, work, SW, SH, &band);
  DilateMap(source, work, SW, SH, &band);
}
