#include "video/ffmpeg_media.h"
#include "video/video.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <sys/mman.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

bool FrameSizeSupported(int width, int height) {
  return width >= kMinFrameSide && height >= kMinFrameSide && width <= kMaxFrameSide &&
         height <= kMaxFrameSide && (long long)width * height <= kMaxFramePixels;
}

int DefaultDecoderThreads(int width, int height, int cores) {
  // Each thread holds about two pictures of its own, some 3 bytes a pixel (28 MB at 3840 x
  // 2160, measured): their share stays under 160 MB. Up to that, a thread per core, as
  // FFmpeg's own choice gives (which stops at 16).
  const long long pixels = width > 0 && height > 0 ? (long long)width * height : kMaxFramePixels;
  const long long bySize = (160LL << 20) / (3 * pixels);
  return int(std::clamp<long long>(std::min<long long>({bySize, 16, cores}), 1, 16));
}

void QuietFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// One open file: its demuxer, the decoder of its video stream and the packet being fed.
struct FfmpegMediaSource::Decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  int stream = -1;
  bool drained = false;  // the demuxer ended and the decoder was told so
  std::atomic<bool> damaged{false};  // a packet failed or a picture came out with hidden errors

  // A clip in memory: its bytes, how far they are read, and the reader over them.
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  size_t at = 0;
  AVIOContext* io = nullptr;

  ~Decoder() {
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

namespace {

using Decoder = FfmpegMediaSource::Decoder;
using Failure = FfmpegMediaSource::Failure;

std::unique_ptr<Decoder> Failed(Failure* failure, const char* command, int error) {
  failure->command = command;
  failure->error = error;
  return nullptr;
}

// Reading a clip held in memory, through a reader of our own instead of a file's.
int ReadBytes(void* opaque, uint8_t* buffer, int size) {
  auto* d = static_cast<Decoder*>(opaque);
  const size_t left = d->bytes->size() - d->at;
  if (left == 0) return AVERROR_EOF;
  const size_t n = std::min(left, size_t(size));
  std::memcpy(buffer, d->bytes->data() + d->at, n);
  d->at += n;
  return int(n);
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
  auto* d = static_cast<Decoder*>(opaque);
  const int64_t size = int64_t(d->bytes->size());
  if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) return size;
  int64_t to = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: to = int64_t(d->at) + offset; break;
    case SEEK_END: to = size + offset; break;
    default: return AVERROR(EINVAL);
  }
  if (to < 0 || to > size) return AVERROR(EINVAL);
  d->at = size_t(to);
  return to;
}

// Opens the container and the decoder: of the file at path, or of bytes when they are given.
std::unique_ptr<Decoder> OpenDecoder(const std::string& path, int threads, Failure* failure,
                                     std::shared_ptr<const std::vector<uint8_t>> bytes = nullptr) {
  QuietFfmpegLog();
  auto d = std::make_unique<Decoder>();
  if (bytes) {
    d->bytes = std::move(bytes);
    constexpr int kBufferBytes = 1 << 15;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (buffer) d->io = avio_alloc_context(buffer, kBufferBytes, 0, d.get(), ReadBytes, nullptr, SeekBytes);
    if (!d->io) {
      av_free(buffer);
      return Failed(failure, "avio_alloc_context(pBuffer, ...)", AVERROR(ENOMEM));
    }
    d->format = avformat_alloc_context();
    if (!d->format) return Failed(failure, "avformat_alloc_context()", AVERROR(ENOMEM));
    d->format->pb = d->io;
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  // "file:" keeps a name with a colon from being read as another protocol, and the white list
  // keeps a playlist-like file from reaching out to the network (or, for bytes in memory, to
  // any file at all).
  const std::string url = "file:" + path;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", d->bytes ? "none" : "file", 0);
  int r = avformat_open_input(&d->format, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (r < 0) return Failed(failure, "avformat_open_input(&pFormat, wFile, NULL, &pOptions)", r);
  r = avformat_find_stream_info(d->format, nullptr);
  if (r < 0) return Failed(failure, "avformat_find_stream_info(pFormat, NULL)", r);
  const AVCodec* decoder = nullptr;
  r = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (r < 0) return Failed(failure, "av_find_best_stream(pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &pDecoder, 0)", r);
  d->stream = r;
  // Audio is never decoded: the demuxer drops every packet but the video stream's.
  for (unsigned i = 0; i < d->format->nb_streams; ++i)
    if (int(i) != d->stream) d->format->streams[i]->discard = AVDISCARD_ALL;
  d->codec = avcodec_alloc_context3(decoder);
  if (!d->codec) return Failed(failure, "avcodec_alloc_context3(pDecoder)", AVERROR(ENOMEM));
  r = avcodec_parameters_to_context(d->codec, d->format->streams[d->stream]->codecpar);
  if (r < 0) return Failed(failure, "avcodec_parameters_to_context(pCodec, pStream->codecpar)", r);
  // A share of the cores asked for is a ceiling: large frames still take fewer threads.
  d->codec->thread_count = DefaultDecoderThreads(d->codec->width, d->codec->height,
                                                 threads > 0 ? threads : int(std::thread::hardware_concurrency()));
  r = avcodec_open2(d->codec, decoder, nullptr);
  if (r < 0) return Failed(failure, "avcodec_open2(pCodec, pDecoder, NULL)", r);
  d->packet = av_packet_alloc();
  if (!d->packet) return Failed(failure, "av_packet_alloc()", AVERROR(ENOMEM));
  return d;
}

std::string ErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool FullRange(const AVFrame* frame) {
  switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
      return true;
    default:
      return frame->color_range == AVCOL_RANGE_JPEG;
  }
}

// The next picture of the video stream into out. Damaged packets and pictures are passed over;
// the end of the file or a read error drains the decoder, and then the stream ends (*error says
// why).
bool ReceivePicture(Decoder& d, AVFrame* out, int* error) {
  int cause = 0;  // why the stream ends, when it ends for another reason than its end
  int damaged = 0;
  for (;;) {
    int r = avcodec_receive_frame(d.codec, out);
    if (r == 0) {
      if (out->decode_error_flags != 0 || (out->flags & AV_FRAME_FLAG_CORRUPT)) d.damaged = true;
      return true;
    }
    if (r == AVERROR_EOF) {
      *error = cause ? cause : r;
      return false;
    }
    if (r != AVERROR(EAGAIN)) {
      d.damaged = true;
      cause = r;
      if (++damaged > 64) {  // a decoder that only fails has nothing more to show
        *error = cause;
        return false;
      }
      continue;
    }
    if (d.drained) {  // cannot happen with a working decoder; never loop on it
      *error = cause ? cause : AVERROR_EOF;
      return false;
    }
    r = av_read_frame(d.format, d.packet);
    if (r < 0) {
      if (r != AVERROR_EOF) cause = r;
      avcodec_send_packet(d.codec, nullptr);
      d.drained = true;
      continue;
    }
    if (d.packet->stream_index == d.stream) {
      r = avcodec_send_packet(d.codec, d.packet);
      if (r < 0 && r != AVERROR(EAGAIN)) {
        cause = r;
        d.damaged = true;
      }
    }
    av_packet_unref(d.packet);
  }
}

// The rate the stream declares: its average, else its real rate, the first a camera films at;
// when neither is, the first it gives at all; -1 when it declares none.
double DeclaredRateOf(const AVStream* stream) {
  double given = -1;
  for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate})
    if (rate.num > 0 && rate.den > 0) {
      if (UsableFrameRate(av_q2d(rate))) return av_q2d(rate);
      if (given < 0) given = av_q2d(rate);
    }
  return given;
}

// Where the rate a stream declares is not its clock: an average rate above the base rate its
// stamps give (an AVI declaring 1000 fps whose frames come 33 ms apart, the gaps filled with
// empty chunks), for which the stamps' rate; or a stream without stamps of its own at the raw
// demuxers' default of 25 (a rate its own headers give, as an MPEG video's do, is declared).
// "stamps", "guessed" or "" (the rate is as declared).
const char* RateSourceOf(const AVFormatContext* format, const AVStream* stream, double declared, double* rate) {
  const AVRational base = stream->r_frame_rate;
  if (UsableFrameRate(declared) && base.num > 0 && base.den > 0 && UsableFrameRate(av_q2d(base)) &&
      declared > 1.5 * av_q2d(base)) {
    *rate = av_q2d(base);
    return "stamps";
  }
  if ((format->iformat->flags & AVFMT_NOTIMESTAMPS) && declared == 25) return "guessed";
  return "";
}

// Turns the display matrix's rotation (counter-clockwise degrees) into the clockwise quarter
// turns that put the picture upright, as players do; 0 for none or for an angle between them,
// whose clockwise degrees go into *ignored.
int QuarterTurnsOf(const AVStream* stream, double* ignored) {
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!matrix || size < 9 * sizeof(int32_t)) return 0;
  const double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  if (!std::isfinite(degrees)) return 0;
  const double turns = degrees / 90.0;
  const long rounded = std::lround(turns);
  if (std::fabs(turns - double(rounded)) > 0.01) {
    *ignored = degrees;
    return 0;
  }
  return int(((rounded % 4) + 4) % 4);
}

// The number of frames the container declares, or works out from the duration and the rate.
int FrameCountOf(const AVStream* stream) {
  if (stream->nb_frames > 0 && stream->nb_frames < (1 << 30)) return int(stream->nb_frames);
  const AVRational rate = stream->avg_frame_rate;
  if (stream->duration > 0 && rate.num > 0 && rate.den > 0) {
    const double frames = double(stream->duration) * av_q2d(stream->time_base) * av_q2d(rate);
    if (frames > 0 && frames < double(1 << 30)) return int(frames + 0.5);
  }
  return 0;
}

// What a frame's pixels come to, for telling whether a jump landed on the same pixels.
unsigned long long Fingerprint(const AVFrame* frame);

}  // namespace

FfmpegMediaSource::FfmpegMediaSource()
    : frame_(av_frame_alloc()), next_(av_frame_alloc()), ahead_(av_frame_alloc()), aheadSpare_(av_frame_alloc()) {}

FfmpegMediaSource::~FfmpegMediaSource() {
  DropReadAhead();
  sws_freeContext(toBitmap_.context);
  sws_freeContext(toPicture_.context);
  sws_freeContext(toAhead_.context);
  av_frame_free(&frame_);
  av_frame_free(&next_);
  av_frame_free(&ahead_);
  av_frame_free(&aheadSpare_);
}

std::unique_ptr<FfmpegMediaSource> FfmpegMediaSource::Open(const std::string& path, Failure* failure,
                                                           int decoderThreads) {
  return OpenSource(path, nullptr, failure, decoderThreads);
}

std::unique_ptr<FfmpegMediaSource> FfmpegMediaSource::OpenBytes(std::vector<uint8_t> bytes, Failure* failure,
                                                                int decoderThreads) {
  return OpenSource("memory", std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), failure,
                    decoderThreads);
}

std::unique_ptr<FfmpegMediaSource> FfmpegMediaSource::OpenSource(const std::string& path,
                                                                 std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                                 Failure* failure, int decoderThreads) {
  const std::string stamp = bytes ? "" : FileStampOf(path);
  std::unique_ptr<Decoder> decoder = OpenDecoder(path, decoderThreads, failure, bytes);
  if (!decoder) return nullptr;
  std::unique_ptr<FfmpegMediaSource> source(new FfmpegMediaSource());
  if (!source->frame_ || !source->next_ || !source->ahead_ || !source->aheadSpare_) {
    failure->command = "av_frame_alloc()";
    failure->error = AVERROR(ENOMEM);
    return nullptr;
  }
  // The rewind reopens the file: by its absolute name, wherever the working directory goes.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  source->path_ = ec ? path : absolute.string();
  source->bytes_ = std::move(bytes);
  source->stamp_ = stamp;
  // What the header says is read now: later the read-ahead may be using the demuxer.
  source->threadsAsked_ = decoderThreads;
  source->decoderThreads_ = decoder->codec->thread_count;
  source->declaredWidth_ = decoder->codec->width;
  source->declaredHeight_ = decoder->codec->height;
  source->frameCountHint_ = FrameCountOf(decoder->format->streams[decoder->stream]);
  const AVStream* stream = decoder->format->streams[decoder->stream];
  source->declaredRate_ = DeclaredRateOf(stream);
  // An AVI whose headers give no rate at all gets 25 from the demuxer: that is no declaration.
  if (std::strcmp(decoder->format->iformat->name, "avi") == 0 && !source->bytes_ && AviDeclaresNoRate(path))
    source->declaredRate_ = 0;
  source->frameRate_ = UsableFrameRate(source->declaredRate_) ? source->declaredRate_ : 0;
  if (source->frameRate_ > 0) source->rateSource_ = RateSourceOf(decoder->format, stream, source->frameRate_, &source->frameRate_);
  source->timeBase_ = av_q2d(stream->time_base);
  source->quarterTurns_ = QuarterTurnsOf(stream, &source->ignoredRotation_);
  if (source->quarterTurns_ % 2) std::swap(source->declaredWidth_, source->declaredHeight_);
  source->decoder_ = std::move(decoder);
  return source;
}

bool FfmpegMediaSource::ShowFirstFrame(Failure* failure) {
  if (!DecodeNext()) {
    failure->command = "avcodec_receive_frame(pCodec, pFrame)";
    failure->error = decoderError_;
    ended_ = true;
    return false;
  }
  position_ = 1;
  // The picture as it is shown: turned upright.
  width_ = quarterTurns_ % 2 ? frame_->height : frame_->width;
  height_ = quarterTurns_ % 2 ? frame_->width : frame_->height;
  NoteFrame();
  return true;
}

void FfmpegMediaSource::Fail(int error) {
  decoderError_ = error;
  lastError_ = ErrorText(error);
}

bool FfmpegMediaSource::DecodeNext(const Passed** passed) {
  pictureReady_ = false;
  if (aheadPending_) {
    readAhead_.Wait();
    aheadPending_ = false;
    aheadTaking_ = true;
    passedTaken_ = 0;
  }
  if (aheadTaking_) {
    if (passedTaken_ < passed_.size() && passed) {
      *passed = &passed_[passedTaken_++];
      return true;
    }
    aheadTaking_ = false;
    if (!aheadDecoded_) {
      // The clip ended among the frames passed over: the last of them stays on screen, as a
      // plain decode would leave it.
      if (ahead_->data[0]) std::swap(frame_, ahead_);
      av_frame_unref(ahead_);
      Fail(aheadError_);
      return false;
    }
    std::swap(frame_, ahead_);
    av_frame_unref(ahead_);
    pictureReady_ = aheadConverted_;
    return true;
  }
  if (!decoder_) return false;
  int error = 0;
  if (!ReceivePicture(*decoder_, next_, &error)) {
    Fail(error);
    return false;
  }
  std::swap(frame_, next_);
  av_frame_unref(next_);
  return true;
}

bool FfmpegMediaSource::DecodedCleanly() const { return !damaged_ && !(decoder_ && decoder_->damaged); }

void FfmpegMediaSource::SetReadAhead(int frames) { readAheadFrames_ = std::clamp(frames, 1, 1 << 20); }

void FfmpegMediaSource::StartReadAhead() {
  // Given one core (a batch running a job on every core), the source decodes on the caller's
  // thread: a helper would only take turns with it on that core, and hand every frame over.
  if (threadsAsked_ == 1) return;
  if (aheadPending_ || aheadTaking_ || ended_ || replayFirst_ || firstPending_ || !decoder_ || width_ <= 0 ||
      height_ <= 0)
    return;
  aheadPending_ = true;
  const int count = readAheadFrames_;
  aheadStart_ = position_;
  aheadEnd_ = (long long)position_ + count;
  passed_.clear();
  // Into the buffer the capture just gave back: the most recently used one.
  picture_.resize(size_t(width_) * size_t(height_) * 3);
  readAhead_.Start([this, count] {
    aheadDecoded_ = aheadConverted_ = false;
    for (int i = 0; i < count; ++i) {
      // ahead_ keeps the last frame decoded, also when the clip ends before count.
      if (!ReceivePicture(*decoder_, aheadSpare_, &aheadError_)) return;
      std::swap(ahead_, aheadSpare_);
      av_frame_unref(aheadSpare_);
      if (i + 1 < count) passed_.push_back({ahead_->key_frame != 0, ahead_->best_effort_timestamp, Fingerprint(ahead_) | 1});
    }
    aheadDecoded_ = true;
    aheadConverted_ = ConvertToPicture(toAhead_, ahead_, picture_.data());
  });
}

void FfmpegMediaSource::DropReadAhead() {
  if (aheadPending_) readAhead_.Wait();
  aheadPending_ = aheadTaking_ = false;
  passed_.clear();
  av_frame_unref(ahead_);
}

bool FfmpegMediaSource::Step(int n) {
  const long long target = (long long)position_ + n;
  if (firstPending_) {
    // Frame 1 is there without decoding it; a long step may pass it by with a jump.
    if (target <= 1) {
      position_ = int(target);
      return true;
    }
    SkipTowards(target);
    if (!TakePendingFirst()) return false;
  }
  if (aheadPending_ && target > aheadStart_ && target < aheadEnd_)
    RestartBefore(target);  // the caller's steps got shorter than the read-ahead
  else if (n > 1 && !ended_ && !replayFirst_)
    SkipTowards(target);
  while (position_ < target) {
    if (ended_) return false;
    const Passed* passed = nullptr;
    if (replayFirst_) {
      replayFirst_ = false;
    } else if (!DecodeNext(&passed)) {
      ended_ = true;
      return false;
    }
    ++position_;
    if (!NoteFrame(passed)) {
      // The jump went wrong after all: decode plainly from the first frame instead.
      ++missedJumps_;
      if (!Reopen()) return false;
    }
  }
  return true;
}

namespace {

// A multiply-xor hash, in four independent lanes, of every 32nd row of each plane and of its
// last row, without the rows' padding. A jump that lands on other pixels spoils far more than a
// few rows (the pictures that follow are predicted from it), and the look costs a few hundredths
// of a decode.
unsigned long long HashRow(unsigned long long h, const uint8_t* row, int bytes) {
  unsigned long long lane[4] = {h, h ^ 0x9E3779B97F4A7C15ULL, h + 1, h ^ 0xC2B2AE3D27D4EB4FULL};
  int x = 0;
  for (; x + 32 <= bytes; x += 32)
    for (int i = 0; i < 4; ++i) {
      unsigned long long word;
      std::memcpy(&word, row + x + 8 * i, 8);
      lane[i] = (lane[i] ^ word) * 0x100000001B3ULL;
    }
  for (; x < bytes; ++x) lane[0] = (lane[0] ^ row[x]) * 0x100000001B3ULL;
  return ((lane[0] * 31 + lane[1]) * 31 + lane[2]) * 31 + lane[3];
}

unsigned long long Fingerprint(const AVFrame* frame) {
  unsigned long long h = 1469598103934665603ULL;
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
  int lines[4] = {};
  if (!desc || av_image_fill_linesizes(lines, AVPixelFormat(frame->format), frame->width) < 0) return 0;
  for (int p = 0; p < 4 && frame->data[p]; ++p) {
    const bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    const int rows = chroma ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
    constexpr int kStep = 32;
    auto row = [&](int y) { return frame->data[p] + ptrdiff_t(y) * frame->linesize[p]; };
    for (int y = 0; y < rows; y += kStep) h = HashRow(h, row(y), lines[p]);
    if (rows > 0 && (rows - 1) % kStep != 0) h = HashRow(h, row(rows - 1), lines[p]);
  }
  return h;
}

}  // namespace

bool FfmpegMediaSource::NoteFrame(const Passed* passed) {
  const long long pts = passed ? passed->pts : frame_->best_effort_timestamp;
  if (position_ >= 1 && pts != AV_NOPTS_VALUE) {
    if (frameTimes_.size() < size_t(position_)) frameTimes_.resize(size_t(position_), NAN);
    frameTimes_[size_t(position_) - 1] = double(pts) * timeBase_;
  }
  const bool key = (passed ? passed->key : frame_->key_frame != 0) && pts != AV_NOPTS_VALUE;
  if (key && (keyFrames_.empty() || keyFrames_.back().position < position_)) keyFrames_.push_back({position_, pts});
  // A jump lands on a key frame and decodes on from it: the key frame and the two after it are
  // what tells a jump that landed on other pixels; the other frames need no look.
  auto after = std::upper_bound(keyFrames_.begin(), keyFrames_.end(), position_,
                                [](int p, const KeyFrame& k) { return p < k.position; });
  const bool looked = after != keyFrames_.begin() && position_ - std::prev(after)->position < 3;
  const size_t index = size_t(position_ - 1);
  if (index > fingerprints_.size()) fingerprints_.resize(index, 0);
  if (!looked) {
    if (index == fingerprints_.size()) fingerprints_.push_back(0);
    return true;
  }
  const unsigned long long print = passed ? passed->print : Fingerprint(frame_) | 1;  // 0: "not looked at"
  if (index < fingerprints_.size()) {
    if (jumped_ && fingerprints_[index] != 0 && fingerprints_[index] != print) return false;
    if (fingerprints_[index] == 0) fingerprints_[index] = print;
  } else {
    fingerprints_.push_back(print);
  }
  return true;
}

bool FfmpegMediaSource::JumpTo(const KeyFrame& key) {
  firstPending_ = false;
  if (!decoder_ || missedJumps_ > 0) return false;
  DropReadAhead();
  Decoder& d = *decoder_;
  if (av_seek_frame(d.format, d.stream, key.pts, AVSEEK_FLAG_BACKWARD) >= 0) {
    avcodec_flush_buffers(d.codec);
    d.drained = false;
    ended_ = false;
    // The demuxer may land on an earlier key frame: decode on to this one.
    for (int lead = 0; lead <= key.position; ++lead) {
      if (!DecodeNext()) break;
      const long long pts = frame_->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE || pts > key.pts) break;
      if (pts < key.pts) continue;
      position_ = key.position;
      jumped_ = true;
      if (NoteFrame()) {
        ++jumps_;
        return true;
      }
      break;
    }
  }
  ++missedJumps_;
  return false;
}

void FfmpegMediaSource::SkipTowards(long long target) {
  // Decoding a few frames costs less than a jump; only a long way is worth one. The frames the
  // read-ahead is decoding are on the way already.
  constexpr int kWorthIt = 8;
  auto after = std::upper_bound(keyFrames_.begin(), keyFrames_.end(), target,
                                [](long long t, const KeyFrame& k) { return t < k.position; });
  if (after == keyFrames_.begin() || missedJumps_ > 0) return;
  const KeyFrame key = *std::prev(after);
  if (key.position <= (aheadPending_ ? aheadEnd_ : position_) + kWorthIt) return;
  // Not where it should be: from the first frame, as a rewind goes.
  if (!JumpTo(key)) Reopen();
}

void FfmpegMediaSource::RestartBefore(long long target) {
  DropReadAhead();
  auto after = std::upper_bound(keyFrames_.begin(), keyFrames_.end(), target,
                                [](long long t, const KeyFrame& k) { return t < k.position; });
  if (after != keyFrames_.begin() && JumpTo(*std::prev(after))) return;
  Reopen();
}

bool FfmpegMediaSource::Rewind() {
  if (firstPending_) {
    position_ = 0;
    return true;
  }
  // Frame 1 is still on screen (just after the open, say): showing it again is the rewind.
  if (position_ <= 1 && frame_->data[0] && (position_ == 1 || replayFirst_)) {
    replayFirst_ = true;
    position_ = 0;
    ended_ = false;
    return true;
  }
  // A file whose jumps land goes back by a jump to frame 1, which keeps the decoder and its
  // threads; the frames after it are checked as after any jump.
  // The jump waits for the first step that needs the decoder or a capture: a long step after
  // the rewind jumps straight on, the way the passes and the result picture move. A damaged
  // clip jumps at once: how the decoder hides damage after a jump may depend on what it decoded
  // before.
  const bool jumps = !keyFrames_.empty() && keyFrames_.front().position == 1 && missedJumps_ == 0 && decoder_;
  if (jumps && DecodedCleanly()) {
    DropReadAhead();
    firstPending_ = true;
    pictureReady_ = false;
    replayFirst_ = false;
    ended_ = false;
    position_ = 0;
    return true;
  }
  if (jumps && JumpTo(keyFrames_.front())) {
    replayFirst_ = true;
    position_ = 0;
    return true;
  }
  return Reopen();
}

bool FfmpegMediaSource::TakePendingFirst() {
  if (!firstPending_) return true;
  const int shown = position_;  // 0: before frame 1, which stays on screen; 1: on frame 1
  bool decoded = JumpTo(keyFrames_.front());
  if (!decoded && Reopen() && DecodeNext()) {
    position_ = 1;
    NoteFrame();
    decoded = true;
  }
  if (!decoded) {
    ended_ = true;
    return false;
  }
  replayFirst_ = shown == 0;
  position_ = shown;
  return true;
}

bool FfmpegMediaSource::Reopen() {
  // The old decoder goes first: its threads would otherwise slow the new one down. After a
  // failed reopen every step fails, so nothing needs it any more.
  DropReadAhead();
  firstPending_ = false;
  if (decoder_ && decoder_->damaged) damaged_ = true;
  decoder_.reset();
  Failure failure;
  // Only the file first opened continues the clip: one put under its name meanwhile is another
  // clip, and so is one written since. Its stamp is taken before and after the open.
  const bool same = bytes_ || FileStampOf(path_) == stamp_;
  if (same) decoder_ = OpenDecoder(path_, threadsAsked_, &failure, bytes_);
  if (decoder_ && !bytes_ && FileStampOf(path_) != stamp_) decoder_.reset();
  if (!decoder_) {
    if (!same || failure.error == 0) {  // not opened, or opened while the file changed
      replaced_ = true;
      lastError_ = path_ + " was replaced or changed since it was opened";
    } else {
      Fail(failure.error);
      lastError_ = std::string(failure.command) + ": " + lastError_;
    }
    ended_ = true;
    return false;
  }
  decoderThreads_ = decoder_->codec->thread_count;
  position_ = 0;
  ended_ = false;
  replayFirst_ = false;
  jumped_ = false;
  return true;
}

namespace {

// A converter for pictures like frame into rows of format at the first frame's size, in the
// stream's own colour matrix and range. Slice threads of its own would compete with the
// decoder's: measured, they made the whole no faster.
SwsContext* NewConverter(const AVFrame* frame, int width, int height, AVPixelFormat format) {
  SwsContext* c = sws_alloc_context();
  if (!c) return nullptr;
  av_opt_set_int(c, "srcw", frame->width, 0);
  av_opt_set_int(c, "srch", frame->height, 0);
  av_opt_set_pixel_fmt(c, "src_format", AVPixelFormat(frame->format), 0);
  av_opt_set_int(c, "dstw", width, 0);
  av_opt_set_int(c, "dsth", height, 0);
  av_opt_set_pixel_fmt(c, "dst_format", format, 0);
  av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
  if (sws_init_context(c, nullptr, nullptr) < 0) {
    sws_freeContext(c);
    return nullptr;
  }
  // RGB pictures have no matrix; sws then declines, which is right.
  sws_setColorspaceDetails(c, sws_getCoefficients(frame->colorspace), FullRange(frame) ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  return c;
}

}  // namespace

void TurnPicture(const uint8_t* stored, int width, int height, int quarterTurns, uint8_t* rows, int stride) {
  const int shownWidth = quarterTurns % 2 ? height : width, shownHeight = quarterTurns % 2 ? width : height;
  for (int y = 0; y < shownHeight; ++y) {
    uint8_t* out = rows + ptrdiff_t(y) * stride;
    for (int x = 0; x < shownWidth; ++x) {
      // The stored pixel that lands at (x, y) of the upright picture, rows counted from the top.
      int sx = x, sy = y;
      if (quarterTurns == 1) sx = y, sy = height - 1 - x;
      if (quarterTurns == 2) sx = width - 1 - x, sy = height - 1 - y;
      if (quarterTurns == 3) sx = width - 1 - y, sy = x;
      std::memcpy(out + 3 * x, stored + (size_t(sy) * size_t(width) + size_t(sx)) * 3, 3);
    }
  }
}

SwsContext* FfmpegMediaSource::ConverterTo(Converter& converter, const AVFrame* frame, int format) const {
  const int key[4] = {frame->format, frame->width, frame->height,
                      int(frame->colorspace) * 2 + (FullRange(frame) ? 1 : 0)};
  // A picture of another size than frame 1 (a stream that changes size) is scaled to it, so
  // every image of one open video has the same size.
  if (!converter.context || std::memcmp(key, converter.key, sizeof key) != 0) {
    sws_freeContext(converter.context);
    // A picture to be turned is converted at its stored size first.
    const bool across = quarterTurns_ % 2 != 0;
    converter.context = NewConverter(frame, across ? height_ : width_, across ? width_ : height_, AVPixelFormat(format));
    std::memcpy(converter.key, key, sizeof key);
  }
  return converter.context;
}

// A frame into height_ rows of width_ pixels starting at rows, stride bytes apart (negative:
// upwards in memory). Touches nothing but the converter, so the read-ahead can run it.
bool FfmpegMediaSource::ConvertFrame(Converter& converter, const AVFrame* frame, int format, uint8_t* rows,
                                     int stride) const {
  if (!frame->data[0] || width_ <= 0 || height_ <= 0) return false;
  SwsContext* context = ConverterTo(converter, frame, format);
  if (!context) return false;
  if (quarterTurns_ == 0) {
    uint8_t* planes[4] = {rows, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    return sws_scale(context, frame->data, frame->linesize, 0, frame->height, planes, strides) == height_;
  }
  // Stored on its side or upside down: converted as stored, then turned into the rows.
  const int storedWidth = quarterTurns_ % 2 ? height_ : width_, storedHeight = quarterTurns_ % 2 ? width_ : height_;
  converter.stored.resize(size_t(storedWidth) * size_t(storedHeight) * 3);
  uint8_t* planes[4] = {converter.stored.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {3 * storedWidth, 0, 0, 0};
  if (sws_scale(context, frame->data, frame->linesize, 0, frame->height, planes, strides) != storedHeight) return false;
  TurnPicture(converter.stored.data(), storedWidth, storedHeight, quarterTurns_, rows, stride);
  return true;
}

// A frame as a picture: RGB rows bottom-up (the top row of the frame is the picture's last).
bool FfmpegMediaSource::ConvertToPicture(Converter& converter, const AVFrame* frame, uint8_t* picture) const {
  const int stride = 3 * width_;
  return ConvertFrame(converter, frame, AV_PIX_FMT_RGB24, picture + ptrdiff_t(height_ - 1) * stride, -stride);
}

// The frame on screen, on the caller's thread.
bool FfmpegMediaSource::Convert(Converter& converter, int format, uint8_t* rows, int stride) {
  if (ConvertFrame(converter, frame_, format, rows, stride)) return true;
  if (frame_->data[0] && !converter.context) lastError_ = "sws_init_context: cannot convert this picture format";
  return false;
}

std::vector<uint8_t> FfmpegMediaSource::CurrentImage() {
  if (!TakePendingFirst()) return {};
  if (!frame_->data[0] || width_ <= 0 || height_ <= 0) return {};
  const size_t stride = (size_t(width_) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> dib(40 + stride * size_t(height_));
  uint8_t* header = dib.data();
  Put32(header, 40);
  Put32(header + 4, uint32_t(width_));
  Put32(header + 8, uint32_t(-height_));  // top-down
  header[12] = 1;                          // planes
  header[14] = 24;                         // bits per pixel
  Put32(header + 20, uint32_t(stride * size_t(height_)));
  if (!Convert(toBitmap_, AV_PIX_FMT_BGR24, header + 40, int(stride))) return {};
  return dib;
}

bool FfmpegMediaSource::CurrentPicture(ImageBuffer& target) {
  if (!TakePendingFirst()) return false;
  if (target.m_nWidth != width_ || target.m_nHeight != height_ || target.bytes.empty()) return false;
  bool done = false;
  if (pictureReady_ && picture_.size() == target.bytes.size()) {
    // The read-ahead converted this frame already: its picture changes places with the old one.
    std::swap(target.bytes, picture_);
    pictureReady_ = false;
    done = true;
  } else {
    pictureReady_ = false;
    const int stride = 3 * width_;
    done = Convert(toPicture_, AV_PIX_FMT_RGB24, target.Pixel(0, height_ - 1), -stride);
  }
  // A caller that captures a frame is likely to step on and capture the next one too.
  if (done) StartReadAhead();
  return done;
}

namespace {

class KeptDecodedFrame final : public KeptFrame {
 public:
  KeptDecodedFrame(FfmpegMediaSource* source, AVFrame* frame) : source_(source), frame_(frame) {}
  ~KeptDecodedFrame() override { av_frame_free(&frame_); }
  size_t Bytes() const override {
    size_t bytes = 0;
    for (const AVBufferRef* buffer : frame_->buf)
      if (buffer) bytes += buffer->size;
    return bytes;
  }
  bool ToPicture(ImageBuffer& target) override { return source_->PictureOf(frame_, target); }
  bool Detach() override;

 private:
  FfmpegMediaSource* source_;
  AVFrame* frame_;
};

void Unmap(void* bytes, uint8_t* data) { munmap(data, size_t(reinterpret_cast<uintptr_t>(bytes))); }

// Memory mapped for one buffer and unmapped when it goes, for the buffers of large frames: it is
// then back with the system at once, where the allocator would keep freed blocks of this size
// for itself (11 MB more at the end of a 1280 x 720 analysis). Small frames' buffers come from
// the allocator: mapping and unmapping thousands of them costs a batch's threads more than
// their memory.
AVBufferRef* BufferForCopy(size_t bytes, bool large) {
  if (!large) return av_buffer_alloc(bytes);
  void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return nullptr;
  AVBufferRef* buffer = av_buffer_create(static_cast<uint8_t*>(data), bytes, Unmap,
                                         reinterpret_cast<void*>(uintptr_t(bytes)), 0);
  if (!buffer) munmap(data, bytes);
  return buffer;
}

// A copy of a decoded frame in buffers of its own, laid out as the decoder's are (the same
// offsets and strides, at starts aligned at least as the decoder's), so that its conversion
// runs exactly as on the decoder's own. Null when the frame's planes do not lie in its buffers.
AVFrame* CopyOfDecoded(const AVFrame* from) {
  AVFrame* to = av_frame_alloc();
  if (!to) return nullptr;
  to->format = from->format;
  to->width = from->width;
  to->height = from->height;
  bool copied = av_frame_copy_props(to, from) >= 0;
  size_t bytes = 0;
  for (int b = 0; b < AV_NUM_DATA_POINTERS && from->buf[b]; ++b) bytes += from->buf[b]->size;
  for (int b = 0; copied && b < AV_NUM_DATA_POINTERS && from->buf[b]; ++b) {
    to->buf[b] = BufferForCopy(from->buf[b]->size, bytes >= (size_t(1) << 20));
    copied = to->buf[b] != nullptr;
    if (copied) std::memcpy(to->buf[b]->data, from->buf[b]->data, from->buf[b]->size);
  }
  for (int p = 0; copied && p < AV_NUM_DATA_POINTERS && from->data[p]; ++p) {
    copied = false;
    for (int b = 0; b < AV_NUM_DATA_POINTERS && from->buf[b]; ++b) {
      const uint8_t* start = from->buf[b]->data;
      if (from->data[p] < start || from->data[p] >= start + from->buf[b]->size) continue;
      to->data[p] = to->buf[b]->data + (from->data[p] - start);
      to->linesize[p] = from->linesize[p];
      copied = true;
      break;
    }
  }
  to->extended_data = to->data;
  if (!copied) av_frame_free(&to);
  return to;
}

}  // namespace

bool KeptDecodedFrame::Detach() {
  // A reference would keep the decoder's pool from reusing the buffer, and the pool keeps
  // what it has until the decoder closes: a frame held for long is copied.
  AVFrame* copy = CopyOfDecoded(frame_);
  if (!copy) return false;
  av_frame_free(&frame_);
  frame_ = copy;
  return true;
}

std::unique_ptr<KeptFrame> FfmpegMediaSource::KeepFrame(const ImageBuffer& captured) {
  if (firstPending_ || !frame_->data[0] || !frame_->buf[0]) return MediaSource::KeepFrame(captured);
  AVFrame* kept = av_frame_clone(frame_);
  if (!kept) return MediaSource::KeepFrame(captured);
  return std::make_unique<KeptDecodedFrame>(this, kept);
}

bool FfmpegMediaSource::PictureOf(const AVFrame* frame, ImageBuffer& target) {
  if (target.m_nWidth != width_ || target.m_nHeight != height_ || target.bytes.empty()) return false;
  // The converter of the caller's captures: the read-ahead may be using its own meanwhile.
  return ConvertToPicture(toPicture_, frame, target.bytes.data());
}
