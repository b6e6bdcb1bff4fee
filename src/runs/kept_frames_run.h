// The automatic run keeps, during its analysis pass, the frames around the candidates it finds:
// the fine-tune pass, the timing of the flight's ends and the result picture then read them
// there instead of decoding the clip from its start again. Every frame they read beyond the
// store is decoded as before, so the tables and slots come out the same either way.
#pragma once

#include <cstddef>

#include "workspace/workspace.h"

class KeptFramesMedia;

// Frames kept before a candidate's frame: the timing of the flight looks three frames beyond
// the first node, the fine-tune pass one.
inline constexpr int kKeptBefore = 3;
// Frames kept after a candidate's frame: the fine-tune pass ends two frames past the last
// node, the timing looks three beyond it.
inline constexpr int kKeptAfter = 3;
// Candidates up to this many frames apart can be one ball (Relate): the frames between them are
// kept too.
inline constexpr int kKeptAcross = 10;
// At 1280 x 720 the store holds 44 MB, 31 decoded frames: the flight of a pitch and its margins
// at 30 frames a second (29 frames for a 23-frame flight), and a peak of the analysis under 200
// MB (150 MB without the store, 176 MB with the 29 frames). Smaller frames get a bound as many
// frames long, larger ones no more bytes.
inline constexpr size_t kKeptBytesAt720p = size_t(44) << 20;
// A bound that holds fewer frames than this (large frames) keeps nothing.
inline constexpr int kFewestKeptFrames = 8;

// The most the store of an analysis of frames of that many pixels holds: 0 where it would hold
// fewer than kFewestKeptFrames decoded 4:2:0 frames (above some 3.6 million pixels).
size_t KeptFramesBound(long long pixels);

struct FrameKeeping {
  KeptFramesMedia* media = nullptr;  // null: nothing kept
  size_t rowsSeen = 0;               // rows of "Candidate Information" looked at
  int lastCandidate = 0;             // the frame of the last candidate, 0 before the first
};

// Puts the store in front of the open video when the run asks for it
// (m_bLaterPassesFromKeptFrames with m_bFineTuneEndsPastTrajectory) and frame 1 is on screen.
FrameKeeping StartKeepingFrames(Workspace& ws);
// After an analysis step: the frames around each new candidate are wanted.
void KeepAroundCandidates(const Workspace& ws, FrameKeeping& keeping);
// After the analysis pass: what is kept serves the passes after it, when the fine-tune pass can
// end past the trajectory (hasEnd: the clip decoded cleanly to its end); else it goes.
void EndKeepingFrames(FrameKeeping& keeping, bool hasEnd);
// The run needs the kept frames no more.
void ForgetKeptFrames(FrameKeeping& keeping);
