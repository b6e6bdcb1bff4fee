// `zelvaro sample OUT.avi [--noise] [--static-object] [--fps N] [--size WxH] [--scene Z,DX,DY]`: the
// built-in synthetic pitch clip.
#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <string>

#include "app/cli.h"
#include "video/sample.h"

namespace {

int Usage() {
  std::cerr << "usage: zelvaro sample OUT.avi [--noise] [--static-object] [--fps N] [--size WxH] [--scene Z,DX,DY]\n";
  return 2;
}

bool EndsWithAvi(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".avi";
}

// "ZOOM,DX,DY" into the scene's place.
bool ParseScenePlace(const std::string& text, SampleOptions* options) {
  double values[3];
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 3; ++i) {
    auto r = std::from_chars(p, end, values[i]);
    if (r.ec != std::errc() || !std::isfinite(values[i])) return false;
    p = r.ptr;
    if (i < 2) {
      if (p == end || *p != ',') return false;
      ++p;
    }
  }
  if (p != end || !(values[0] >= 0.25 && values[0] <= 4) || std::fabs(values[1]) > 1 || std::fabs(values[2]) > 1)
    return false;
  options->sceneZoom = values[0];
  options->sceneShiftX = values[1];
  options->sceneShiftY = values[2];
  return true;
}

}  // namespace

int SampleCommand(int argc, char** argv) {
  SampleOptions options;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--noise") {
      options.noise = true;
    } else if (word == "--static-object") {
      options.staticObject = true;
    } else if (word == "--fps") {
      int numerator = 0, denominator = 0;
      if (i + 1 >= argc || !ParseSampleRate(argv[i + 1], &numerator, &denominator) ||
          !SetSampleRate(options, numerator, denominator)) {
        std::cerr << "zelvaro: sample: --fps takes frames per second from 1 to 1000 (25, 29.97, 60)\n";
        return Usage();
      }
      ++i;
    } else if (word == "--size") {
      if (i + 1 >= argc || !ParseSampleSize(argv[i + 1], &options.width, &options.height)) {
        std::cerr << "zelvaro: sample: --size takes WIDTHxHEIGHT, even sides from 16x16 to 7680x4320 (1280x720)\n";
        return Usage();
      }
      ++i;
    } else if (word == "--scene") {
      if (i + 1 >= argc || !ParseScenePlace(argv[i + 1], &options)) {
        std::cerr << "zelvaro: sample: --scene takes ZOOM,DX,DY: a zoom from 0.25 to 4 and shifts from -1 to 1 "
                     "(1.4,0.1,-0.05)\n";
        return Usage();
      }
      ++i;
    } else if (!word.empty() && word[0] == '-') {
      std::cerr << "zelvaro: sample: unknown option " << word << '\n';
      return Usage();
    } else if (out.empty()) {
      out = word;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  if (!EndsWithAvi(out)) {
    std::cerr << "zelvaro: sample: the sample clip is an AVI file; give a name ending in .avi\n";
    return 2;
  }
  std::string error;
  if (!WriteSampleClip(out, options, &error)) {
    std::cerr << "zelvaro: " << error << '\n';
    return 1;
  }
  std::cout << "wrote " << out << " (" << options.frames << " frames at "
            << double(options.fpsNumerator) / options.fpsDenominator << " frames per second, " << options.width
            << " x " << options.height << ") and " << out << ".truth.json\n";
  return 0;
}
