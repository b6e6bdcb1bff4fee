// The pointer read-out of status parts 2 to 4, which the user consults to choose thresholds.
#include <cstdint>

#include "detect/detect.h"

namespace {

bool Inside(const ClientRect& r, int px, int py) {
  return r.left <= px && px <= r.right && r.top <= py && py <= r.bottom;
}

// (px - left) * W / (right - left), formed in integers; 64 bits keep the product exact.
int Scale(int offset, int size, int span) { return int(int64_t(offset) * size / span); }

}  // namespace

int MapPointToImage(const ClientRect& video, const ClientRect& picture, int px, int py, int W, int H,
                    ImagePoint* image) {
  const ClientRect* rects[2] = {&video, &picture};
  for (int area = 1; area <= 2; ++area) {
    const ClientRect& r = *rects[area - 1];
    // A window of no width or height shows nothing to point at (and would divide by zero).
    if (r.right <= r.left || r.bottom <= r.top || !Inside(r, px, py)) continue;
    image->x = Scale(px - r.left, W, r.right - r.left);
    image->y = H - Scale(py - r.top, H, r.bottom - r.top);
    return area;
  }
  return -1;
}

PointerReadout ReadoutTexts(ImagePoint image, ScreenColour c) {
  return {Format("XY: %.3d, %.3d", image.x, image.y), Format("RGB: %.3d, %.3d, %.3d", c.r, c.g, c.b),
          Format("IUV: %.3d, %.3d, %.3d", (c.r + c.g + c.b) / 3, c.r - c.g, c.g - c.b)};
}

void ShowPointerReadout(Workspace& ws, int area, ImagePoint image, std::optional<ScreenColour> colour) {
  if (area == -1) return;
  const PointerReadout texts = ReadoutTexts(image, colour.value_or(ScreenColour{}));
  ws.Status(2, texts.xy);
  // Without the screen's colour the colour parts are emptied rather than left showing another pixel.
  ws.Status(3, colour ? texts.rgb : std::string());
  ws.Status(4, colour ? texts.iuv : std::string());
}
