// Antialiased filled shapes for drawing the sample scene. Shapes are placed in scene units
// (a 320 x 240 picture, y from the bottom) and scaled to the picture's size.
#pragma once

#include <cstdint>

#include "workspace/image.h"

struct Rgb {
  uint8_t r, g, b;
};

class Painter {
 public:
  explicit Painter(ImageBuffer& picture);
  // The scene scaled by zoom about the picture's centre and moved by (shiftX, shiftY) fractions
  // of the picture; zoom 1 and no shift draw exactly what the plain painter draws.
  Painter(ImageBuffer& picture, double zoom, double shiftX, double shiftY);

  double unitX() const { return unitX_; }
  double unitY() const { return unitY_; }
  // A scene coordinate (or length) in pixels.
  double X(double sceneX) const { return sceneX * unitX_ * zoom_ + offsetX_; }
  double Y(double sceneY) const { return sceneY * unitY_ * zoom_ + offsetY_; }
  double zoom() const { return zoom_; }

  void Fill(Rgb colour);
  // Rows y0 <= y < y1 of the whole width, in scene units.
  void Band(double y0, double y1, Rgb colour);
  void Rect(double x0, double y0, double x1, double y1, Rgb colour);
  void Ellipse(double cx, double cy, double rx, double ry, Rgb colour);
  // A thick line with round ends.
  void Capsule(double ax, double ay, double bx, double by, double radius, Rgb colour);
  // A disc that is round in pixels: centre in pixels, radius in pixels.
  void Disc(double cx, double cy, double radius, Rgb colour);

 private:
  // Covers the pixels of the box (in pixels) with colour where inside(x, y) holds, weighted by
  // how many of 4 x 4 sample points of each pixel are inside.
  template <class Inside>
  void Shape(double x0, double y0, double x1, double y1, Rgb colour, Inside inside);

  ImageBuffer& picture_;
  double unitX_;
  double unitY_;
  double zoom_ = 1.0;
  double offsetX_ = 0.0;
  double offsetY_ = 0.0;
};
