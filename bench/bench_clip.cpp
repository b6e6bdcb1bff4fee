// The clip and the yardstick of scripts/bench_analyze.sh:
//   bench_clip make OUT.mp4|.avi WIDTH HEIGHT FRAMES   a pitch clip the analysis can follow at that size
//   bench_clip decode CLIP [TIMES [THREADS]]            FFmpeg alone: decode every frame to packed RGB24
//                                                       (THREADS decoder threads; 0, the default: FFmpeg's choice)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "video/clip_writer.h"
#include "video/sample.h"

namespace {

// The sample's scene with a camera's noise in every frame (so that every frame costs the decoder
// what a filmed one does), and a ball of radius r crossing the search region at a speed the
// default relation accepts (at most 30 pixels per frame, more than its own diameter).
int Make(const std::string& path, int width, int height, int frames) {
  SampleOptions scene;
  scene.width = width;
  scene.height = height;
  scene.noise = true;
  const double radius = 9, start = frames / 3.0;
  ClipFormat format;
  if (HasEncoder("libx264")) {
    format.codec = "libx264";
    format.pixelFormat = "yuv420p";
    format.options = {{"crf", "18"}, {"preset", "veryfast"}};
  }
  std::string error;
  const bool ok = WriteClip(path, format, width, height, frames,
                            [&](int index, ImageBuffer& picture) {
                              RenderSampleFrame(scene, 1 + index % 19, picture);  // before the sample's own pitch
                              const double t = index - start;
                              if (t < 0 || t > 22) return;
                              const double cx = width * 0.32 + 22 * t, cy = height * 0.72 - 9 * t;
                              for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
                                for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x)
                                  if (picture.Contains(x, y) && std::hypot(x - cx, y - cy) <= radius) {
                                    uint8_t* p = picture.Pixel(x, y);
                                    p[0] = p[1] = p[2] = 250;
                                  }
                            },
                            &error);
  if (!ok) std::fprintf(stderr, "bench_clip: %s\n", error.c_str());
  return ok ? 0 : 1;
}

// One plain decode of the whole clip, every frame converted to packed RGB24.
bool DecodeOnce(const char* path, int threads, int* frames) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path, nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(format, nullptr);
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return false;
  const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
  context->thread_count = threads;  // 0: automatic threads, as the media layer decodes
  if (avcodec_open2(context, codec, nullptr) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scale = nullptr;
  std::vector<uint8_t> rgb;
  auto drain = [&] {
    while (avcodec_receive_frame(context, frame) == 0) {
      scale = sws_getCachedContext(scale, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                   frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      const int stride = (frame->width * 3 + 3) / 4 * 4;
      rgb.resize(size_t(stride) * size_t(frame->height));
      uint8_t* planes[1] = {rgb.data()};
      int strides[1] = {stride};
      sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
      ++*frames;
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(context, packet) == 0) drain();
    av_packet_unref(packet);
  }
  avcodec_send_packet(context, nullptr);
  drain();
  sws_freeContext(scale);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 6) return Make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (mode == "decode" && argc >= 3 && argc <= 5) {
    const int times = argc >= 4 ? std::atoi(argv[3]) : 1;
    const int threads = argc == 5 ? std::atoi(argv[4]) : 0;
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    for (int i = 0; i < times; ++i)
      if (!DecodeOnce(argv[2], threads, &frames)) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d frames decoded in %.3f s\n", frames, seconds);
    return 0;
  }
  std::fprintf(stderr, "usage: bench_clip make OUT WIDTH HEIGHT FRAMES | bench_clip decode CLIP [TIMES [THREADS]]\n");
  return 2;
}
