/*
 * Writes a sample clip and, beside it, a JSON text describing what was drawn. WriteSampleClip
 * renders the frames first and then stores the text from SampleTruthJson, which takes its times,
 * ball path and speeds from the same options. The small helpers turn numbers, strings and
 * sightings into JSON pieces.
 */
#include "trace/sample_truth.h"

#include <charconv>

#include "trace/trace.h"
#include "workspace/files.h"

namespace {

// Numbers in the truth file never pass through the C locale.
std::string Number(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3).ptr;
  // to_chars adds no terminating null, so the returned end pointer sets the length.
  return std::string(text, end);
}

// Times to the microsecond: a frame at 240 frames per second is 4 ms.
std::string Precise(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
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
  // Number leaves three decimals, so stripping zeros stops at the point at the latest: 30000/1001
  // gives 29.970, then 29.97, while 60.000 ends as 60.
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

std::string SampleTruthJson(const SampleOptions& options, const std::string& video) {
  // What the drag model gives for the flight as drawn, from the hand to the glove.
  const double releaseSeconds = SampleReleaseSeconds(options), flightSeconds = SampleFlightSeconds(options);
  const float release = float(releaseSeconds), arrival = float(releaseSeconds + flightSeconds);
  const float tau = DragTimeOffset(release, arrival);
  // Speed is the time derivative of the depth law DRAG_LENGTH * log(tau + t) used in space3d.cpp,
  // so it falls as t grows and the plate speed is below the release speed.
  const double releaseSpeed = DRAG_LENGTH / (release + tau), plateSpeed = DRAG_LENGTH / (arrival + tau);
  // Metres per second to miles per hour: 40 becomes 89.477.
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
  json += "  \"release_seconds\": " + Precise(releaseSeconds) + ",\n";
  json += "  \"plate_seconds\": " + Precise(releaseSeconds + flightSeconds) + ",\n";
  json += "  \"flight_seconds\": " + Precise(flightSeconds) + ",\n";
  // A negative phase is written as null.
  json += "  \"release_phase\": " + (options.releasePhase < 0 ? std::string("null") : Number(options.releasePhase)) + ",\n";
  json += "  \"seed\": " + std::to_string(options.seed) + ",\n";
  json += std::string("  \"hand_covers_ball\": ") + (options.handCoversBall ? "true" : "false") + ",\n";
  json += "  \"release_speed_mps\": " + Number(releaseSpeed) + ",\n";
  json += "  \"plate_speed_mps\": " + Number(plateSpeed) + ",\n";
  json += "  \"release_speed_mph\": " + Number(releaseSpeed * mph) + ",\n";
  json += "  \"plate_speed_mph\": " + Number(plateSpeed * mph) + ",\n";
  json += std::string("  \"noise\": ") + (options.noise ? "true" : "false") + ",\n";
  json += "  \"static_object\": " + (options.staticObject ? Sighting(SampleStaticBall(options), false) : "null") + ",\n";
  json += "  \"ball\": [";
  const std::vector<BallSighting> path = SampleBallPath(options);
  // The comma goes before every entry but the first, so none trails and an empty path still gives
  // a valid array.
  for (size_t i = 0; i < path.size(); ++i) json += (i ? ",\n    " : "\n    ") + Sighting(path[i], true);
  json += "\n  ]\n}\n";
  return json;
}

bool WriteSampleClip(const std::string& path, const SampleOptions& options, std::string* error) {
  // The callback's index is one below the frame number the renderer takes.
  const FrameRenderer render = [&](int index, ImageBuffer& picture) { RenderSampleFrame(options, index + 1, picture); };
  ClipFormat format = SampleClipFormat();
  format.fpsNumerator = options.fpsNumerator;
  format.fpsDenominator = options.fpsDenominator;
  // A failed clip leaves no new truth file, but if the truth fails afterwards, the clip is already
  // written.
  if (!WriteClip(path, format, options.width, options.height, options.frames, render, error)) return false;
  std::string name = path;
  // The JSON names only the last path component: out/a.avi is recorded as a.avi.
  if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  return WriteFileAtomically(path + ".truth.json", SampleTruthJson(options, name), error);
}
