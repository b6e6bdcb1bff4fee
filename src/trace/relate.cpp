// Candidate pairs that could be one ball moving from the pitcher's side toward the catcher's.
#include <cmath>

#include "trace/trace.h"

std::vector<RelationRecord> RelateCandidates(const std::vector<CandidateRecord>& candidates,
                                             const PositionRect& pitcher, const PositionRect& catcher,
                                             int width, int height, float motionScale) {
  float dx = (catcher.fLeft - pitcher.fLeft) * float(width);
  float dy = (catcher.fBottom - pitcher.fBottom) * float(height);
  // From behind the pitcher the catcher stands farther off, his feet higher in the picture
  // than the pitcher's, while the ball falls from the hand to the glove: there the pitch runs
  // from the pitcher's head to the catcher's middle. (Seen from the side, or from behind the
  // catcher, both ways agree and the feet's way stands.)
  const float handX = dx, handY = ((catcher.fBottom + catcher.fTop) * 0.5f - pitcher.fTop) * float(height);
  if (dx * handX + dy * handY < 0) dx = handX, dy = handY;
  const float length = std::sqrt(dx * dx + dy * dy);
  std::vector<RelationRecord> relations;
  const size_t n = candidates.size();
  for (size_t a = 0; a < n; ++a) {
    const CandidateRecord& A = candidates[a];
    for (size_t b = 0; b < n; ++b) {
      const CandidateRecord& B = candidates[b];
      const float diff = B.Frame - A.Frame;
      if (!(diff >= 1.0f && diff <= 10.0f)) continue;
      const float inverse = 1.0f / diff;
      const float velX = (B.X - A.X) * inverse;
      const float velY = (B.Y - A.Y) * inverse;
      const float speed = std::sqrt(velX * velX + velY * velY);
      if (!(speed <= 30.0f * motionScale)) continue;
      // Not a number (no motion, or marks on one spot) fails like a wrong direction.
      const float cosine = (velX * dx + velY * dy) / length / speed;
      if (!(cosine >= 0.0f)) continue;
      relations.push_back({int32_t(relations.size()), int32_t(a), int32_t(b), diff, velX, velY});
    }
  }
  return relations;
}

void CmdRelate(Workspace& ws) {
  ws.UpdateData(true);
  ws.tables.vtrCandidateRelationship =
      RelateCandidates(ws.tables.vtrCandidateInformation, ws.m_fPitcherMark, ws.m_fCatcherMark,
                       ws.m_nWidth, ws.m_nHeight, ws.m_fMotionScale);
}
