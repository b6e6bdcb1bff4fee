// The trajectory stages on inputs larger than a clip gives: Relate over 5,000 candidates, Get Route
// over a dense table where every relation continues every later one it may, Make Spline through
// 40 nodes; and the depth-first route search the fast one replaced, on the dense layout cut down
// to a few frames, with the number of successor searches it would make on the full table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "../tests/trace/literal_route.h"
#include "trace/trace.h"
#include "workspace/commands.h"

namespace {

// perFrame candidates in each of frames 1..frames, all on one line along the pitch and spread
// a little along it, so that every pair 1 to 10 frames apart is related and every relation
// continues every later one that starts where it ends.
std::vector<CandidateRecord> DenseCandidates(int frames, int perFrame) {
  std::vector<CandidateRecord> candidates;
  for (int f = 1; f <= frames; ++f)
    for (int j = 0; j < perFrame; ++j) {
      const float u = float(f) + 0.05f * float(j);
      candidates.push_back({int(candidates.size()), float(f), 20 + 2 * u, 20 + u});
    }
  return candidates;
}

std::vector<RelationRecord> DenseRelations(int frames, int perFrame) {
  return RelateCandidates(DenseCandidates(frames, perFrame), DefaultPitcherMark(), DefaultCatcherMark(), 320,
                          240);
}

void BM_Relate(benchmark::State& state) {
  Workspace ws;
  ws.m_nWidth = 320;
  ws.m_nHeight = 240;
  ws.tables.vtrCandidateInformation = DenseCandidates(500, 10);
  for (auto _ : state) CmdRelate(ws);
  state.counters["candidates"] = double(ws.tables.vtrCandidateInformation.size());
  state.counters["relations"] = double(ws.tables.vtrCandidateRelationship.size());
}
BENCHMARK(BM_Relate)->Unit(benchmark::kMillisecond);

void BM_GetRoute_Dense(benchmark::State& state) {
  Workspace ws;
  ws.tables.vtrCandidateInformation = DenseCandidates(100, 10);
  ws.tables.vtrCandidateRelationship = DenseRelations(100, 10);
  for (auto _ : state) CmdGetRoute(ws);
  state.counters["relations"] = double(ws.tables.vtrCandidateRelationship.size());
  state.counters["route"] = double(ws.tables.vtrBallTrajectory.size());
}
BENCHMARK(BM_GetRoute_Dense)->Unit(benchmark::kMillisecond);

void BM_MakeSpline_40Nodes(benchmark::State& state) {
  Workspace ws;
  ws.m_nWidth = 320;
  ws.m_nHeight = 240;
  AllocateSlots(ws);
  for (int i = 0; i < 40; ++i)
    ws.tables.vtrNodeInformation.push_back(
        {i, float(10 + i), 20.0f + 6.0f * float(i), 30.0f + 4.0f * float(i) - 0.08f * float(i * i)});
  for (auto _ : state) CmdMakeSpline(ws);
  state.counters["rows"] = double(ws.tables.vtrSplineCoordinate.size());
}
BENCHMARK(BM_MakeSpline_40Nodes)->Unit(benchmark::kMillisecond);

// The successor searches the depth-first search makes: from a row it makes one per later row
// that continues it and one that finds none, and it does so again from every such row. The
// table is in Relate's order, so no row past those starting at the row's end continues it.
double LiteralSearches(const std::vector<RelationRecord>& relations) {
  const size_t m = relations.size();
  std::vector<double> from(m, 0);
  double total = 0;
  for (size_t i = m; i-- > 0;) {
    double searches = 1;
    for (size_t j = i + 1; j < m && relations[j].ID_A <= relations[i].ID_B; ++j)
      if (Continues(relations[i], relations[j])) searches += 1 + from[j];
    from[i] = searches;
    total += searches;
  }
  return total;
}

void BM_LiteralRoute_DenseFrames(benchmark::State& state) {
  const std::vector<RelationRecord> relations = DenseRelations(int(state.range(0)), 10);
  long long runs = 0;
  for (auto _ : state) benchmark::DoNotOptimize(LiteralRoute(relations, &runs));
  state.counters["relations"] = double(relations.size());
  state.counters["searches"] = double(runs);
  state.counters["searches_counted"] = LiteralSearches(relations);
  state.counters["seconds_per_search"] = benchmark::Counter(
      double(runs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LiteralRoute_DenseFrames)->DenseRange(3, 6)->Unit(benchmark::kMillisecond);

// The depth-first search on the full dense table does not finish; how many searches it would make.
void BM_LiteralRoute_DenseSearchCount(benchmark::State& state) {
  const std::vector<RelationRecord> relations = DenseRelations(100, 10);
  double searches = 0;
  for (auto _ : state) searches = LiteralSearches(relations);
  state.counters["log10_searches"] = std::log10(searches);
}
BENCHMARK(BM_LiteralRoute_DenseSearchCount)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
