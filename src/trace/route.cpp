// The ball's route: the longest smooth chain of candidate pairs, and its nodes.
//
// Chains go forward through the relation table: a row may follow only a row above it. That
// makes the chains the paths of a graph without cycles, so the longest chain from every row
// can be found once, from the last row up, instead of trying every chain (their number grows
// exponentially with the relations). Taking the smallest next row among the equally long ones
// gives the chain a depth-first search over the table would meet first.
#include <algorithm>
#include <cmath>

#include "trace/trace.h"

bool Continues(const RelationRecord& p, const RelationRecord& c, float motionScale) {
  if (c.ID_A != p.ID_B) return false;
  const float k = 1.0f / ((c.Diff + p.Diff) * 0.5f);
  const float ax = (c.VelX - p.VelX) * k;
  const float ay = (c.VelY - p.VelY) * k;
  if (!(std::sqrt(ax * ax + ay * ay) <= 5.0f * motionScale)) return false;
  const float lengthC = std::sqrt(c.VelX * c.VelX + c.VelY * c.VelY);
  const float lengthP = std::sqrt(p.VelX * p.VelX + p.VelY * p.VelY);
  const float cosine = (c.VelX * p.VelX + c.VelY * p.VelY) / (lengthC * lengthP);
  return cosine >= 0.9f;  // a zero velocity gives no number and fails
}

namespace {

constexpr size_t kNone = size_t(-1);

}  // namespace

std::vector<RelationRecord> FindRoute(const std::vector<RelationRecord>& relations,
                                      const RouteProgress& progress, float motionScale) {
  const size_t m = relations.size();
  // (ID_A, row) in order: the rows that may follow a row ending at candidate b are one run.
  std::vector<std::pair<int32_t, size_t>> byStart(m);
  for (size_t i = 0; i < m; ++i) byStart[i] = {relations[i].ID_A, i};
  std::sort(byStart.begin(), byStart.end());
  // length[i]: rows of the longest chain that begins with row i; next[i]: its second row.
  std::vector<size_t> length(m, 1), next(m, kNone);
  long long evaluations = 0;
  for (size_t i = m; i-- > 0;) {
    if (progress) progress(evaluations);
    const RelationRecord& p = relations[i];
    // Only rows below i may follow it; going up the rows keeps the smallest of equal lengths.
    auto it = std::lower_bound(byStart.begin(), byStart.end(), std::pair<int32_t, size_t>(p.ID_B, i + 1));
    for (; it != byStart.end() && it->first == p.ID_B; ++it) {
      const size_t j = it->second;
      ++evaluations;
      if (length[j] + 1 > length[i] && Continues(p, relations[j], motionScale)) {
        length[i] = length[j] + 1;
        next[i] = j;
      }
    }
  }
  size_t start = kNone;
  for (size_t i = 0; i < m; ++i)
    if (length[i] >= 2 && (start == kNone || length[i] > length[start])) start = i;
  std::vector<RelationRecord> route;
  for (size_t i = start; i != kNone; i = next[i]) route.push_back(relations[i]);
  return route;
}

namespace {

// The point on the straight line through A and B at the given frame.
CandidateRecord Extrapolate(int32_t id, const CandidateRecord& A, const CandidateRecord& B, float frame) {
  CandidateRecord node;
  node.ID = id;
  node.Frame = frame;
  node.X = A.X + (B.X - A.X) / (B.Frame - A.Frame) * (frame - A.Frame);
  node.Y = A.Y + (B.Y - A.Y) / (B.Frame - A.Frame) * (frame - A.Frame);
  return node;
}

bool IsRow(int32_t id, const std::vector<CandidateRecord>& candidates) {
  return id >= 0 && size_t(id) < candidates.size();
}

}  // namespace

bool BuildNodes(const std::vector<RelationRecord>& route, const std::vector<CandidateRecord>& candidates,
                bool fineTune, std::vector<CandidateRecord>* nodes) {
  if (route.empty()) return false;
  // An imported table may name candidates that are not there.
  for (const RelationRecord& r : route)
    if (!IsRow(r.ID_A, candidates) || !IsRow(r.ID_B, candidates)) return false;
  const RelationRecord& first = route.front();
  const RelationRecord& last = route.back();
  std::vector<CandidateRecord> out;
  out.reserve(route.size() + 3);
  if (!fineTune) {
    const CandidateRecord& A = candidates[size_t(first.ID_A)];
    out.push_back(Extrapolate(-1, A, candidates[size_t(first.ID_B)], A.Frame - 2.0f));
  }
  for (const RelationRecord& r : route) out.push_back(candidates[size_t(r.ID_A)]);
  out.push_back(candidates[size_t(last.ID_B)]);
  if (!fineTune) {
    const CandidateRecord& B = candidates[size_t(last.ID_B)];
    out.push_back(Extrapolate(int32_t(candidates.size()), candidates[size_t(last.ID_A)], B, B.Frame + 2.0f));
  }
  *nodes = std::move(out);
  return true;
}

void CmdGetRoute(Workspace& ws) {
  ws.UpdateData(true);
  TrackingTables& t = ws.tables;
  t.vtrBallTrajectory.clear();
  if (!t.vtrCandidateRelationship.empty()) {
    ws.m_dwStartTime = ws.clock();
    const RouteProgress progress = [&ws](long long evaluations) {
      ws.m_dwCurrentTime = ws.clock();
      if (ws.m_dwCurrentTime - ws.m_dwStartTime < 100u) return;
      ws.m_dwStartTime = ws.m_dwCurrentTime;
      ws.StatusText(Format("Getting Route (Run %lld)", evaluations));
    };
    t.vtrBallTrajectory = FindRoute(t.vtrCandidateRelationship, progress, ws.m_fMotionScale);
  }
  if (!t.vtrBallTrajectory.empty())
    BuildNodes(t.vtrBallTrajectory, t.vtrCandidateInformation, ws.m_bFineTune, &t.vtrNodeInformation);
}
