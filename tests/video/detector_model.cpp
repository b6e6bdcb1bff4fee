/*
 * Finds ball-sized white blobs that moved between two frames, working on maps with one byte per
 * pixel. ModelCandidates takes the map from ModelWhitePixels, cleans it with Dilate and Erode,
 * then slides a fixed window over the search region. An integral image makes each window's count
 * four lookups. The scan order matters, because an accepted window shuts out later ones that
 * overlap it.
 */
#include "detector_model.h"

#include <cstdlib>

namespace {

constexpr int kWindowRows = 14;
constexpr int kWindowColumns = 21;
constexpr int kMinimumFill = 58;

struct Region {
  int r0, r1, c0, c1;
};

// Fractions of the frame become pixels as products in double of the single-precision values.
Region SearchRegion(int w, int h) {
  // Ends are exclusive: 320 x 240 gives rows 72 to 191 and columns 89 to 239.
  return {int(h * double(0.3f)), int(h * double(0.8f)), int(w * double(0.28f)), int(w * double(0.75f))};
}

using Map = std::vector<uint8_t>;

Map Dilate(const Map& in, int w, int h) {
  // Reads in and writes out, so pixels set here do not spread again. Each pixel grows towards
  // higher x and y.
  Map out = in;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (in[size_t(y * w + x)])
        for (int dy = 0; dy < 4 && y + dy < h; ++dy)
          for (int dx = 0; dx < 4 && x + dx < w; ++dx) out[size_t((y + dy) * w + x + dx)] = 1;
  return out;
}

Map Erode(const Map& in, int w, int h) {
  Map out(in.size(), 0);
  // Looks the same way as Dilate, so a Dilate followed by an Erode does not shift a blob. The last
  // three rows and columns stay 0, as the element does not fit there.
  for (int y = 0; y + 3 < h; ++y)
    for (int x = 0; x + 3 < w; ++x) {
      bool all = true;
      for (int dy = 0; dy < 4 && all; ++dy)
        for (int dx = 0; dx < 4 && all; ++dx) all = in[size_t((y + dy) * w + x + dx)] != 0;
      out[size_t(y * w + x)] = all;
    }
  return out;
}

}  // namespace

std::vector<uint8_t> ModelWhitePixels(const ImageBuffer& frame) {
  const int w = frame.m_nWidth, h = frame.m_nHeight;
  const Region r = SearchRegion(w, h);
  Map white(size_t(w) * size_t(h), 0);
  for (int y = r.r0; y < r.r1; ++y)
    for (int x = r.c0; x < r.c1; ++x) {
      const uint8_t* p = frame.Pixel(x, y);
      const int R = p[0], G = p[1], B = p[2];
      const int intensity = (R + G + B) / 3;
      const int difference = (B - G) * (B - G) + (R - B) * (R - B);
      // The integer mean must reach 151. Channel gaps of 24 and 24 give 1152 and pass; 25 and 25
      // give 1250 and fail against 1225.
      white[size_t(y * w + x)] = intensity > 150 && difference < 35 * 35;
    }
  return white;
}

std::vector<ModelCandidate> ModelCandidates(const ImageBuffer& current, const ImageBuffer& previous) {
  const int w = current.m_nWidth, h = current.m_nHeight;
  const Region r = SearchRegion(w, h);
  // Closing, then opening: a lone pixel grows to 4 x 4, shrinks back to one and vanishes in the
  // second Erode, while a solid 4 x 4 block comes through unchanged.
  const Map map = Dilate(Erode(Erode(Dilate(ModelWhitePixels(current), w, h), w, h), w, h), w, h);
  // Sums over rectangles from an integral image: sum[y][x] counts the pixels below and left.
  std::vector<int> sum(size_t(w + 1) * size_t(h + 1), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      sum[size_t((y + 1) * (w + 1) + x + 1)] = map[size_t(y * w + x)] + sum[size_t(y * (w + 1) + x + 1)] +
                                                sum[size_t((y + 1) * (w + 1) + x)] - sum[size_t(y * (w + 1) + x)];
  auto count = [&](int x, int y, int cw, int ch) {
    return sum[size_t((y + ch) * (w + 1) + x + cw)] - sum[size_t(y * (w + 1) + x + cw)] -
           sum[size_t((y + ch) * (w + 1) + x)] + sum[size_t(y * (w + 1) + x)];
  };
  struct Window {
    int x0, y0;
  };
  std::vector<Window> marked;
  std::vector<ModelCandidate> found;
  for (int y0 = r.r0; y0 < r.r1; ++y0)
    for (int x0 = r.c0; x0 < r.c1; ++x0) {
      // The region bounds the window's corner, not its far side, so a window may reach past the
      // region but not past the frame.
      if (y0 + kWindowRows > h || x0 + kWindowColumns > w) continue;
      const int inside = count(x0 + 1, y0 + 1, kWindowColumns - 2, kWindowRows - 2);
      if (inside <= kMinimumFill) continue;
      // Equal counts for the full window and its 19 x 12 interior mean the one-pixel border is
      // empty.
      if (count(x0, y0, kWindowColumns, kWindowRows) != inside) continue;  // a pixel on the border
      bool overlap = false;  // windows of one size share a pixel when they are this close
      for (const Window& m : marked)
        overlap = overlap || (std::abs(m.x0 - x0) < kWindowColumns && std::abs(m.y0 - y0) < kWindowRows);
      if (overlap) continue;
      // Marked before the motion test, so a blob that stands still also blocks the windows
      // overlapping it.
      marked.push_back({x0, y0});
      int pixels = 0, moved = 0;
      for (int y = y0; y < y0 + kWindowRows; ++y)
        for (int x = x0; x < x0 + kWindowColumns; ++x) {
          if (!map[size_t(y * w + x)]) continue;
          ++pixels;
          const uint8_t* a = current.Pixel(x, y);
          const uint8_t* b = previous.Pixel(x, y);
          if (std::abs(a[0] - b[0]) > 30 || std::abs(a[1] - b[1]) > 30 || std::abs(a[2] - b[2]) > 30) ++moved;
        }
      // The limit rounds down and must be exceeded: 59 pixels give 47, so 48 must have moved.
      // previous has to be as large as current, since both are read at the same coordinates.
      if (moved > pixels * 80 / 100) found.push_back({x0 + kWindowColumns * 0.5, y0 + kWindowRows * 0.5});
    }
  return found;
}
