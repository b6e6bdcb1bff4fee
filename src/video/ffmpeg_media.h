// The media layer on FFmpeg: the video stream of one file, decoded frame by frame. Audio and
// every other stream are discarded unread by the demuxer. After a capture, a helper thread
// decodes and converts the next frame while the caller works on the captured one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workspace/media.h"
#include "video/worker.h"

struct SwsContext;
struct AVFrame;

// Frames the analysis can work on: big enough for a search window, small enough that six
// image slots of the frame's size stay a modest amount of memory.
inline constexpr int kMinFrameSide = 16;
inline constexpr int kMaxFrameSide = 8192;
inline constexpr long long kMaxFramePixels = 3840LL * 2160LL;
bool FrameSizeSupported(int width, int height);

// Rates a camera films at: the declared rate of a clip is its time base only within them.
inline constexpr double kLowestFrameRate = 1;
inline constexpr double kHighestFrameRate = 1000;
inline bool UsableFrameRate(double fps) { return fps >= kLowestFrameRate && fps <= kHighestFrameRate; }

// Whether an AVI file's headers declare no frame rate (a zero scale or rate in the video
// stream's header and no frame period in the main one).
bool AviDeclaresNoRate(const std::string& path);

// Turns an RGB picture of width x height stored rows (top first, 3 bytes a pixel, no padding)
// by quarterTurns quarter turns clockwise into rows of the turned size, stride bytes apart.
void TurnPicture(const uint8_t* stored, int width, int height, int quarterTurns, uint8_t* rows, int stride);

// The decoder's threads for frames of this size on a machine with that many cores: each
// thread holds frames of its own, so a 4K clip with a thread per core of a big machine takes
// hundreds of megabytes. One per core up to 16, fewer for large frames (6 at 3840 x 2160);
// at least 1.
int DefaultDecoderThreads(int width, int height, int cores);

// FFmpeg keeps quiet: what fails reaches the user in a box, and a window has no console.
void QuietFfmpegLog();

class FfmpegMediaSource final : public MediaSource {
 public:
  // The FFmpeg call that failed, as the failure box quotes it, and FFmpeg's error code.
  struct Failure {
    const char* command = "";
    int error = 0;
  };

  ~FfmpegMediaSource() override;

  // Opens the container and the decoder of its video stream with at most that many decoder
  // threads (DefaultDecoderThreads for the declared size and that many cores; 0: all of this
  // machine's; several analyses at once give each its share of the cores; a share of 1 also
  // does without the read-ahead's helper thread). Nothing is decoded yet: the caller looks at
  // the declared size, then calls ShowFirstFrame.
  static std::unique_ptr<FfmpegMediaSource> Open(const std::string& path, Failure* failure,
                                                 int decoderThreads = 0);
  // The same for a clip held in memory (the fuzzers read containers this way).
  static std::unique_ptr<FfmpegMediaSource> OpenBytes(std::vector<uint8_t> bytes, Failure* failure,
                                                      int decoderThreads = 0);
  // The threads the decoder took (a decoder without threads takes 1).
  int DecoderThreads() const { return decoderThreads_; }
  // The frame size the stream's header declares; 0 when it does not say.
  int DeclaredWidth() const { return declaredWidth_; }
  int DeclaredHeight() const { return declaredHeight_; }
  // Decodes frame 1 and fixes the size of every bitmap handed out to its size. Fails with
  // AVERROR_EOF when the stream has no frame.
  bool ShowFirstFrame(Failure* failure);
  int Width() const { return width_; }
  int Height() const { return height_; }

  bool Step(int n) override;
  // Back before frame 1: by a jump to frame 1 when this file's jumps land (checked as every
  // jump is), else by reopening the file, the plain rewind that gives frame 1 back exactly for
  // every container (seeking lands on the wrong frame for some of them).
  bool Rewind() override;
  // A 24-bit top-down bitmap, converted from the decoded picture only when asked for.
  std::vector<uint8_t> CurrentImage() override;
  // The same pixels in one conversion, when target has the frame's size.
  bool CurrentPicture(ImageBuffer& target) override;
  int FrameCountHint() const override { return frameCountHint_; }
  // The stream's average frame rate, or its real one when it has no average; 0 when that is
  // not a rate a camera films at (UsableFrameRate).
  double FrameRate() const override { return frameRate_; }
  double DeclaredFrameRate() const override { return declaredRate_; }
  std::string FrameRateSource() const override { return rateSource_; }
  std::vector<double> FrameTimes() const override { return frameTimes_; }
  // The clockwise quarter turns the display matrix asks for; the pictures come turned.
  int QuarterTurns() const { return quarterTurns_; }
  double IgnoredRotation() const override { return ignoredRotation_; }
  void SetReadAhead(int frames) override;
  bool DecodedCleanly() const override;
  std::string LastError() const override { return lastError_; }
  bool Replaced() const override { return replaced_; }
  // Long steps that jumped to a key frame, and jumps that did not land and reopened instead.
  int Jumps() const { return jumps_; }
  int MissedJumps() const { return missedJumps_; }
  // The decoded picture on screen as decoded (4:2:0 holds half the bytes of the RGB picture),
  // converted again as a capture converts it when it is asked for.
  std::unique_ptr<KeptFrame> KeepFrame(const ImageBuffer& captured) override;
  // A kept decoded frame as a capture gives it, into a picture of the frame's size.
  bool PictureOf(const AVFrame* frame, ImageBuffer& target);

  struct Decoder;

 private:
  struct KeyFrame {
    int position;
    long long pts;
  };
  // What NoteFrame needs of a frame the read-ahead passed over on its way.
  struct Passed {
    bool key;
    long long pts;
    unsigned long long print;
  };
  FfmpegMediaSource();
  static std::unique_ptr<FfmpegMediaSource> OpenSource(const std::string& path,
                                                       std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                       Failure* failure, int decoderThreads);
  // The next frame into frame_: the read-ahead's, when there is one. A frame the read-ahead
  // passed over comes as *passed instead, and frame_ stays.
  bool DecodeNext(const Passed** passed = nullptr);
  // Has the helper decode the frame after the one on screen and convert it to a picture.
  void StartReadAhead();
  // Waits for the read-ahead and forgets its frame: the decoder is about to seek or close.
  void DropReadAhead();
  void Fail(int error);
  bool Reopen();
  // After decoding the frame at position_ (frame_, or the one passed over): remembers its
  // fingerprint and, for a key frame, where it stands; after a jump, checks it against what the
  // plain decode gave. False on a mismatch.
  bool NoteFrame(const Passed* passed = nullptr);
  // The read-ahead went past target: drops it and goes back to the last key frame at or before
  // target (or to the start), from where the step decodes on.
  void RestartBefore(long long target);
  // Jumps ahead to the last key frame before target that the decode passed before, when that
  // saves decoding; falls back to reopening the file when the jump does not land exactly.
  void SkipTowards(long long target);
  // Seeks to key and decodes up to it; true when it came out with the plain pass's fingerprint.
  bool JumpTo(const KeyFrame& key);
  // After a rewind by a jump not taken yet: takes it (or reopens), so that frame 1 is decoded.
  bool TakePendingFirst();

  std::string path_;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;  // a clip in memory: its bytes, else null
  std::string stamp_;      // the file as it was opened first (FileStampOf)
  bool replaced_ = false;  // a reopen found another file or a changed one under the path
  std::unique_ptr<Decoder> decoder_;
  AVFrame* frame_ = nullptr;  // the frame on screen
  AVFrame* next_ = nullptr;   // the frame being decoded
  // The converters to bitmap rows (BGR) and to picture rows (RGB), and what they were set up
  // for: the picture's format, width, height and colour flags.
  struct Converter {
    SwsContext* context = nullptr;
    int key[4] = {-1, -1, -1, -1};
    std::vector<uint8_t> stored;  // a picture to be turned, as stored
  };
  SwsContext* ConverterTo(Converter& converter, const AVFrame* frame, int format) const;
  bool ConvertFrame(Converter& converter, const AVFrame* frame, int format, uint8_t* rows, int stride) const;
  bool ConvertToPicture(Converter& converter, const AVFrame* frame, uint8_t* picture) const;
  bool Convert(Converter& converter, int format, uint8_t* rows, int stride);
  Converter toBitmap_;
  Converter toPicture_;
  Converter toAhead_;  // the read-ahead's own
  int threadsAsked_ = 0;
  int decoderThreads_ = 0;
  int declaredWidth_ = 0;
  int declaredHeight_ = 0;
  int frameCountHint_ = 0;
  double frameRate_ = 0;
  double declaredRate_ = -1;
  std::string rateSource_;
  double timeBase_ = 0;           // seconds per tick of the stream's time stamps
  int quarterTurns_ = 0;
  double ignoredRotation_ = 0;
  std::vector<double> frameTimes_;  // by position - 1; NaN where no frame was decoded
  int readAheadFrames_ = 1;
  int width_ = 0;
  int height_ = 0;
  int position_ = 0;          // frames stepped since the open or the rewind; 0 = before frame 1
  bool ended_ = false;        // the clip ended: every step fails until a rewind
  bool replayFirst_ = false;  // rewound while frame 1 was on screen: the next step shows it again
  bool firstPending_ = false;  // rewound by a jump to frame 1 that waits: frame_ is not decoded yet
  bool damaged_ = false;       // a decoder before the last reopen met damage
  int decoderError_ = 0;      // FFmpeg's code of the last failure
  // What the plain decode from the first frame saw: the fingerprints of its key frames and of
  // the two frames after each (0 for the others), by position, and the positions and time
  // stamps of its key frames. A jump to a key frame is taken only when
  // the frames it decodes have the same fingerprints, so a jump never shows other pixels.
  std::vector<unsigned long long> fingerprints_;
  std::vector<KeyFrame> keyFrames_;
  bool jumped_ = false;  // the frames since the last open came after a jump
  int jumps_ = 0;
  int missedJumps_ = 0;  // after one, this file's long steps decode plainly: its jumps land wrong
  std::string lastError_;

  // The read-ahead. While one is pending the helper owns the decoder, ahead_, toAhead_ and
  // picture_; the caller's thread waits for it before it uses any of them.
  Worker readAhead_;
  bool aheadPending_ = false;
  // The read-ahead decodes the frames after aheadStart_ up to aheadEnd_: the last into ahead_,
  // the ones before it passed over (passed_). Once waited for, its frames are taken in order.
  long long aheadStart_ = 0;
  long long aheadEnd_ = 0;
  std::vector<Passed> passed_;
  bool aheadTaking_ = false;
  size_t passedTaken_ = 0;
  AVFrame* ahead_ = nullptr;
  AVFrame* aheadSpare_ = nullptr;  // what the read-ahead decodes into before ahead_ keeps it
  bool aheadDecoded_ = false;
  int aheadError_ = 0;  // why the stream ended, when it did
  bool aheadConverted_ = false;
  // The read-ahead's picture of its frame; once that frame is on screen, its picture until a
  // capture takes it (pictureReady_).
  std::vector<uint8_t> picture_;
  bool pictureReady_ = false;
};
