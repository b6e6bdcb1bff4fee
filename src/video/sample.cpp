#include "video/sample.h"

#include <charconv>

#include "workspace/files.h"

namespace {

// Numbers in the truth file never pass through the C locale.
std::string Number(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3).ptr;
  return std::string(text, end);
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (uint8_t(c) < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[uint8_t(c) >> 4];
      out += hex[uint8_t(c) & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Sighting(const BallSighting& b, bool withFrame) {
  std::string s = "{";
  if (withFrame) s += "\"frame\": " + std::to_string(b.frame) + ", ";
  return s + "\"x\": " + Number(b.x) + ", \"y\": " + Number(b.y) + ", \"radius\": " + Number(b.radius) + "}";
}

}  // namespace

std::string SampleTruthJson(const SampleOptions& options, const std::string& video) {
  std::string json = "{\n";
  json += "  \"video\": " + Quoted(video) + ",\n";
  json += "  \"width\": " + std::to_string(options.width) + ",\n";
  json += "  \"height\": " + std::to_string(options.height) + ",\n";
  json += "  \"frames\": " + std::to_string(options.frames) + ",\n";
  json += "  \"frames_per_second\": 29.97,\n";
  json += "  \"coordinates\": \"frame 1 is the clip's first frame (the one on screen after opening or Stop); "
          "x from the left edge and y from the bottom edge in pixels, pixel (i, j) covering [i, i+1) x [j, j+1)\",\n";
  json += std::string("  \"noise\": ") + (options.noise ? "true" : "false") + ",\n";
  json += "  \"static_object\": " + (options.staticObject ? Sighting(SampleStaticBall(options), false) : "null") + ",\n";
  json += "  \"ball\": [";
  const std::vector<BallSighting> path = SampleBallPath(options);
  for (size_t i = 0; i < path.size(); ++i) json += (i ? ",\n    " : "\n    ") + Sighting(path[i], true);
  json += "\n  ]\n}\n";
  return json;
}

ClipFormat SampleClipFormat() {
  ClipFormat format;
  format.codec = "mjpeg";
  format.pixelFormat = "yuvj420p";
  format.container = "avi";
  format.quantizer = 2;
  return format;
}

bool WriteSampleClip(const std::string& path, const SampleOptions& options, std::string* error) {
  const FrameRenderer render = [&](int index, ImageBuffer& picture) { RenderSampleFrame(options, index + 1, picture); };
  if (!WriteClip(path, SampleClipFormat(), options.width, options.height, options.frames, render, error)) return false;
  std::string name = path;
  if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  return WriteFileAtomically(path + ".truth.json", SampleTruthJson(options, name), error);
}
