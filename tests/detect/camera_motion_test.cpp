// The camera-motion estimate against clips whose motion is known, and the previous frame
// brought onto the current one by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "detect/camera_motion.h"
#include "video/sample.h"

namespace {

// The sample drawn at k times the size, with the camera's offsets in k-ths of a pixel of the
// clip, and averaged down over k x k blocks: motions in fractions of a pixel, as a real sensor
// blurs them.
ImageBuffer FractionalFrame(const SampleOptions& fine, int frame, int k) {
  ImageBuffer big(fine.width, fine.height);
  RenderSampleFrame(fine, frame, big);
  ImageBuffer small(fine.width / k, fine.height / k);
  for (int y = 0; y < small.m_nHeight; ++y)
    for (int x = 0; x < small.m_nWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = 0; j < k; ++j)
          for (int i = 0; i < k; ++i) sum += big.Pixel(k * x + i, k * y + j)[c];
        small.Pixel(x, y)[c] = uint8_t((sum + k * k / 2) / (k * k));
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
    int k;             // the clip is 1280 / k pixels wide, its motions in k-ths of a pixel
    int shake;         // jumps of up to this many k-ths of a pixel
    double pan;        // k-ths of a pixel a frame
    bool noise;
  } const cases[] = {{"320 x 240, jumps of 2 px", 4, 8, 0, false}, {"320 x 240, jumps of 4 px", 4, 16, 0, true},
                     {"320 x 240, jumps of 8 px", 4, 32, 0, false}, {"320 x 240, pan of 1 px", 4, 0, 4, false},
                     {"320 x 240, pan of 1.25 px", 4, 0, 5, true},  {"640 x 480, jumps of 4 px", 2, 8, 0, true},
                     {"640 x 480, jumps of 16 px", 2, 32, 0, false}, {"640 x 480, pan of 2.5 px", 2, 0, 5, false}};
  for (const Case& c : cases) {
    SampleOptions fine;
    fine.width = 1280;
    fine.height = 960;
    fine.edges = true;
    fine.noise = c.noise;
    fine.shakePixels = c.shake;
    fine.panPixelsPerFrame = c.pan;
    std::vector<double> errors;
    ImageBuffer previous = FractionalFrame(fine, 17, c.k);
    for (int frame = 18; frame <= 40; ++frame) {
      const ImageBuffer current = FractionalFrame(fine, frame, c.k);
      const CameraShift shift = EstimateCameraShift(previous, current);
      const SampleCameraOffset a = SampleCameraOffsetOf(fine, frame - 1), b = SampleCameraOffsetOf(fine, frame);
      const double tx = double(b.x - a.x) / c.k, ty = double(b.y - a.y) / c.k;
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

namespace {

ImageBuffer Uniform(int W, int H, uint8_t value) {
  ImageBuffer image(W, H);
  std::fill(image.bytes.begin(), image.bytes.end(), value);
  return image;
}

// Bytes from a hash: no two neighbouring pixels alike.
ImageBuffer Speckled(int W, int H, uint32_t seed) {
  ImageBuffer image(W, H);
  for (size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = uint8_t((uint32_t(i) * 2654435761u ^ seed) >> 13);
  return image;
}

ImageBuffer SampleFrame(int frame, int W = 320, int H = 240) {
  SampleOptions sample;
  sample.width = W;
  sample.height = H;
  sample.edges = true;
  ImageBuffer image(W, H);
  RenderSampleFrame(sample, frame, image);
  return image;
}

}  // namespace

// Whole-pixel jumps of the camera, odd ones included: at 320 x 240 an odd jump is half a pixel
// of the finest level, where the bilinear model is furthest from the truth and a bias that every
// edge point shares would not average out.
TEST(CameraMotion, WholePixelJumpsAreMeasuredWithoutABias) {
  const int W = 320, H = 240;
  for (int dx = 1; dx <= 6; ++dx) {
    double largest = 0;
    for (int frame = 18; frame <= 32; ++frame) {
      const ImageBuffer previous = SampleFrame(frame - 1, W, H), still = SampleFrame(frame, W, H);
      ImageBuffer current(W, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const uint8_t* from = still.Pixel(std::clamp(x - dx, 0, W - 1), std::clamp(y + 2, 0, H - 1));
          std::copy(from, from + 3, current.Pixel(x, y));
        }
      const CameraShift shift = EstimateCameraShift(previous, current);
      EXPECT_GE(shift.confidence, kMinCameraConfidence) << dx << " frame " << frame;
      largest = std::max(largest, std::hypot(double(shift.dx) - dx, double(shift.dy) + 2));
    }
    std::printf("jumps of (%d, -2) px: largest error %.3f px\n", dx, largest);
    EXPECT_LE(largest, 0.15) << dx;
  }
}

TEST(CameraMotion, FramesThatCannotTellGiveNoConfidence) {
  ImageBuffer stripes(320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) std::fill_n(stripes.Pixel(x, y), 3, uint8_t((y / 6) % 2 ? 200 : 40));
  struct Case {
    const char* name;
    ImageBuffer previous, current;
  } const cases[] = {
      {"sizes differ", SampleFrame(10), SampleFrame(10, 322, 240)},
      {"too small", Uniform(31, 31, 9), Uniform(31, 31, 9)},
      {"no edges", Uniform(320, 240, 128), Uniform(320, 240, 128)},
      {"edges in one direction", stripes, stripes},
      {"empty", ImageBuffer(), ImageBuffer()},
  };
  for (const Case& c : cases) EXPECT_LT(EstimateCameraShift(c.previous, c.current).confidence, kMinCameraConfidence) << c.name;
}

// The pitcher's arm and the ball move between these frames; the camera does not.
TEST(CameraMotion, WhatMovesInTheSceneDoesNotMoveTheCamera) {
  for (int frame : {16, 22, 27}) {
    const CameraShift shift = EstimateCameraShift(SampleFrame(frame - 1), SampleFrame(frame));
    EXPECT_GE(shift.confidence, kMinCameraConfidence) << frame;
    EXPECT_LT(std::hypot(shift.dx, shift.dy), 0.05) << frame;
  }
  const ImageBuffer same = SampleFrame(30, 1280, 720);
  const CameraShift still = EstimateCameraShift(same, same);
  EXPECT_EQ(still.dx, 0);
  EXPECT_EQ(still.dy, 0);
  EXPECT_GT(still.confidence, 0.9f);
}

TEST(CameraMotion, BringOntoMovesThePreviousFrameWithinTheAreaAndTakesTheCurrentElsewhere) {
  const int W = 40, H = 30;
  const ImageBuffer previous = Speckled(W, H, 1), current = Speckled(W, H, 2);
  struct Case {
    float dx, dy;
    int x0, x1, y0, y1;
  } const cases[] = {{3, -2, 0, W, 0, H}, {-5, 4, 10, 25, 5, 20}, {0, 0, -100, 100, -100, 100}, {7, 7, 20, 10, 0, H}};
  for (const Case& c : cases) {
    ImageBuffer out;
    BringOnto(previous, current, {c.dx, c.dy, 1}, out, c.x0, c.x1, c.y0, c.y1);
    ASSERT_EQ(out.bytes.size(), current.bytes.size());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int sx = x - int(c.dx), sy = y - int(c.dy);
        const bool moved = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1 && previous.Contains(sx, sy);
        const uint8_t* want = moved ? previous.Pixel(sx, sy) : current.Pixel(x, y);
        ASSERT_TRUE(std::equal(want, want + 3, out.Pixel(x, y))) << c.dx << "," << c.dy << " at " << x << "," << y;
      }
  }
  // Half a pixel: the mean of the two neighbours, rounded.
  ImageBuffer out;
  BringOnto(previous, current, {0.5f, 0, 1}, out, 0, W, 0, H);
  EXPECT_EQ(out.Pixel(10, 10)[0], (previous.Pixel(9, 10)[0] + previous.Pixel(10, 10)[0] + 1) / 2);
  // A motion the size of the frame, or none that is a number, leaves nothing of the previous frame.
  for (float dx : {float(W), -1e30f, NAN}) {
    BringOnto(previous, current, {dx, 0, 1}, out, 0, W, 0, H);
    EXPECT_EQ(out.bytes, current.bytes) << dx;
  }
}

TEST(CameraMotion, MedianJumpCountsTheMotionsThatCouldBeMeasured) {
  struct Case {
    std::vector<CameraShift> shifts;
    float median;
  } const cases[] = {
      {{}, 0},
      {{{3, 4, 1}}, 5},
      {{{3, 4, 1}, {0, 1, 0.9f}, {6, 8, 0.1f}}, 3},  // the uncertain one is left out
      {{{0, 1, 1}, {0, 2, 1}, {0, 9, 1}}, 2},
      {{{30, 40, 0}}, 0},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(MedianCameraJump(c.shifts), c.median);
}

namespace {

// The frame's reduction read plainly, pixel by pixel: the grey r + 2g + b averaged over factor
// x factor blocks, each level smoothed by [1 2 1] / 4 along rows and then across them (the
// outermost pixels kept), the next one the 2 x 2 means of the last one before its smoothing.
MotionLevel PlainSmooth(const MotionLevel& in) {
  MotionLevel along = in, out = in;
  const auto at = [](const MotionLevel& g, int x, int y) { return int(g.v[size_t(y) * size_t(g.w) + size_t(x)]); };
  for (int y = 0; y < in.h; ++y)
    for (int x = 1; x + 1 < in.w; ++x)
      along.v[size_t(y * in.w + x)] = int16_t((at(in, x - 1, y) + 2 * at(in, x, y) + at(in, x + 1, y) + 2) / 4);
  out = along;
  for (int y = 1; y + 1 < in.h; ++y)
    for (int x = 0; x < in.w; ++x)
      out.v[size_t(y * in.w + x)] = int16_t((at(along, x, y - 1) + 2 * at(along, x, y) + at(along, x, y + 1) + 2) / 4);
  return out;
}

std::vector<MotionLevel> PlainLevels(const ImageBuffer& frame, int factor) {
  MotionLevel g{frame.m_nWidth / factor, frame.m_nHeight / factor, {}};
  g.v.resize(size_t(g.w) * size_t(g.h));
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      int sum = 0;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) {
          const uint8_t* p = frame.Pixel(factor * x + i, factor * y + j);
          sum += p[0] + 2 * p[1] + p[2];
        }
      g.v[size_t(y * g.w + x)] = int16_t((sum + factor * factor / 2) / (factor * factor));
    }
  std::vector<MotionLevel> levels{PlainSmooth(g)};
  while (levels.back().w >= 160 && levels.back().h >= 64) {
    const MotionLevel& last = levels.back();
    MotionLevel half{last.w / 2, last.h / 2, {}};
    half.v.resize(size_t(half.w) * size_t(half.h));
    for (int y = 0; y < half.h; ++y)
      for (int x = 0; x < half.w; ++x) {
        const size_t i = size_t(2 * y) * size_t(last.w) + size_t(2 * x);
        half.v[size_t(y * half.w + x)] =
            int16_t((last.v[i] + last.v[i + 1] + last.v[i + size_t(last.w)] + last.v[i + size_t(last.w) + 1] + 2) / 4);
      }
    levels.push_back(PlainSmooth(half));
  }
  return levels;
}

}  // namespace

// The reduction's wide loops (rows summed as bytes, the grey mix, smoothing through three rows)
// against the plain reading, on frames of random bytes and of flat white (the largest sums), at
// sizes that leave a partial block at the right and the bottom and at every factor.
TEST(CameraMotion, TheFramesReductionIsThePlainAverageSmoothed) {
  struct Case {
    int w, h, factor;
  } const cases[] = {{32, 32, 2}, {97, 61, 2}, {320, 240, 2}, {641, 479, 2}, {1283, 725, 4}, {2563, 1441, 8}};
  for (const Case& c : cases)
    for (bool white : {false, true}) {
      ImageBuffer frame = white ? Uniform(c.w, c.h, 255) : Speckled(c.w, c.h, uint32_t(c.w));
      const MotionFrame m = PrepareMotionFrame(frame);
      const std::vector<MotionLevel> want = PlainLevels(frame, c.factor);
      ASSERT_EQ(m.factor, c.factor) << c.w << " x " << c.h;
      ASSERT_EQ(m.levels.size(), want.size()) << c.w << " x " << c.h;
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(m.levels[i].w, want[i].w) << c.w << " x " << c.h << " level " << i;
        ASSERT_EQ(m.levels[i].h, want[i].h) << c.w << " x " << c.h << " level " << i;
        EXPECT_EQ(m.levels[i].v, want[i].v) << c.w << " x " << c.h << " level " << i << (white ? " white" : "");
      }
    }
}
