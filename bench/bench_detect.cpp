// The detection stages of one analysis step ("Find White", "Filter", "Find Cand.", "Compare"; no
// capture) on a frame pair of a pitch, with the default parameters and search region.
//
//   taskset -c 2 build/bench_detect
//
// Each benchmark runs the stages up to the one it names, so the differences give each stage's
// share. allocs_per_frame counts heap allocations inside the timed loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "detect/detect.h"
#include "workspace/commands.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

int Noise(int x, int y, int seed, int range) {
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(seed) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return int(h % uint32_t(2 * range + 1)) - range;
}

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

void SetPixel(ImageBuffer& image, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = image.Pixel(x, y);
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// A frame of a pitch seen from behind the pitcher: stand and grass, a dirt mound, the pitcher in a
// white uniform (his arm a little further on in the later frame), two chalk lines, the ball.
ImageBuffer PitchFrame(int W, int H, int seed, double ballX, double ballY, double arm) {
  ImageBuffer frame(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double fx = double(x) / W, fy = double(y) / H;
      int r, g, b;
      if (fy > 0.65) {
        r = 70, g = 80, b = 100;  // the stand
      } else if (InEllipse(fx, fy, 0.5, 0.12, 0.3, 0.1)) {
        r = 140, g = 100, b = 70;  // the mound
      } else {
        r = 40, g = 110, b = 50;  // grass
      }
      const bool chalk = std::abs(fx - 0.5 - (0.3 - fy) * 0.6) < 1.5 / W || std::abs(fx - 0.5 + (0.3 - fy) * 0.6) < 1.5 / W;
      if (chalk && fy < 0.3) r = g = b = 230;
      const bool body = InEllipse(fx, fy, 0.36, 0.42, 0.035, 0.14);
      const bool armPart = InEllipse(fx, fy, 0.40 + arm, 0.55 + arm, 0.03, 0.012);
      if (body || armPart) r = 226, g = 226, b = 220;
      if (InEllipse(fx, fy, 0.36, 0.59, 0.012, 0.025)) r = 200, g = 150, b = 120;  // face
      if (InEllipse(x, y, ballX * W, ballY * H, 5.3, 5.3)) r = 245, g = 245, b = 240;
      const int tex = Noise(x, y, 0, 12) + Noise(x, y, seed, 5);
      SetPixel(frame, x, y, Clamp(r + tex), Clamp(g + tex), Clamp(b + tex));
    }
  return frame;
}

enum Stages { kWhite = 1, kFilter = 2, kFindCand = 3, kCompare = 4 };

void BM_AnalysisStep(benchmark::State& state) {
  const int W = int(state.range(0)), H = int(state.range(1)), stages = int(state.range(2));
  Workspace ws;
  ws.m_nWidth = W;
  ws.m_nHeight = H;
  AllocateSlots(ws);
  *ws.m_pPreviousFrame = PitchFrame(W, H, 1, 0.47, 0.52, 0.0);
  *ws.m_pCurrentFrame = PitchFrame(W, H, 2, 0.50, 0.55, 0.01);
  ws.m_nFrameNumber = 2;
  ws.tables.vtrCandidateInformation.reserve(16);
  CmdFindWhite(ws);  // a first run outside the loop, as in any pass after its first frame
  CmdFilter(ws);
  CmdFindCand(ws);
  CmdCompare(ws);
  const size_t candidates = ws.tables.vtrCandidateInformation.size();
  const long before = g_allocations;
  for (auto _ : state) {
    ws.tables.vtrCandidateInformation.clear();
    // As a step does it: the filter is told where Find White's marks lie.
    const MarkedArea marks = CmdFindWhite(ws);
    if (stages >= kFilter) CmdFilter(ws, &marks);
    if (stages >= kFindCand) CmdFindCand(ws);
    if (stages >= kCompare) CmdCompare(ws);
    benchmark::DoNotOptimize(ws.m_pCandidateMap->bytes.data());
  }
  state.counters["allocs_per_frame"] = double(g_allocations - before) / double(state.iterations());
  state.counters["candidates"] = double(candidates);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 720}})
    for (int stages : {kWhite, kFilter, kFindCand, kCompare}) b->Args({w, h, stages});
  b->ArgNames({"w", "h", "stages"})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_AnalysisStep)->Apply(Sizes);
BENCHMARK_MAIN();
