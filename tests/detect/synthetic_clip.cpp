/*
 * Builds a repeatable clip along with the positions its ball is drawn at, so results can be held
 * against a known answer. The positions are filled in first and the drawing reads them, which
 * keeps picture and truth in step. Each frame is painted background, patch, then ball; the same
 * positions later become dense spline rows.
 */
#include "detect/synthetic_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 20;

// A fixed pattern in [-range, range] for a pixel and a seed.
int Noise(int x, int y, int seed, int range) {
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(seed) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // With range 15 the remainder is 0 to 30, which shifts to -15 to 15.
  return int(h % uint32_t(2 * range + 1)) - range;
}

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

SyntheticClip MakeSyntheticPitch() {
  SyntheticClip clip;
  for (int k = 0; k <= 10; ++k) clip.ball.push_back({4 + k, 110.0f + 12 * k, 85.0f + 6 * k});
  for (int f = 1; f <= kFrames; ++f) {
    ImageBuffer frame(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Dark grass below, a dark blue-grey stand above; a fixed texture and a little sensor
        // noise that changes from frame to frame.
        const int tex = Noise(x, y, 0, 15) + Noise(x, y, f, 4);
        uint8_t* p = frame.Pixel(x, y);
        if (y < 150) {
          p[0] = Clamp(30 + tex), p[1] = Clamp(75 + tex), p[2] = Clamp(40 + tex);
        } else {
          p[0] = Clamp(45 + tex), p[1] = Clamp(50 + tex), p[2] = Clamp(80 + tex);
        }
      }
    for (int y = 90; y < 99; ++y)
      for (int x = 180; x < 189; ++x) {
        uint8_t* p = frame.Pixel(x, y);
        p[0] = 235, p[1] = 235, p[2] = 228;
      }
    for (const BallTruth& b : clip.ball) {
      if (b.frame != f) continue;
      const int cx = int(b.x), cy = int(b.y);
      for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
          if (dx * dx + dy * dy <= 28) {
            // No bounds check is needed: centres run from (110, 85) to (230, 145) and the disc
            // reaches 5 pixels.
            uint8_t* p = frame.Pixel(cx + dx, cy + dy);
            p[0] = 245, p[1] = 245, p[2] = 240;
          }
    }
    clip.frames.push_back(std::move(frame));
  }
  return clip;
}

std::vector<PlanePoint> SplineFromTruth(const std::vector<BallTruth>& ball) {
  std::vector<PlanePoint> rows;
  for (size_t i = 0; i + 1 < ball.size(); ++i)
    for (int step = 0; step < 20; ++step) {
      const float t = float(step) / 20.0f;
      rows.push_back({ball[i].x + t * (ball[i + 1].x - ball[i].x), ball[i].y + t * (ball[i + 1].y - ball[i].y),
                      float(ball[i].frame + step * 0.05)});
    }
  // The loop stops short of the last position, so it is added here; ball must not be empty. Eleven
  // positions give 10 x 20 + 1 = 201 rows.
  rows.push_back({ball.back().x, ball.back().y, float(ball.back().frame)});
  return rows;
}
