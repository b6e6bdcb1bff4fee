#include "runs/kept_frames_run.h"

#include <algorithm>
#include <memory>

#include "video/kept_frames.h"
#include "workspace/media.h"

namespace {

// The ring holds the frames before a candidate's. Between two candidates further apart than
// the margins bridge, the frames the ring no longer holds are decoded again if the route
// crosses them: a longer ring would cost its frames' memory on every clip.
constexpr int kRingFrames = kKeptBefore + 1;

long long ClipFrame(const Workspace& ws, long long frame) {
  return 1 + (std::max(frame, 1LL) - 1) * std::max(1, ws.m_nFrameStride);
}

}  // namespace

size_t KeptFramesBound(int width, int height) {
  const double share = double(std::max(width, 0)) * double(std::max(height, 0)) / (1280.0 * 720.0);
  return size_t(double(kKeptBytesAt720p) * std::min(share, 1.0));
}

FrameKeeping StartKeepingFrames(Workspace& ws) {
  FrameKeeping keeping;
  if (!ws.m_bLaterPassesFromKeptFrames || !ws.m_bFineTuneEndsPastTrajectory || !ws.m_bVideoOpen || !ws.m_pMedia ||
      ws.m_nFrameNumber != 1)
    return keeping;
  auto media = std::make_unique<KeptFramesMedia>(std::move(ws.m_pMedia), 1, KeptFramesBound(ws.m_nWidth, ws.m_nHeight),
                                                 kRingFrames, kFewestKeptFrames);
  keeping.media = media.get();
  ws.m_pMedia = std::move(media);
  return keeping;
}

void KeepAroundCandidates(const Workspace& ws, FrameKeeping& keeping) {
  if (!keeping.media) return;
  const std::vector<CandidateRecord>& rows = ws.tables.vtrCandidateInformation;
  for (; keeping.rowsSeen < rows.size(); ++keeping.rowsSeen) {
    const float f = rows[keeping.rowsSeen].Frame;
    if (!(f >= 1.0f && f < float(1 << 24))) continue;
    const int frame = int(f);
    if (frame <= keeping.lastCandidate) continue;
    int from = frame - kKeptBefore;
    if (keeping.lastCandidate > 0 && frame - keeping.lastCandidate <= kKeptAcross)
      from = std::min(from, keeping.lastCandidate);
    keeping.media->Want(ClipFrame(ws, from), ClipFrame(ws, (long long)frame + kKeptAfter));
    keeping.lastCandidate = frame;
  }
}

void EndKeepingFrames(FrameKeeping& keeping, bool hasEnd) {
  if (!keeping.media) return;
  if (!hasEnd) return ForgetKeptFrames(keeping);
  keeping.media->StopKeeping();
}

void ForgetKeptFrames(FrameKeeping& keeping) {
  if (keeping.media) keeping.media->Forget();
  keeping.media = nullptr;
}
