/*
 * Encodes rendered frames, with an optional silent mono track, into a container file through
 * FFmpeg. WriteClip checks the request, picks the muxer, then drives one Writer: open the encoders
 * and the output, write the header, encode picture and silence frame by frame, flush the encoders,
 * write the trailer. The Writer owns the FFmpeg objects that these steps share and keeps the text
 * of the last failure. Output goes to a temporary name that is renamed only after everything
 * succeeded, so a failed run does not replace an earlier clip at the path.
 */
#include "video/clip_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "video/ffmpeg_media.h"

namespace {

// Also the denominator of the audio time base, so audio timestamps are plain sample counts.
constexpr int kAudioRate = 8000;

std::string ErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// One clip being written; everything it holds is released when it goes.
struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* samples = nullptr;
  // Shared by both encoders: av_interleaved_write_frame takes over its contents and leaves it
  // blank for the next receive.
  AVPacket* packet = nullptr;
  SwsContext* converter = nullptr;
  // Samples sent so far, which is also the timestamp of the next block of silence.
  int64_t audioSamples = 0;
  std::string error;

  // Runs after a failure at any stage, so members may still be null; the FFmpeg free calls used
  // here accept that. The I/O context is closed first because avformat_free_context does not close
  // it, while the streams are freed along with the format.
  ~Writer() {
    sws_freeContext(converter);
    av_packet_free(&packet);
    av_frame_free(&samples);
    av_frame_free(&picture);
    avcodec_free_context(&audio);
    avcodec_free_context(&video);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Returns false so that a caller can record the failure and leave in one statement.
  bool Fail(const char* call, int code) {
    error = std::string(call) + ": " + ErrorText(code);
    return false;
  }

  // Hands every packet the encoder has ready to the muxer.
  bool Drain(AVCodecContext* codec, AVStream* stream) {
    // EAGAIN means the encoder wants another frame first, EOF that a flush has finished; both are
    // normal ends of the loop.
    for (;;) {
      int r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Fail("avcodec_receive_packet", r);
      // The muxer may replace the stream's time base when the header is written, so timestamps are
      // converted from the codec's units to the stream's current ones for each packet.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(format, packet);
      if (r < 0) return Fail("av_interleaved_write_frame", r);
    }
  }

  // A null frame starts the flush: the encoder then gives out the packets it held back, and
  // accepts no more frames.
  bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    int r = avcodec_send_frame(codec, frame);
    if (r < 0) return Fail("avcodec_send_frame", r);
    return Drain(codec, stream);
  }

  bool OpenVideo(const ClipFormat& f, int width, int height) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(f.codec.c_str());
    if (!encoder) return Fail(("avcodec_find_encoder_by_name(" + f.codec + ")").c_str(), AVERROR_ENCODER_NOT_FOUND);
    const AVPixelFormat pixels = av_get_pix_fmt(f.pixelFormat.c_str());
    if (pixels == AV_PIX_FMT_NONE) return Fail(("av_get_pix_fmt(" + f.pixelFormat + ")").c_str(), AVERROR(EINVAL));
    videoStream = avformat_new_stream(format, nullptr);
    video = avcodec_alloc_context3(encoder);
    if (!videoStream || !video) return Fail("avcodec_alloc_context3", AVERROR(ENOMEM));
    video->width = width;
    video->height = height;
    video->pix_fmt = pixels;
    // With a constant rate one tick is one frame: 30000/1001 gives ticks of 1001/30000 s and
    // timestamps 0, 1, 2. With explicit frame times a tick is 1/clockRate s, matching the
    // timestamps WritePicture computes.
    video->time_base = f.frameSeconds.empty() ? AVRational{f.fpsDenominator, f.fpsNumerator} : AVRational{1, f.clockRate};
    video->framerate = AVRational{f.fpsNumerator, f.fpsDenominator};
    video->gop_size = f.gop;
    video->max_b_frames = f.bFrames;
    // A quantizer of zero or less leaves the encoder's own rate control in place.
    if (f.quantizer > 0) {
      video->flags |= AV_CODEC_FLAG_QSCALE;
      video->global_quality = FF_QP2LAMBDA * f.quantizer;
    }
    // Must be set before avcodec_open2, since the encoder builds its global headers there;
    // avcodec_parameters_from_context then copies them to the stream.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : f.options) av_dict_set(&options, name.c_str(), value.c_str(), 0);
    int r = avcodec_open2(video, encoder, &options);
    // avcodec_open2 leaves the entries it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (r < 0) return Fail(("avcodec_open2(" + f.codec + ")").c_str(), r);
    r = avcodec_parameters_from_context(videoStream->codecpar, video);
    if (r < 0) return Fail("avcodec_parameters_from_context", r);
    videoStream->time_base = video->time_base;
    videoStream->avg_frame_rate = video->framerate;
    if (f.displayRotation != 0) {
      uint8_t* matrix = av_stream_new_side_data(videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
      if (!matrix) return Fail("av_stream_new_side_data", AVERROR(ENOMEM));
      // A matrix set to turn clockwise by the angle, which players undo-turn the other way
      // round: av_display_rotation_get gives its negative.
      av_display_rotation_set(reinterpret_cast<int32_t*>(matrix), double(f.displayRotation));
    }
    picture = av_frame_alloc();
    if (!picture) return Fail("av_frame_alloc", AVERROR(ENOMEM));
    picture->format = pixels;
    picture->width = width;
    picture->height = height;
    r = av_frame_get_buffer(picture, 0);
    if (r < 0) return Fail("av_frame_get_buffer", r);
    converter = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, pixels, SWS_BICUBIC, nullptr,
                               nullptr, nullptr);
    if (!converter) return Fail("sws_getContext", AVERROR(EINVAL));
    return true;
  }

  bool OpenAudio() {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!encoder) return Fail("avcodec_find_encoder(pcm_s16le)", AVERROR_ENCODER_NOT_FOUND);
    audioStream = avformat_new_stream(format, nullptr);
    audio = avcodec_alloc_context3(encoder);
    if (!audioStream || !audio) return Fail("avcodec_alloc_context3", AVERROR(ENOMEM));
    audio->sample_fmt = AV_SAMPLE_FMT_S16;
    audio->sample_rate = kAudioRate;
    av_channel_layout_default(&audio->ch_layout, 1);
    audio->time_base = AVRational{1, kAudioRate};
    int r = avcodec_open2(audio, encoder, nullptr);
    if (r < 0) return Fail("avcodec_open2(pcm_s16le)", r);
    r = avcodec_parameters_from_context(audioStream->codecpar, audio);
    if (r < 0) return Fail("avcodec_parameters_from_context", r);
    audioStream->time_base = audio->time_base;
    samples = av_frame_alloc();
    if (!samples) return Fail("av_frame_alloc", AVERROR(ENOMEM));
    return true;
  }

  // The silence that lasts until the end of video frame `index`.
  bool WriteSilence(const ClipFormat& f, int index) {
    // Computed from the start of the clip rather than added up per frame, so rounding never
    // accumulates. At 30000/1001 frames per second, frame 0 ends at sample 266 and frame 1 at 533,
    // giving blocks of 266 and 267 samples.
    const int64_t until = int64_t(index + 1) * kAudioRate * f.fpsDenominator / f.fpsNumerator;
    const int count = int(until - audioSamples);
    if (count <= 0) return true;
    // Block lengths vary and the encoder may still hold the last buffer, so each block gets a new
    // one.
    av_frame_unref(samples);
    samples->format = AV_SAMPLE_FMT_S16;
    samples->sample_rate = kAudioRate;
    samples->nb_samples = count;
    int r = av_channel_layout_copy(&samples->ch_layout, &audio->ch_layout);
    if (r >= 0) r = av_frame_get_buffer(samples, 0);
    if (r < 0) return Fail("av_frame_get_buffer", r);
    // Two bytes for each 16-bit mono sample.
    std::fill_n(samples->data[0], size_t(count) * 2, uint8_t(0));
    samples->pts = audioSamples;
    audioSamples = until;
    return Encode(audio, audioStream, samples);
  }

  bool WritePicture(const ImageBuffer& image, int index, const std::vector<double>& seconds, int clockRate) {
    // The encoder may still refer to the previous picture's buffer, for instance while reordering
    // B-frames; this copies it if so, instead of letting the new picture overwrite it.
    int r = av_frame_make_writable(picture);
    if (r < 0) return Fail("av_frame_make_writable", r);
    // The picture's rows are bottom-up: start at its top row and walk backwards.
    const int stride = 3 * image.m_nWidth;
    // For a 4 by 3 image the stride is 12, so reading starts at byte 24 and goes on to 12 and 0.
    const uint8_t* top = image.bytes.data() + size_t(stride) * size_t(image.m_nHeight - 1);
    const uint8_t* source[4] = {top, nullptr, nullptr, nullptr};
    const int strides[4] = {-stride, 0, 0, 0};
    sws_scale(converter, source, strides, 0, image.m_nHeight, picture->data, picture->linesize);
    // A time of 0.5 s with a clock rate of 90000 becomes timestamp 45000.
    picture->pts = seconds.empty() ? index : std::llround(seconds[size_t(index)] * clockRate);
    return Encode(video, videoStream, picture);
  }
};

}  // namespace

bool HasEncoder(const std::string& name) { return avcodec_find_encoder_by_name(name.c_str()) != nullptr; }

bool WriteClip(const std::string& path, const ClipFormat& f, int width, int height, int count,
               const FrameRenderer& render, std::string* error) {
  QuietFfmpegLog();
  if (width <= 0 || height <= 0 || count < 0 || f.fpsNumerator <= 0 || f.fpsDenominator <= 0) {
    *error = "a clip needs a positive size and frame rate";
    return false;
  }
  // Times beyond count are ignored; an empty list means a constant rate.
  if (!f.frameSeconds.empty() && f.frameSeconds.size() < size_t(count)) {
    *error = "a clip of varying rate needs a time for every frame";
    return false;
  }
  // The muxer is chosen from the real name; the frames go to a file beside it first.
  const AVOutputFormat* muxer =
      f.container.empty() ? av_guess_format(nullptr, path.c_str(), nullptr) : av_guess_format(f.container.c_str(), nullptr, nullptr);
  if (!muxer) {
    *error = "no container format for " + path;
    return false;
  }
  const std::string partial = path + ".part";
  bool ok;
  {
    // The inner scope destroys the Writer, and so closes the file, before the rename or removal
    // below.
    Writer w;
    auto done = [&](bool result) {
      if (!result) *error = "cannot write " + path + ": " + w.error;
      return result;
    };
    int r = avformat_alloc_output_context2(&w.format, muxer, nullptr, partial.c_str());
    if (r < 0 || !w.format) return done(w.Fail("avformat_alloc_output_context2", r < 0 ? r : AVERROR(ENOMEM)));
    ok = w.OpenVideo(f, width, height) && (!f.audio || w.OpenAudio());
    w.packet = av_packet_alloc();
    if (ok && !w.packet) ok = w.Fail("av_packet_alloc", AVERROR(ENOMEM));
    if (ok && !(muxer->flags & AVFMT_NOFILE)) {
      // The "file:" prefix keeps FFmpeg from taking a colon in the path for a protocol name.
      r = avio_open(&w.format->pb, ("file:" + partial).c_str(), AVIO_FLAG_WRITE);
      if (r < 0) ok = w.Fail("avio_open", r);
    }
    if (ok) {
      r = avformat_write_header(w.format, nullptr);
      if (r < 0) ok = w.Fail("avformat_write_header", r);
    }
    ImageBuffer image(width, height);
    for (int i = 0; ok && i < count; ++i) {
      render(i, image);
      ok = w.WritePicture(image, i, f.frameSeconds, f.clockRate) && (!f.audio || w.WriteSilence(f, i));
    }
    // Flushing has to come before the trailer, or the frames still delayed in the encoders would
    // be lost.
    if (ok) ok = w.Encode(w.video, w.videoStream, nullptr) && (!f.audio || w.Encode(w.audio, w.audioStream, nullptr));
    if (ok) {
      r = av_write_trailer(w.format);
      if (r < 0) ok = w.Fail("av_write_trailer", r);
    }
    if (ok && w.format->pb) {
      // Closed here rather than left to the destructor because buffered data is written now and
      // can still fail. The call also nulls the pointer, so the destructor does not close it
      // again.
      r = avio_closep(&w.format->pb);
      if (r < 0) ok = w.Fail("avio_close", r);
    }
    done(ok);
  }
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(partial, path, ec);
    if (ec) {
      *error = "cannot write " + path + ": " + ec.message();
      ok = false;
    }
  }
  // The result of the removal is not reported, so *error keeps the reason for the failure.
  if (!ok) std::filesystem::remove(partial, ec);
  return ok;
}
