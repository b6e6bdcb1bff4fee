/*
 * Serves captures from memory by keeping two positions apart: position_, the frame shown here, and
 * innerPosition_, where the source underneath stands. Until StopKeeping both move together, and
 * CurrentPicture hands captures to Record, which keeps them or puts them in the ring for a later
 * Want. After that Step and Rewind may change position_ alone, and Sync closes the gap when a
 * capture misses the store.
 */
#include "video/kept_frames.h"

#include <algorithm>

#include "video/video.h"

KeptFramesMedia::KeptFramesMedia(std::unique_ptr<MediaSource> inner, long long onScreen, size_t bound, int ring,
                                 int fewest)
    : inner_(std::move(inner)), bound_(bound), ring_(std::max(ring, 0)), fewest_(std::max(fewest, 1)),
      position_(onScreen), innerPosition_(onScreen), seen_(onScreen) {}

KeptFramesMedia::~KeptFramesMedia() {
  // What a decoder keeps refers to the decoder: it goes first.
  Forget();
}

bool KeptFramesMedia::Wanted(long long clipFrame) const {
  for (const auto& [first, last] : wanted_)
    if (clipFrame >= first && clipFrame <= last) return true;
  return false;
}

void KeptFramesMedia::Want(long long first, long long last) {
  if (!keeping_ || tooSmall_ || last < first) return;
  wanted_.erase(std::remove_if(wanted_.begin(), wanted_.end(), [&](const auto& w) { return w.second < first; }),
                wanted_.end());
  wanted_.emplace_back(first, last);
  // After 10 to 20, a call for 21 to 30 makes one stretch 10 to 30 with wants 2; 22 to 30 would
  // open a new one and let keeping resume after an overflow.
  if (stretches_.empty() || first > stretches_.back().last + 1) {
    stretches_.push_back({first, last, 1});
    stretchFull_ = false;
  } else {
    stretches_.back().last = std::max(stretches_.back().last, last);
    ++stretches_.back().wants;
  }
  while (!ringFrames_.empty() && ringFrames_.front().first < first) DropRingFront();
  while (!ringFrames_.empty() && ringFrames_.front().first <= last) {
    auto [clipFrame, frame] = std::move(ringFrames_.front());
    ringFrames_.pop_front();
    // The bytes leave the ring's count before Keep, or its check against the bound would count
    // this frame twice. Keep may empty the ring, so the loop tests it anew.
    ringBytes_ -= frame->Bytes();
    Keep(clipFrame, std::move(frame));
  }
}

void KeptFramesMedia::StopKeeping() {
  keeping_ = false;
  while (!ringFrames_.empty()) DropRingFront();
  wanted_.clear();
}

void KeptFramesMedia::Forget() {
  StopKeeping();
  kept_.clear();
  keptBytes_ = 0;
  stretches_.clear();
}

void KeptFramesMedia::DropRingFront() {
  ringBytes_ -= ringFrames_.front().second->Bytes();
  ringFrames_.pop_front();
}

bool KeptFramesMedia::MakeRoom(size_t bytes) {
  // The oldest stretches first, as long as they were wanted no more often than the one now
  // kept: a flight's many candidates outweigh a few stray ones, and of equals the later stays.
  const int wants = stretches_.back().wants;
  while (!Fits(bytes)) {
    // The search stops short of the last stretch, so the one being filled never gives way. With
    // wants of 3, 1 and 2, the middle one goes first and the first one stays.
    auto weaker = std::find_if(stretches_.begin(), stretches_.end() - 1, [&](const Stretch& s) { return s.wants <= wants; });
    if (weaker == stretches_.end() - 1) return false;
    for (auto k = kept_.lower_bound(weaker->first); k != kept_.end() && k->first <= weaker->last;) {
      keptBytes_ -= k->second->Bytes();
      k = kept_.erase(k);
    }
    stretches_.erase(weaker);
  }
  return true;
}

void KeptFramesMedia::Keep(long long clipFrame, Kept frame) {
  if (stretchFull_) return;
  if (!MakeRoom(frame->Bytes()) || !frame->Detach()) {
    // The bound is reached: what this stretch has kept stays, the rest of it is decoded again.
    overflowed_ = stretchFull_ = true;
    while (!ringFrames_.empty()) DropRingFront();
    return;
  }
  keptBytes_ += frame->Bytes();
  kept_[clipFrame] = std::move(frame);
}

void KeptFramesMedia::Record(long long clipFrame, const ImageBuffer& captured) {
  // A frame captured twice must not have its bytes counted twice.
  if (tooSmall_ || kept_.count(clipFrame)) return;
  for (const auto& r : ringFrames_)
    if (r.first == clipFrame) return;
  Kept frame = inner_->KeepFrame(captured);
  if (!frame) return;
  // With a bound of 100 MB and frames of 10 MB, 10 fit: a fewest of 12 then turns keeping off for
  // good.
  if (bound_ / std::max<size_t>(frame->Bytes(), 1) < size_t(fewest_)) {
    // Too few frames of this size to hold a flight: keeping them would only cost the memory.
    overflowed_ = tooSmall_ = true;
    return;
  }
  if (Wanted(clipFrame)) {
    Keep(clipFrame, std::move(frame));
    return;
  }
  ringBytes_ += frame->Bytes();
  ringFrames_.emplace_back(clipFrame, std::move(frame));
  while (!ringFrames_.empty() && (ringFrames_.size() > size_t(ring_) || !Fits(0))) DropRingFront();
}

bool KeptFramesMedia::Step(int n) {
  if (Serving() && position_ >= 0 && n >= 1) {
    const long long target = position_ + n;
    // With position_ 30 and seen_ 50, a step of 5 only counts to 35; a step of 25 goes beyond the
    // frames known to exist and must move the source.
    if (target <= seen_) {
      position_ = target;
      return true;
    }
    if (lastFrame_ > 0 && target > lastFrame_) {
      position_ = lastFrame_;  // the step fails on the clip's last frame
      return false;
    }
  }
  return Sync() && StepInner(n);
}

bool KeptFramesMedia::StepInner(int n) {
  const long long from = innerPosition_;
  const bool stepped = inner_->Step(n);
  if (stepped) {
    innerPosition_ = from < 0 ? -1 : from + n;
    seen_ = std::max(seen_, innerPosition_);
  } else {
    // Only a failed step of one frame from a known position tells where the clip ends; after a
    // longer one the position is -1 unless the end was already known.
    if (n == 1 && from >= 1) lastFrame_ = from;
    innerPosition_ = lastFrame_ > 0 ? lastFrame_ : -1;
  }
  position_ = innerPosition_;
  return stepped;
}

bool KeptFramesMedia::Rewind() {
  if (Serving()) {
    position_ = 0;
    return true;
  }
  const bool rewound = inner_->Rewind();
  position_ = innerPosition_ = rewound ? 0 : -1;
  return rewound;
}

bool KeptFramesMedia::Sync() {
  if (position_ == innerPosition_) return true;
  // The source is only stepped forward here. For frame 25 it goes on by 15 from frame 10, but from
  // frame 40 or an unknown position it rewinds first.
  if (innerPosition_ < 0 || innerPosition_ > position_ || position_ == 0) {
    if (!inner_->Rewind()) {
      position_ = innerPosition_ = -1;
      return false;
    }
    innerPosition_ = 0;
  }
  if (position_ == innerPosition_) return true;
  const long long target = position_;
  return StepInner(int(target - innerPosition_)) && position_ == target;
}

std::vector<uint8_t> KeptFramesMedia::CurrentImage() {
  if (!Sync()) return {};
  return inner_->CurrentImage();
}

bool KeptFramesMedia::CurrentPicture(ImageBuffer& target) {
  if (Serving() && position_ >= 1) {
    const auto kept = kept_.find(position_);
    // A kept frame that fails to convert is decoded like a missing one.
    if (kept != kept_.end() && kept->second->ToPicture(target)) {
      ++served_;
      return true;
    }
  }
  if (!Sync()) return false;
  bool captured = inner_->CurrentPicture(target);
  if (!captured) {
    // A source without pictures of its own: its bitmap, as a capture converts it.
    const std::vector<uint8_t> dib = inner_->CurrentImage();
    captured = ConvertDib(dib.data(), dib.size(), target);
  }
  if (!captured) return false;
  ++decoded_;
  if (keeping_ && position_ >= 1) Record(position_, target);
  return true;
}
