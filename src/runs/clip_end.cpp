#include "runs/clip_end.h"

#include "workspace/media.h"

ClipEnd KeepClipEnd(const Workspace& ws) {
  ClipEnd end;
  if (!ws.m_bFineTuneEndsPastTrajectory || !ws.m_bStepFailed || !ws.m_pCurrentFrame) return end;
  // In a damaged clip the last frame may come out otherwise when the decoding starts at a key
  // frame after the damage, as the fine-tune pass's does: that pass then steps to the end.
  if (!ws.m_pMedia || !ws.m_pMedia->DecodedCleanly()) return end;
  end.lastFrame = ws.m_pCurrentFrame->bytes;
  end.frameNumber = ws.m_nFrameNumber;
  return end;
}

bool PastTrajectory(const Workspace& ws, const ClipEnd& end) {
  // Frame numbers beyond 2^24 are not all floats: the nearest-row search may then match rows
  // that look further away here.
  const int frame = ws.m_nFrameNumber;
  if (end.frameNumber <= 0 || frame >= end.frameNumber || frame >= (1 << 24)) return false;
  if (!ws.m_pCurrentFrame || ws.m_pCurrentFrame->bytes.size() != end.lastFrame.size()) return false;
  const std::vector<PlanePoint>& rows = ws.tables.vtrSplineCoordinate;
  if (rows.empty()) return false;
  // The steps of frames frame - 2 and frame - 1 found no row less than a frame away (a row that
  // is no number is never near).
  for (const PlanePoint& row : rows)
    if (double(row.Frame) > double(frame) - 3.0) return false;
  return true;
}

void SkipToClipEnd(Workspace& ws, const ClipEnd& end) {
  ws.m_pCurrentFrame->bytes = end.lastFrame;
  // The last step's "Backup Image", as it leaves it (see m_bBackupPending).
  if (ws.m_pPreviousFrame && ws.m_pPreviousFrame->size() == ws.m_pCurrentFrame->size()) ws.m_bBackupPending = true;
  ws.UpdateData(true);
  ws.m_nFrameNumber = end.frameNumber;
  ws.UpdateData(false);
  ws.m_bStepFailed = true;
}
