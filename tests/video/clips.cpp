/*
 * Draws, writes and reads back numbered test clips. MakeClip passes CodedFrame to the clip writer
 * as the source of its pictures, and ReadFrameCode recovers the index from a decoded picture.
 * Drawing and reading share kCodeBits and BlockSize, so a change to the layout has to reach both.
 * ContainerCases builds its formats through Encoding and leaves the H.264 cases out when the
 * encoder is absent.
 */
#include "clips.h"

#include <gtest/gtest.h>

namespace {
// Seven bits tell indices 0 to 127 apart; frame 128 would read back as 0.
constexpr int kCodeBits = 7;

// Dividing by eight for seven blocks leaves some ramp to their right: 64 x 48 gives min(8, 16) =
// 8, so the code covers x 0 to 55.
int BlockSize(int width, int height) { return std::max(2, std::min(width / (kCodeBits + 1), height / 3)); }
}  // namespace

ImageBuffer CodedFrame(int width, int height, int index) {
  ImageBuffer picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.Pixel(x, y);
      // The ramp stays between 40 and 199, so the blocks' 20 and 235 lie outside it.
      p[0] = uint8_t(40 + x * 160 / width);
      p[1] = uint8_t(40 + y * 160 / height);
      p[2] = uint8_t(90 + (x + y) % 7);
    }
  const int b = BlockSize(width, height), y0 = height / 2 - b / 2;
  // The lowest bit is leftmost: index 5 at 64 x 48 turns x 0 to 7 and 16 to 23 white.
  for (int bit = 0; bit < kCodeBits; ++bit) {
    const uint8_t value = (index >> bit) & 1 ? 235 : 20;
    for (int y = y0; y < y0 + b; ++y)
      for (int x = bit * b; x < (bit + 1) * b; ++x) {
        if (!picture.Contains(x, y)) continue;  // a picture too small for the code
        uint8_t* p = picture.Pixel(x, y);
        p[0] = p[1] = p[2] = value;
      }
  }
  return picture;
}

int ReadFrameCode(const ImageBuffer& picture) {
  // Samples the middle of each block, farthest from edges that compression smears; 128 lies about
  // halfway between 20 and 235. A block outside the picture reads as 0.
  const int b = BlockSize(picture.m_nWidth, picture.m_nHeight), y = picture.m_nHeight / 2 - b / 2 + b / 2;
  int index = 0;
  for (int bit = 0; bit < kCodeBits; ++bit)
    if (picture.Contains(bit * b + b / 2, y) && picture.Pixel(bit * b + b / 2, y)[1] > 128) index |= 1 << bit;
  return index;
}

std::string MakeClip(const TempDir& dir, const ClipCase& clip) {
  const std::string path = dir.File(clip.file);
  std::string error;
  const int w = clip.width, h = clip.height;
  const bool ok = WriteClip(path, clip.format, w, h, clip.frames,
                            [&](int index, ImageBuffer& picture) { picture = CodedFrame(w, h, index); }, &error);
  // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT; the caller
  // gets the path even after a failure.
  EXPECT_TRUE(ok) << error;
  return path;
}

ClipFormat Encoding(const std::string& codec, const std::string& pixels, const std::string& container, int bFrames) {
  ClipFormat f;
  f.codec = codec;
  f.pixelFormat = pixels;
  f.container = container;
  f.bFrames = bFrames;
  if (codec == "ffv1" || codec == "rawvideo" || codec == "libx264") f.quantizer = 0;
  // A crf of 16 is still lossy, so the H.264 cases below leave lossless unset.
  if (codec == "libx264") f.options = {{"preset", "veryfast"}, {"crf", "16"}};
  return f;
}

std::vector<ClipCase> ContainerCases() {
  // File names repeat between cases, so clips written into one directory would overwrite each
  // other.
  std::vector<ClipCase> cases = {
      {"AviMjpeg", "clip.avi", Encoding("mjpeg", "yuvj420p")},
      {"AviFfv1", "clip.avi", Encoding("ffv1", "bgr0"), 64, 48, 24, true},
      {"AviRawBgr24", "clip.avi", Encoding("rawvideo", "bgr24"), 64, 48, 24, true},
      // MPEG at a real size: in a small program stream even a seek lands on frame 1, in a
      // larger one it lands on a later group of pictures.
      {"MpgMpeg1WithBFrames", "clip.mpg", Encoding("mpeg1video", "yuv420p", "", 2), 320, 240, 40},
      {"MpegExtension", "clip.mpeg", Encoding("mpeg1video", "yuv420p", "mpeg", 2), 320, 240, 40},
      {"M1vElementaryStream", "clip.m1v", Encoding("mpeg1video", "yuv420p", "", 2), 320, 240, 40},
      {"MovMpeg4WithBFrames", "clip.mov", Encoding("mpeg4", "yuv420p", "", 2)},
      {"QtExtension", "clip.qt", Encoding("mpeg4", "yuv420p", "mov")},
      {"MkvFfv1", "clip.mkv", Encoding("ffv1", "bgr0"), 64, 48, 24, true},
      {"OddSizeMjpeg", "odd.avi", Encoding("mjpeg", "yuvj420p"), 321, 241, 12},
      {"OddSizeFfv1", "odd.avi", Encoding("ffv1", "bgr0"), 321, 241, 12, true},
      {"OddSizeRawvideo", "odd.avi", Encoding("rawvideo", "bgr24"), 321, 241, 12, true},
      {"OddSizeMpeg4", "odd.mov", Encoding("mpeg4", "yuv420p"), 321, 241, 12},
  };
  ClipCase withAudio{"AviMjpegWithAudio", "sound.avi", Encoding("mjpeg", "yuvj420p")};
  withAudio.format.audio = true;
  cases.push_back(withAudio);
  ClipCase movAudio{"MovMpeg4WithAudio", "sound.mov", Encoding("mpeg4", "yuv420p", "", 2)};
  movAudio.format.audio = true;
  cases.push_back(movAudio);
  if (HasEncoder("libx264")) {
    cases.push_back({"MovH264WithBFrames", "clip.mov", Encoding("libx264", "yuv420p", "", 3)});
    cases.push_back({"Mp4H264", "clip.mp4", Encoding("libx264", "yuv420p", "", 3), 64, 48, 30});
  }
  return cases;
}
