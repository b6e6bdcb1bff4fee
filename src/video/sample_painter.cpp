/*
 * Paints filled shapes into a picture of three bytes per pixel. Band, Rect, Ellipse and Capsule
 * convert scene units to pixels, then hand Shape a bounding box and a test that says whether a
 * point is inside; Disc hands over its pixel values as they are. Shape mixes the colour with what
 * the picture already holds, so the order of calls matters: later shapes cover earlier ones, and
 * Fill wipes everything.
 */
#include "video/sample_painter.h"

#include <algorithm>
#include <cmath>

Painter::Painter(ImageBuffer& picture)
    : picture_(picture), unitX_(picture.m_nWidth / 320.0), unitY_(picture.m_nHeight / 240.0) {}

Painter::Painter(ImageBuffer& picture, double zoom, double shiftX, double shiftY) : Painter(picture) {
  zoom_ = zoom;
  // Keeps the centre still while zooming: at width 320, zoom 2 and no shift the offset is -160, so
  // scene x 160 lands on 160 * 2 - 160 = 160.
  offsetX_ = picture.m_nWidth * (0.5 * (1.0 - zoom) + shiftX);
  offsetY_ = picture.m_nHeight * (0.5 * (1.0 - zoom) + shiftY);
}

void Painter::Fill(Rgb colour) {
  for (size_t i = 0; i + 2 < picture_.bytes.size(); i += 3) {
    picture_.bytes[i] = colour.r;
    picture_.bytes[i + 1] = colour.g;
    picture_.bytes[i + 2] = colour.b;
  }
}

template <class Inside>
void Painter::Shape(double x0, double y0, double x1, double y1, Rgb colour, Inside inside) {
  // Clipping to the picture keeps Pixel in range; a box wholly outside leaves an empty loop.
  const int left = std::max(0, int(std::floor(x0)));
  const int right = std::min(picture_.m_nWidth - 1, int(std::ceil(x1)));
  const int bottom = std::max(0, int(std::floor(y0)));
  const int top = std::min(picture_.m_nHeight - 1, int(std::ceil(y1)));
  for (int y = bottom; y <= top; ++y)
    for (int x = left; x <= right; ++x) {
      int covered = 16;
      // Every shape is convex: a pixel whose corners are inside is inside as a whole.
      if (!(inside(x, y) && inside(x + 1, y) && inside(x, y + 1) && inside(x + 1, y + 1))) {
        covered = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++covered;
      }
      if (covered == 0) continue;
      uint8_t* p = picture_.Pixel(x, y);
      const uint8_t c[3] = {colour.r, colour.g, colour.b};
      // Adding 8 rounds to nearest: colour 200 over 100 with 4 samples covered gives (800 + 1200 +
      // 8) / 16 = 125.
      for (int i = 0; i < 3; ++i) p[i] = uint8_t((c[i] * covered + p[i] * (16 - covered) + 8) / 16);
    }
}

void Painter::Band(double y0, double y1, Rgb colour) {
  // The whole width whatever the zoom: a band is the ground or the wall, not a thing in it.
  // One that reaches the scene's top reaches the picture's, however the scene is moved.
  const double l = 0, r = picture_.m_nWidth, b = Y(y0), t = y1 >= 240 ? std::max(Y(y1), double(picture_.m_nHeight)) : Y(y1);
  // The far edges are excluded, so bands that share an edge never both claim a sample.
  Shape(l, b, r, t, colour, [&](double x, double y) { return x >= l && x < r && y >= b && y < t; });
}

void Painter::Rect(double x0, double y0, double x1, double y1, Rgb colour) {
  const double l = X(x0), r = X(x1), b = Y(y0), t = Y(y1);
  Shape(l, b, r, t, colour, [&](double x, double y) { return x >= l && x < r && y >= b && y < t; });
}

void Painter::Ellipse(double cx, double cy, double rx, double ry, Rgb colour) {
  const double px = X(cx), py = Y(cy), ax = rx * unitX_ * zoom_, ay = ry * unitY_ * zoom_;
  Shape(px - ax, py - ay, px + ax, py + ay, colour, [&](double x, double y) {
    const double u = (x - px) / ax, v = (y - py) / ay;
    return u * u + v * v <= 1;
  });
}

void Painter::Capsule(double ax, double ay, double bx, double by, double radius, Rgb colour) {
  const double x0 = X(ax), y0 = Y(ay), x1 = X(bx), y1 = Y(by);
  // The smaller unit keeps the line equally thick in every direction when the picture's
  // proportions differ from the scene's.
  const double r = radius * std::min(unitX_, unitY_) * zoom_;
  const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
  Shape(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r, colour,
        [&](double x, double y) {
          // t is the nearest place on the segment, 0 to 1; clamping it rounds the ends, and a
          // segment of no length becomes a dot instead of dividing by zero.
          const double t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0.0;
          const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
          return ex * ex + ey * ey <= r * r;
        });
}

void Painter::Disc(double cx, double cy, double radius, Rgb colour) {
  Shape(cx - radius, cy - radius, cx + radius, cy + radius, colour, [&](double x, double y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  });
}
