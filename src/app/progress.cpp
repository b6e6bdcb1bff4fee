/*
 * Reports a two-pass analysis as one redrawn terminal line or as one plain line per pass. Show
 * keeps the latest report in last_, where pass 0 stands for no pass; a changed pass number closes
 * the old pass through EndPass and restarts the per-pass fields. Finish closes the last pass,
 * prints the total and resets last_.
 */
#include "app/progress.h"

#include <algorithm>
#include <string>

#include "workspace/workspace.h"

const char* PassName(int pass) { return pass == 2 ? "fine-tune" : "analysis"; }

void PassProgressLine::Show(const PassProgress& p) {
  const uint32_t now = timeGetTime();
  // EndPass prints from last_, so it has to run before last_ takes the new report.
  if (p.pass != last_.pass) {
    EndPass(now);
    passStarted_ = now;
    firstFrame_ = p.frame;
    shownFrame_ = -1;
  }
  last_ = p;
  if (!live_) return;
  // Redrawn when the frame changed, at most every 100 ms.
  if (p.frame == shownFrame_ || (shownFrame_ >= 0 && now - shownAt_ < 100)) return;
  shownFrame_ = p.frame;
  shownAt_ = now;
  const double seconds = double(now - started_) / 1000.0;
  constexpr int kWidth = 24;
  // Frame 30 of 60 fills 12 of the 24 cells; a frame count of 0 draws an empty bar.
  const int filled = p.frames > 0 ? std::clamp(p.frame * kWidth / p.frames, 0, kWidth) : 0;
  const std::string bar = std::string(size_t(filled), '#') + std::string(size_t(kWidth - filled), '.');
  std::fprintf(out_, "\r%-9s  frame %4d of %-4d [%s] %6.1f s", PassName(p.pass), p.frame, p.frames, bar.c_str(),
               seconds);
  std::fflush(out_);
}

void PassProgressLine::EndPass(uint32_t now) {
  if (last_.pass == 0 || live_) return;
  std::fprintf(out_, "%s pass: frames %d to %d, %.1f s\n", PassName(last_.pass), firstFrame_, last_.frame,
               double(now - passStarted_) / 1000.0);
}

void PassProgressLine::Finish(int frames) {
  const uint32_t now = timeGetTime();
  EndPass(now);
  if (last_.pass == 0) return;
  if (live_) std::fprintf(out_, "\r%-60s\r", "");
  std::fprintf(out_, "analysed %d frames in two passes, %.1f s\n", frames, double(now - started_) / 1000.0);
  last_ = PassProgress{};
}
