#include "video/sample.h"

#include <charconv>
#include <cmath>
#include <numeric>

#include "trace/trace.h"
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

// A rate as people write it: 29.97, 60, 12.5.
std::string Rate(const SampleOptions& options) {
  std::string text = Number(double(options.fpsNumerator) / double(options.fpsDenominator));
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string Sighting(const BallSighting& b, bool withFrame) {
  std::string s = "{";
  if (withFrame) s += "\"frame\": " + std::to_string(b.frame) + ", ";
  return s + "\"x\": " + Number(b.x) + ", \"y\": " + Number(b.y) + ", \"radius\": " + Number(b.radius) + "}";
}

}  // namespace

bool SetSampleRate(SampleOptions& options, int numerator, int denominator) {
  if (numerator <= 0 || denominator <= 0) return false;
  const double fps = double(numerator) / double(denominator);
  if (!(fps >= 1 && fps <= 1000)) return false;
  options.fpsNumerator = numerator;
  options.fpsDenominator = denominator;
  // 60 frames at 29.97 frames per second: the same two seconds at every rate.
  options.frames = int(std::lround(60.0 * fps * 1001.0 / 30000.0));
  return true;
}

bool ParseSampleSize(const std::string& text, int* width, int* height) {
  int w = 0, h = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  auto r = std::from_chars(p, end, w);
  if (r.ec != std::errc() || r.ptr == end || (*r.ptr != 'x' && *r.ptr != 'X')) return false;
  auto r2 = std::from_chars(r.ptr + 1, end, h);
  if (r2.ec != std::errc() || r2.ptr != end) return false;
  if (w < 16 || h < 16 || w > 7680 || h > 4320 || w % 2 || h % 2) return false;
  *width = w;
  *height = h;
  return true;
}

bool ParseSampleRate(const std::string& text, int* numerator, int* denominator) {
  // At most three decimals: thousandths of a frame per second.
  long long whole = 0, thousandths = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  auto r = std::from_chars(p, end, whole);
  if (r.ec != std::errc() || whole < 0 || whole > 100000) return false;
  p = r.ptr;
  if (p != end) {
    if (*p != '.' || ++p == end || end - p > 3) return false;
    int digits = 0;
    for (; p != end; ++p, ++digits) {
      if (*p < '0' || *p > '9') return false;
      thousandths = thousandths * 10 + (*p - '0');
    }
    for (; digits < 3; ++digits) thousandths *= 10;
  }
  long long num = whole * 1000 + thousandths, den = 1000;
  // 23.976, 29.97, 59.94, 119.88, 239.76: the NTSC rates, N x 1000 / 1001.
  for (long long n : {24, 30, 48, 60, 120, 240})
    if (std::llabs(num - n * 1000000 / 1001) <= 1) num = n * 1000, den = 1001;
  const long long g = std::gcd(num, den);
  if (g == 0) return false;
  *numerator = int(num / g);
  *denominator = int(den / g);
  return true;
}

std::string SampleTruthJson(const SampleOptions& options, const std::string& video) {
  // What the drag model gives for the flight as drawn, from the hand to the glove.
  const float release = float(SampleReleaseSeconds()), arrival = float(SampleReleaseSeconds() + SampleFlightSeconds());
  const float tau = DragTimeOffset(release, arrival);
  const double releaseSpeed = DRAG_LENGTH / (release + tau), plateSpeed = DRAG_LENGTH / (arrival + tau);
  const double mph = 3600.0 / 1609.344;
  std::string json = "{\n";
  json += "  \"video\": " + Quoted(video) + ",\n";
  json += "  \"width\": " + std::to_string(options.width) + ",\n";
  json += "  \"height\": " + std::to_string(options.height) + ",\n";
  json += "  \"frames\": " + std::to_string(options.frames) + ",\n";
  json += "  \"frames_per_second\": " + Rate(options) + ",\n";
  json += "  \"coordinates\": \"frame 1 is the clip's first frame (the one on screen after opening or Stop), "
          "frames count every frame of the clip (with a stride of k the program's frame f is the clip's frame "
          "1 + (f - 1) k); x from the left edge and y from the bottom edge in pixels, pixel (i, j) covering "
          "[i, i+1) x [j, j+1)\",\n";
  json += "  \"release_seconds\": " + Number(SampleReleaseSeconds()) + ",\n";
  json += "  \"flight_seconds\": " + Number(SampleFlightSeconds()) + ",\n";
  json += "  \"release_speed_mps\": " + Number(releaseSpeed) + ",\n";
  json += "  \"plate_speed_mps\": " + Number(plateSpeed) + ",\n";
  json += "  \"release_speed_mph\": " + Number(releaseSpeed * mph) + ",\n";
  json += "  \"plate_speed_mph\": " + Number(plateSpeed * mph) + ",\n";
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
  ClipFormat format = SampleClipFormat();
  format.fpsNumerator = options.fpsNumerator;
  format.fpsDenominator = options.fpsDenominator;
  if (!WriteClip(path, format, options.width, options.height, options.frames, render, error)) return false;
  std::string name = path;
  if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  return WriteFileAtomically(path + ".truth.json", SampleTruthJson(options, name), error);
}
