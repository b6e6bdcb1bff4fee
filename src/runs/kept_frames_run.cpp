#include "runs/kept_frames_run.h"

#include <algorithm>
#include <memory>

#include "video/kept_frames.h"
#include "workspace/media.h"
#include "workspace/clip_clock.h"

namespace {

// The ring holds the frames before a candidate's. Between two candidates further apart than
// the margins bridge, the frames the ring no longer holds are decoded again if the route
// crosses them: a longer ring would cost its frames' memory on every clip.
constexpr int kRingFrames = kKeptBefore + 1;

long long ClipFrame(const Workspace& ws, long long frame) { return ClipClock(ws).ClipFrame(frame); }

}  // namespace

size_t KeptFramesBound(long long pixels) {
  if (pixels <= 0) return 0;
  const double share = double(pixels) / (1280.0 * 720.0);
  const double bound = double(kKeptBytesAt720p) * std::min(share, 1.0);
  // A decoded 4:2:0 frame takes 1.5 bytes a pixel.
  return bound < kFewestKeptFrames * 1.5 * double(pixels) ? 0 : size_t(bound);
}

FrameKeeping StartKeepingFrames(Workspace& ws) {
  FrameKeeping keeping;
  const size_t bound = KeptFramesBound((long long)ws.m_nWidth * ws.m_nHeight);
  if (!ws.m_bLaterPassesFromKeptFrames || !ws.m_bFineTuneEndsPastTrajectory || !ws.m_bVideoOpen || !ws.m_pMedia ||
      ws.m_nFrameNumber != 1 || bound == 0)
    return keeping;
  auto media = std::make_unique<KeptFramesMedia>(std::move(ws.m_pMedia), 1, bound, kRingFrames, kFewestKeptFrames);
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
