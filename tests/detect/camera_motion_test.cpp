// The camera-motion estimate against clips whose motion is known, and the previous frame
// brought onto the current one by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "detect/camera_motion.h"
#include "video/sample.h"

namespace {

// The sample drawn at four times the size, with the camera's offsets in quarter pixels of the
// clip, and averaged down over 4 x 4 blocks: motions in quarter pixels, as a real sensor blurs.
ImageBuffer QuarterPixelFrame(const SampleOptions& fine, int frame) {
  ImageBuffer big(fine.width, fine.height);
  RenderSampleFrame(fine, frame, big);
  ImageBuffer small(fine.width / 4, fine.height / 4);
  for (int y = 0; y < small.m_nHeight; ++y)
    for (int x = 0; x < small.m_nWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i) sum += big.Pixel(4 * x + i, 4 * y + j)[c];
        small.Pixel(x, y)[c] = uint8_t((sum + 8) / 16);
      }
  return small;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? NAN : v[v.size() / 2];
}

}  // namespace

TEST(CameraMotion, KnownMotionsAreMeasuredToAQuarterPixel) {
  struct Case {
    const char* name;
    int shakeQuarters;  // jumps of up to this many quarter pixels
    double panQuarters;
    bool noise;
  } const cases[] = {{"jumps of 2 px", 8, 0, false}, {"jumps of 4 px", 16, 0, true}, {"jumps of 8 px", 32, 0, false},
                     {"pan of 1 px", 0, 4, false},  {"pan of 1.25 px", 0, 5, true}};
  for (const Case& c : cases) {
    SampleOptions fine;
    fine.width = 1280;
    fine.height = 960;
    fine.edges = true;
    fine.noise = c.noise;
    fine.shakePixels = c.shakeQuarters;
    fine.panPixelsPerFrame = c.panQuarters;
    std::vector<double> errors;
    ImageBuffer previous = QuarterPixelFrame(fine, 17);
    for (int frame = 18; frame <= 40; ++frame) {
      const ImageBuffer current = QuarterPixelFrame(fine, frame);
      const CameraShift shift = EstimateCameraShift(previous, current);
      const SampleCameraOffset a = SampleCameraOffsetOf(fine, frame - 1), b = SampleCameraOffsetOf(fine, frame);
      const double tx = (b.x - a.x) / 4.0, ty = (b.y - a.y) / 4.0;
      errors.push_back(std::hypot(shift.dx - tx, shift.dy - ty));
      EXPECT_GE(shift.confidence, kMinCameraConfidence) << c.name << " frame " << frame;
      previous = current;
    }
    std::printf("%s: median error %.3f px, largest %.3f px\n", c.name, Median(errors),
                *std::max_element(errors.begin(), errors.end()));
    EXPECT_LE(Median(errors), 0.25) << c.name;
    EXPECT_LE(*std::max_element(errors.begin(), errors.end()), 1.0) << c.name;
  }
}
