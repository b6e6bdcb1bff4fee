/*
 * Feeds a workspace from frames held in memory, so tests need no video file. OpenMemoryVideo
 * clears the previous clip and hands the frames to a MemoryMediaSource, which steps through them
 * and encodes the current one as a bitmap on request. The two generators supply frames whose
 * content is known exactly.
 */
#include "support/memory_media.h"

#include "video/video.h"
#include "workspace/workspace.h"

// A step past the end stays on the last frame and returns false; it still counts in steps.
bool MemoryMediaSource::Step(int n) {
  ++steps;
  if (position_ + n >= int(frames_.size())) {
    position_ = int(frames_.size()) - 1;
    return false;
  }
  position_ += n;
  return true;
}

std::vector<uint8_t> MemoryMediaSource::CurrentImage() {
  // Stepping an empty clip leaves position_ at -1, which yields no image.
  if (position_ < 0 || position_ >= int(frames_.size())) return {};
  return MakeDib24(frames_[size_t(position_)]);
}

std::vector<uint8_t> MakeDib24(const ImageBuffer& image) {
  const size_t w = size_t(image.m_nWidth), h = size_t(image.m_nHeight);
  // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
  const size_t stride = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> dib(40 + stride * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, uint32_t(w));
  // A positive height means bottom-up rows, so row 0 is the bottom one.
  put32(8, uint32_t(h));
  dib[12] = 1;
  dib[14] = 24;
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      const uint8_t* in = image.Pixel(int(x), int(y));
      uint8_t* out = dib.data() + 40 + y * stride + 3 * x;
      // Bitmaps store blue first, hence the swap.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  return dib;
}

void OpenMemoryVideo(Workspace& ws, std::vector<ImageBuffer> frames) {
  TeardownGraph(ws);
  // Results from an earlier clip must not carry over into the new one.
  EmptyTables(ws.tables);
  ws.m_bVideoOpen = false;
  AttachVideo(ws, std::make_unique<MemoryMediaSource>(std::move(frames)));
}

std::vector<ImageBuffer> NumberedFrames(int count, int width, int height) {
  std::vector<ImageBuffer> frames;
  for (int i = 1; i <= count; ++i) {
    ImageBuffer frame(width, height);
    // Red carries the frame number, which tells frames apart up to 255.
    for (size_t b = 0; b < frame.bytes.size(); b += 3) frame.bytes[b] = uint8_t(i);
    frames.push_back(std::move(frame));
  }
  return frames;
}

std::vector<ImageBuffer> FlightFrames(int count, const Flight& flight) {
  std::vector<ImageBuffer> clip;
  for (int f = 1; f <= count; ++f) {
    ImageBuffer image(320, 240);
    for (size_t i = 0; i < image.bytes.size(); i += 3) {
      image.bytes[i] = 30, image.bytes[i + 1] = 90, image.bytes[i + 2] = 40;
    }
    if (f >= flight.first && f <= flight.last) {
      // The centre is worked out from the first flight frame, so rounding errors do not build up.
      const double cx = flight.x + flight.dx * (f - flight.first), cy = flight.y + flight.dy * (f - flight.first);
      for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 5.5 * 5.5) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = p[1] = p[2] = 250;
          }
    }
    clip.push_back(std::move(image));
  }
  return clip;
}
