// The video source against FFmpeg on its own, on a 1280 x 720 clip (H.264 when this FFmpeg has
// libx264, MPEG-4 otherwise) of the sample scene with noise, so that it codes like a camera's.
//
//   BM_FfmpegDecodeToRgb  open, decode every frame and convert it to packed RGB24: what any
//                         program that looks at the frames must do at least
//   BM_StepAndCapture     open video at frame 1: Stop, then Step and capture every frame into
//                         "Current Frame" as the analysis does
//   BM_FfmpegDecodeOnly   open and decode every frame, no conversion
//   BM_StepFramesAtOnce   Stop, then StepFrames(n) to the last frame in one call
//   BM_StrideWithWork/k   with a stride of k: Stop, then step and capture every k-th frame, and
//                         spend 2 ms on each (about what detection takes at this size)
//   BM_FfmpegStrideWithWork/k  FFmpeg decoding every frame, converting every k-th and spending
//                         the same 2 ms on it, one after the other
//
// Both sides decode with the same decoder settings (FFmpeg's automatic thread count).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "app/headless.h"
#include "video/clip_writer.h"
#include "video/sample.h"
#include "video/video.h"
#include "workspace/commands.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 120;

// The clip, written once per run into the temporary folder.
const std::string& Clip() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "zelvaro-bench-720p.mov").string();
    SampleOptions scene;
    scene.width = kWidth;
    scene.height = kHeight;
    scene.frames = kFrames;
    scene.noise = true;
    ClipFormat format;
    format.container = "mov";
    if (HasEncoder("libx264")) {
      format.codec = "libx264";
      format.pixelFormat = "yuv420p";
      format.quantizer = 0;
      format.bFrames = 3;
      format.gop = 60;
      format.options = {{"preset", "veryfast"}, {"crf", "20"}};
    } else {
      format.codec = "mpeg4";
      format.pixelFormat = "yuv420p";
      format.quantizer = 3;
    }
    std::string error;
    if (!WriteClip(file, format, kWidth, kHeight, kFrames,
                   [&](int index, ImageBuffer& picture) { RenderSampleFrame(scene, index + 1, picture); }, &error)) {
      fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    return file;
  }();
  return path;
}

// What the caller does with a frame before it steps on: spinning, as detection would compute.
void Work(double milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

constexpr double kWorkMs = 2.0;

// FFmpeg's own decode loop: every frame, optionally every stride-th converted to RGB24 in one
// reused buffer and worked on for workMs.
int DecodeAll(const std::string& path, bool convert, int stride = 1, double workMs = 0) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) std::abort();
  avformat_find_stream_info(format, nullptr);
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
  codec->thread_count = 0;
  avcodec_open2(codec, decoder, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* sws = nullptr;
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  int frames = 0;
  auto receive = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      ++frames;
      if (!convert || (frames - 1) % stride != 0) continue;
      sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), kWidth, kHeight,
                                 AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      uint8_t* rows[4] = {rgb.data()};
      const int strides[4] = {kWidth * 3};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, rows, strides);
      benchmark::DoNotOptimize(rgb.data());
      if (workMs > 0) Work(workMs);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    receive();
  }
  avcodec_send_packet(codec, nullptr);
  receive();
  sws_freeContext(sws);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return frames;
}

struct OpenClip {
  SilentFrontend ui;
  Workspace ws;
  OpenClip() {
    ws.ui = &ui;
    InitializeWorkspace(ws);
    ws.m_szVideoFile = Clip();
    ws.m_bFileDropped = true;
    Browse(ws);
    if (!ws.m_bVideoOpen) std::abort();
  }
};

void BM_FfmpegDecodeToRgb(benchmark::State& state) {
  Clip();
  for (auto _ : state)
    if (DecodeAll(Clip(), true) != kFrames) state.SkipWithError("frames missing");
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_StepAndCapture(benchmark::State& state) {
  OpenClip clip;
  Workspace& ws = clip.ws;
  for (auto _ : state) {
    Stop(ws);
    int frames = 1;
    CaptureFrame(ws, *ws.m_pCurrentFrame);
    for (;;) {
      StepFrames(ws, 1, 20);
      if (ws.m_bStepFailed) break;
      CaptureFrame(ws, *ws.m_pCurrentFrame);
      ++frames;
    }
    if (frames != kFrames) state.SkipWithError("frames missing");
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_FfmpegDecodeOnly(benchmark::State& state) {
  Clip();
  for (auto _ : state)
    if (DecodeAll(Clip(), false) != kFrames) state.SkipWithError("frames missing");
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_StepFramesAtOnce(benchmark::State& state) {
  OpenClip clip;
  Workspace& ws = clip.ws;
  for (auto _ : state) {
    Stop(ws);
    StepFrames(ws, kFrames - 1, 500);
    if (ws.m_bStepFailed || ws.m_nFrameNumber != kFrames) state.SkipWithError("did not reach the last frame");
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_StrideWithWork(benchmark::State& state) {
  OpenClip clip;
  Workspace& ws = clip.ws;
  ws.m_nFrameStride = int(state.range(0));
  const int presented = (kFrames - 1) / ws.m_nFrameStride + 1;
  for (auto _ : state) {
    Stop(ws);
    int frames = 0;
    for (;;) {
      CaptureFrame(ws, *ws.m_pCurrentFrame);
      Work(kWorkMs);
      ++frames;
      StepFrames(ws, 1, 20);
      if (ws.m_bStepFailed) break;
    }
    if (frames != presented) state.SkipWithError("frames missing");
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_FfmpegStrideWithWork(benchmark::State& state) {
  Clip();
  for (auto _ : state)
    if (DecodeAll(Clip(), true, int(state.range(0)), kWorkMs) != kFrames) state.SkipWithError("frames missing");
  state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

BENCHMARK(BM_StrideWithWork)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_FfmpegStrideWithWork)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_FfmpegDecodeToRgb)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_StepAndCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_FfmpegDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_StepFramesAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

BENCHMARK_MAIN();
