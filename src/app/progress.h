// Progress of one analysis on a stream: on a terminal one line redrawn in place (a bar), in a
// log or a pipe one line per pass, so that a log holds no carriage returns.
#pragma once

#include <cstdint>
#include <cstdio>

#include "workspace/frontend.h"

class PassProgressLine {
 public:
  PassProgressLine(FILE* out, bool live, uint32_t started) : out_(out), live_(live), started_(started) {}
  void Show(const PassProgress& progress);
  // Ends the pass being shown and says the whole: "analysed 60 frames in two passes, 0.9 s"
  // (nothing more when no pass ran).
  void Finish(int frames);

 private:
  void EndPass(uint32_t now);

  FILE* out_;
  bool live_;
  uint32_t started_;
  PassProgress last_;
  uint32_t passStarted_ = 0;
  int firstFrame_ = 0;
  uint32_t shownAt_ = 0;
  int shownFrame_ = -1;
};

// "analysis" or "fine-tune".
const char* PassName(int pass);
