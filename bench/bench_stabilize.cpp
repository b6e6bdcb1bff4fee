// The camera-motion estimate and the previous frame brought onto the current one, per frame,
// beside the analysis step's detection stages on the same frames (Find White, Filter, Find
// Cand., Compare; no capture) with stabilisation off and on. The frames are two neighbouring
// frames of the sample pitch in flight, with the foul lines and the sign, the second moved by
// the camera by (5, -3) pixels.
//
//   taskset -c 2 build/bench_stabilize
#include <benchmark/benchmark.h>

#include "detect/camera_motion.h"
#include "detect/detect.h"
#include "detect/stabilize.h"
#include "video/sample.h"
#include "workspace/commands.h"

namespace {

struct FramePair {
  ImageBuffer previous, current;
};

FramePair PitchPair(int W, int H) {
  SampleOptions sample;
  sample.width = W;
  sample.height = H;
  sample.edges = true;
  FramePair pair{ImageBuffer(W, H), ImageBuffer(W, H)};
  RenderSampleFrame(sample, 25, pair.previous);
  RenderSampleFrame(sample, 26, pair.current);
  // The camera's jump: the picture moved 5 to the right and 3 down, the edge repeated.
  const ImageBuffer still = pair.current;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t* from = still.Pixel(std::clamp(x - 5, 0, W - 1), std::clamp(y + 3, 0, H - 1));
      std::copy(from, from + 3, pair.current.Pixel(x, y));
    }
  return pair;
}

void BM_CameraShift(benchmark::State& state) {
  const FramePair pair = PitchPair(int(state.range(0)), int(state.range(1)));
  CameraShift shift;
  for (auto _ : state) {
    shift = EstimateCameraShift(pair.previous, pair.current);
    benchmark::DoNotOptimize(shift);
  }
  state.counters["dx"] = shift.dx;
  state.counters["dy"] = shift.dy;
  state.counters["confidence"] = shift.confidence;
}

// As a pass makes it: the previous frame's reduction is kept from the step before.
void BM_CameraShiftInPass(benchmark::State& state) {
  const FramePair pair = PitchPair(int(state.range(0)), int(state.range(1)));
  const MotionFrame before = PrepareMotionFrame(pair.previous);
  CameraShift shift;
  for (auto _ : state) {
    shift = EstimateCameraShift(before, PrepareMotionFrame(pair.current));
    benchmark::DoNotOptimize(shift);
  }
  state.counters["dx"] = shift.dx;
  state.counters["dy"] = shift.dy;
}

// Its two parts: a frame's reduction, and the estimate from two reductions.
void BM_PrepareMotionFrame(benchmark::State& state) {
  const FramePair pair = PitchPair(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    MotionFrame frame = PrepareMotionFrame(pair.current);
    benchmark::DoNotOptimize(frame.levels.data());
  }
}

void BM_EstimateFromReductions(benchmark::State& state) {
  const FramePair pair = PitchPair(int(state.range(0)), int(state.range(1)));
  const MotionFrame before = PrepareMotionFrame(pair.previous), after = PrepareMotionFrame(pair.current);
  for (auto _ : state) benchmark::DoNotOptimize(EstimateCameraShift(before, after));
}

void BM_BringOnto(benchmark::State& state) {
  const FramePair pair = PitchPair(int(state.range(0)), int(state.range(1)));
  ImageBuffer out;
  for (auto _ : state) {
    BringOnto(pair.previous, pair.current, {5.2f, -3.1f, 1.0f}, out, 0, pair.current.m_nWidth, 0, pair.current.m_nHeight);
    benchmark::DoNotOptimize(out.bytes.data());
  }
}

// The detection of one analysis step as a pass makes it, the two frames taking turns as the
// previous and the current one; with stabilisation on, Compare measures the motion (the
// previous frame's reduction kept from the step before) and brings the previous frame onto the
// current one where it compares them.
void BM_DetectionStep(benchmark::State& state) {
  const int W = int(state.range(0)), H = int(state.range(1));
  FramePair pair = PitchPair(W, H);
  Workspace ws;
  ws.m_nWidth = W;
  ws.m_nHeight = H;
  AllocateSlots(ws);
  *ws.m_pPreviousFrame = std::move(pair.previous);
  *ws.m_pCurrentFrame = std::move(pair.current);
  ws.m_nFrameNumber = 2;
  ws.m_bStabilize = state.range(2) != 0;
  ws.tables.vtrCandidateInformation.reserve(16);
  // The pixels of the previous frame Compare reads (all that is brought onto the current one):
  // the candidate windows that Find Cand. leaves.
  {
    const MarkedArea marks = CmdFindWhite(ws);
    CmdFilter(ws, &marks);
    CmdFindCand(ws);
  }
  const FrameArea read = CandidateWindowsArea(ws.m_pCandidateMap.get(), ws.m_fSearchRegion, ws.m_nSearchWindowSize,
                                              WindowWidth(ws.m_nSearchWindowSize, ws.m_fWidthHeightRatio));
  const double readPixels = read.x0 < read.x1 ? double(read.x1 - read.x0) * double(read.y1 - read.y0) : 0;
  for (auto _ : state) {
    ws.tables.vtrCandidateInformation.clear();
    const MarkedArea marks = CmdFindWhite(ws);
    CmdFilter(ws, &marks);
    CmdFindCand(ws);
    CmdCompare(ws);
    benchmark::DoNotOptimize(ws.m_pCandidateMap->bytes.data());
    std::swap(ws.m_pPreviousFrame->bytes, ws.m_pCurrentFrame->bytes);
  }
  state.counters["candidates"] = double(ws.tables.vtrCandidateInformation.size());
  state.counters["read_px"] = readPixels;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 720}}) b->Args({w, h});
  b->ArgNames({"w", "h"})->Unit(benchmark::kMicrosecond);
}

void SizesOffOn(benchmark::internal::Benchmark* b) {
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 720}})
    for (int on : {0, 1}) b->Args({w, h, on});
  b->ArgNames({"w", "h", "stabilize"})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_CameraShift)->Apply(Sizes);
BENCHMARK(BM_CameraShiftInPass)->Apply(Sizes);
BENCHMARK(BM_PrepareMotionFrame)->Apply(Sizes);
BENCHMARK(BM_EstimateFromReductions)->Apply(Sizes);
BENCHMARK(BM_BringOnto)->Apply(Sizes);
BENCHMARK(BM_DetectionStep)->Apply(SizesOffOn);
BENCHMARK_MAIN();
