// Hand-held clips of the sample pitch: with stabilisation the analysis finds the ball in
// shaken and panning clips as it does in a still one, and the result picture shows one path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "sample_accuracy.h"
#include "detect/detect.h"
#include "detect/stabilize.h"
#include "trace/trace.h"
#include "video/video.h"
#include "workspace/parameters.h"

namespace {

struct Clip {
  const char* name;
  int shake;
  double pan;
  bool edges;
};

const Clip kClips[] = {
    {"still", 0, 0, true},       {"jumps of 2 px", 2, 0, true}, {"jumps of 4 px", 4, 0, true},
    {"jumps of 8 px", 8, 0, true}, {"pan of 1 px", 0, 1, true},
};

SampleOptions Shaken(const Clip& c, uint32_t seed) {
  SampleOptions sample;
  sample.shakePixels = c.shake;
  sample.panPixelsPerFrame = c.pan;
  sample.edges = c.edges;
  sample.shakeSeed = seed;
  return sample;
}

}  // namespace

TEST(Stabilize, ShakenAndPanningClipsAreFoundAsWellAsAStillOne) {
  for (const Clip& c : kClips)
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      if (c.shake == 0 && seed > 1) continue;
      const SampleOptions sample = Shaken(c, seed);
      TempDir off, on;
      const Analysed plain = AnalyseSample(sample, off);
      const Analysed steady = AnalyseSample(sample, on, {{"m_bStabilize", "1"}});
      const Accuracy& a = steady.accuracy;
      std::printf("%s, seed %u: off %d of %d found, %d away, release %.2f; on %d of %d found, %d away, release %.2f\n",
                  c.name, seed, plain.accuracy.framesFound, plain.accuracy.framesInRegion, plain.accuracy.nodesAway,
                  plain.speeds.release, a.framesFound, a.framesInRegion, a.nodesAway, steady.speeds.release);
      ASSERT_EQ(steady.code, 0) << c.name << " seed " << seed;
      EXPECT_GE(a.framesFound, 0.9 * a.framesInRegion) << c.name << " seed " << seed;
      EXPECT_EQ(a.nodesAway, 0) << c.name << " seed " << seed;
    }
}

