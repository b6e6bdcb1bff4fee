// The media layer: the one thing the workspace knows of a video source. It stands where the
// filter graph and the renderer stood (pGB, pMC, pME, pMS, pFS, pWC, pMix): one object per
// open video, absent when none is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workspace/image.h"

// A captured frame put by for a later pass, in the smallest form its source can give the same
// picture back from.
class KeptFrame {
 public:
  virtual ~KeptFrame() = default;
  virtual size_t Bytes() const = 0;
  // The picture the capture gave, byte for byte, into a picture of the frame's size.
  virtual bool ToPicture(ImageBuffer& target) = 0;
  // The frame is to be held for long: one that still shares the source's own buffers (cheap to
  // hold for a moment, but the source cannot reuse them meanwhile) takes a copy of its own.
  // False when that failed.
  virtual bool Detach() { return true; }
};

// A new source shows its first frame.
class MediaSource {
 public:
  virtual ~MediaSource() = default;

  // Moves exactly n >= 1 frames forward and puts the n-th on screen. False when the clip ends
  // before that (the end of the clip: a one-frame step at the last frame fails, and so does
  // every further step); the frame on screen is then the last one the clip has.
  virtual bool Step(int n) = 0;
  // Goes back before the first frame: the next Step(1) shows frame 1, pixel for pixel the same
  // as the first time. False (with LastError) when that failed.
  virtual bool Rewind() = 0;
  // The frame on screen as a packed bitmap (BITMAPINFOHEADER, then the rows), or empty when
  // no frame is on screen yet.
  virtual std::vector<uint8_t> CurrentImage() = 0;
  // The frame on screen straight into an RGB picture of the frame's size, the same pixels the
  // bitmap converts to, for a source that can write them without a bitmap in between (one
  // pass over the frame instead of two). False when it cannot; the caller takes the bitmap.
  virtual bool CurrentPicture(ImageBuffer& /*target*/) { return false; }
  // How many frames the container says the clip has (an estimate from its duration when it
  // does not say); 0 when unknown. For progress only: the end of the clip is a failed step.
  virtual int FrameCountHint() const { return 0; }
  // The frames per second the container declares; 0 when it declares none.
  virtual double FrameRate() const { return 0; }
  // What the container declares, whether a camera films at it or not: 0 for a rate of 0, -1
  // when it declares none.
  virtual double DeclaredFrameRate() const { return FrameRate() > 0 ? FrameRate() : -1; }
  // Where FrameRate comes from when not simply from the declaration: "stamps" (the declared
  // rate contradicts the frames' time stamps, whose rate it is) or "guessed" (the stream has
  // no clock of its own: the rate is the demuxer's default); "" when declared.
  virtual std::string FrameRateSource() const { return ""; }
  // The clockwise degrees of a display matrix's turn that is no multiple of 90, which the
  // pictures do not get (they come as stored); 0 for none.
  virtual double IgnoredRotation() const { return 0; }
  // True once a reopen found another file under the clip's name, or the clip changed: from then
  // on every step fails.
  virtual bool Replaced() const { return false; }
  // The presentation time stamp of each clip frame decoded so far, in seconds on the stream's
  // clock, by position (index 0 is frame 1); NaN for a frame passed over unseen. Empty when
  // the source has none.
  virtual std::vector<double> FrameTimes() const { return {}; }
  // The caller steps this many frames at a time: a source that reads ahead after a capture
  // decodes that far, passing over the frames in between. A step of another length still
  // moves exactly as asked.
  virtual void SetReadAhead(int /*frames*/) {}
  // False once a decoded frame came out damaged (the decoder hid errors in it): its pixels, and
  // those of the frames predicted from it, may then depend on where the decoding started.
  virtual bool DecodedCleanly() const { return true; }
  // The library's own text for the last failure.
  virtual std::string LastError() const = 0;
  // Right after a capture of the frame on screen into `captured`: that frame, kept so that it
  // can be had again without moving the source. By default a copy of the picture; a decoder
  // keeps its own smaller picture. The source outlives what it keeps.
  virtual std::unique_ptr<KeptFrame> KeepFrame(const ImageBuffer& captured);
};
