// A video source that keeps some of the frames a pass captures, so that a later pass reads
// them again without decoding. While it keeps, it passes everything through and holds the last
// few captures in a ring; a stretch asked for keeps the ring's frames in it and the captures to
// come in it, up to a bound in bytes. Once it serves, moving is only counting while the frames
// asked for are kept: the source underneath is moved (rewound, stepped) only for a frame the
// store lacks, and a frame of a clip that decodes cleanly is the same picture either way.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "workspace/media.h"

class KeptFramesMedia final : public MediaSource {
 public:
  // Over a source showing clip frame onScreen. Keeps at most `bound` bytes, counting the ring
  // of `ring` captures; nothing at all when the bound holds fewer than `fewest` frames of this
  // clip.
  KeptFramesMedia(std::unique_ptr<MediaSource> inner, long long onScreen, size_t bound, int ring, int fewest);
  ~KeptFramesMedia() override;

  // Clip frames first to last (1 is the first) are wanted: the ring's frames among them are
  // kept, and so are the captures among them to come. No frame before first is wanted later.
  // Wanted frames next to or among those of the call before make one stretch with them; where
  // the bound is reached, a stretch wanted no more often than the one being kept gives way.
  void Want(long long first, long long last);
  // The keeping is over: the ring goes; what is kept serves from now on.
  void StopKeeping();
  // Every kept frame goes; the source underneath is moved again for every frame.
  void Forget();
  bool Holds(long long clipFrame) const { return kept_.count(clipFrame) != 0; }
  size_t KeptBytes() const { return keptBytes_; }
  int KeptFrames() const { return int(kept_.size()); }
  // Whether a frame was left out for the bound.
  bool Overflowed() const { return overflowed_; }
  // Captures the store served, and captures the source underneath made.
  int Served() const { return served_; }
  int Decoded() const { return decoded_; }

  bool Step(int n) override;
  bool Rewind() override;
  std::vector<uint8_t> CurrentImage() override;
  bool CurrentPicture(ImageBuffer& target) override;
  int FrameCountHint() const override { return inner_->FrameCountHint(); }
  double FrameRate() const override { return inner_->FrameRate(); }
  double DeclaredFrameRate() const override { return inner_->DeclaredFrameRate(); }
  std::vector<double> FrameTimes() const override { return inner_->FrameTimes(); }
  void SetReadAhead(int frames) override { inner_->SetReadAhead(frames); }
  bool DecodedCleanly() const override { return inner_->DecodedCleanly(); }
  std::string LastError() const override { return inner_->LastError(); }
  std::string FrameRateSource() const override { return inner_->FrameRateSource(); }
  double IgnoredRotation() const override { return inner_->IgnoredRotation(); }
  bool Replaced() const override { return inner_->Replaced(); }

 private:
  using Kept = std::unique_ptr<KeptFrame>;
  bool Serving() const { return !keeping_ && !kept_.empty(); }
  bool Wanted(long long clipFrame) const;
  // Puts a capture by: kept when wanted and within the bound, else in the ring.
  void Record(long long clipFrame, const ImageBuffer& captured);
  bool Fits(size_t bytes) const { return keptBytes_ + ringBytes_ + bytes <= bound_; }
  // Drops the earlier stretches the last one outweighs until bytes more fit; false when they
  // do not.
  bool MakeRoom(size_t bytes);
  void Keep(long long clipFrame, Kept frame);
  void DropRingFront();
  // Brings the source underneath to the frame on screen here.
  bool Sync();
  // Steps the source underneath, and the frame on screen with it.
  bool StepInner(int n);

  std::unique_ptr<MediaSource> inner_;
  size_t bound_;
  int ring_;
  int fewest_;
  bool keeping_ = true;
  bool overflowed_ = false;
  bool tooSmall_ = false;     // the bound holds fewer than `fewest` frames: nothing is kept
  bool stretchFull_ = false;  // the last stretch ran into the bound: the rest of it is not kept
  struct Stretch {
    long long first, last;
    int wants;  // the calls of Want that made it
  };
  std::vector<Stretch> stretches_;
  std::map<long long, Kept> kept_;
  size_t keptBytes_ = 0;
  std::deque<std::pair<long long, Kept>> ringFrames_;
  size_t ringBytes_ = 0;
  std::vector<std::pair<long long, long long>> wanted_;

  // Positions as the source counts them: 0 before frame 1; -1 on the last frame of a clip whose
  // length is not known exactly.
  long long position_ = 0;
  long long innerPosition_ = 0;
  long long seen_ = 0;       // the furthest frame a step reached
  long long lastFrame_ = 0;  // the clip's last frame, once a one-frame step ran past it; 0: unknown
  int served_ = 0;
  int decoded_ = 0;
};
