// What an AVI file's own headers say of its rate, where the demuxer puts a guess in its place.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "video/ffmpeg_media.h"

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The offset of the first chunk id at or after from, or npos.
size_t Find(const std::vector<uint8_t>& bytes, const char* id, size_t from = 0) {
  for (size_t i = from; i + 4 <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, id, 4) == 0) return i;
  return std::string::npos;
}

}  // namespace

bool AviDeclaresNoRate(const std::string& path) {
  // The headers lie at the start, before the frames.
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes(64 * 1024);
  file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(size_t(file.gcount()));
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return false;
  // avih: its chunk data starts with the frame period in microseconds.
  const size_t avih = Find(bytes, "avih");
  if (avih == std::string::npos || avih + 12 > bytes.size()) return false;
  const uint32_t period = Le32(bytes.data() + avih + 8);
  // The first video stream header: type, handler, flags, priority and language, initial
  // frames, then the scale and the rate.
  for (size_t at = Find(bytes, "strh"); at != std::string::npos; at = Find(bytes, "strh", at + 4)) {
    const uint8_t* data = bytes.data() + at + 8;
    if (at + 8 + 28 > bytes.size()) return false;
    if (std::memcmp(data, "vids", 4) != 0) continue;
    const uint32_t scale = Le32(data + 20), rate = Le32(data + 24);
    return (scale == 0 || rate == 0) && period == 0;
  }
  return false;
}
