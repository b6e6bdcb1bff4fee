// `zelvaro sample OUT.avi [--noise] [--static-object] [--fps N] [--size WxH] [--scene Z,DX,DY]
// [--release-phase F] [--seed N] [--hand-covers-ball]`: the built-in synthetic pitch clip.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>

#include "app/cli.h"
#include "trace/sample_truth.h"

namespace {

int Usage() {
  std::cerr << "usage: zelvaro sample OUT.avi [--noise] [--static-object] [--fps N] [--size WxH] [--scene Z,DX,DY]\n"
               "                            [--release-phase F] [--seed N] [--hand-covers-ball]\n";
  return 2;
}

// A plain decimal number, read without the C locale.
bool ParseNumber(const char* text, double* value) {
  // from_chars stops at the first character it can't use, so r.ptr must also reach the end: "0.5"
  // passes, "0.5x" and an empty text don't.
  const char* end = text + std::strlen(text);
  const auto r = std::from_chars(text, end, *value);
  return r.ec == std::errc() && r.ptr == end && end != text;
}

// Compares the last four characters without regard to case, so "CLIP.AVI" passes. The cast matters
// because tolower is undefined for negative char values.
bool EndsWithAvi(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".avi";
}

// "ZOOM,DX,DY" into the scene's place.
bool ParseScenePlace(const std::string& text, SampleOptions* options) {
  // The numbers are collected here first, so a refused text leaves the options as they were.
  double values[3];
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 3; ++i) {
    auto r = std::from_chars(p, end, values[i]);
    // from_chars also reads "nan" and "inf". A NaN shift would slip through the fabs tests below,
    // since a comparison with NaN is false.
    if (r.ec != std::errc() || !std::isfinite(values[i])) return false;
    // Reading goes on where the last number ended: "1.4,0.1,-0.05" gives 1.4, steps over the
    // comma, gives 0.1, steps again, and the third number must end the text.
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

// Returns 2 for a command line it refuses, 1 when the clip can't be written and 0 on success. When
// an option is repeated, the later value replaces the earlier one.
int SampleCommand(int argc, char** argv) {
  SampleOptions options;
  std::string out;
  bool optionsEnded = false;  // after "--" the word is the clip's name, also one that starts with '-'
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (optionsEnded) {
      if (!out.empty()) return Usage();
      out = word;
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "--noise") {
      options.noise = true;
    } else if (word == "--static-object") {
      options.staticObject = true;
    } else if (word == "--fps") {
      int numerator = 0, denominator = 0;
      // The argc test comes first so that the value is read only when there is one. The ++i after
      // a good value keeps the loop from taking it for the clip's name.
      if (i + 1 >= argc || !ParseSampleRate(argv[i + 1], &numerator, &denominator) ||
          !SetSampleRate(options, numerator, denominator)) {
        std::cerr << "zelvaro: sample: --fps takes frames per second from 1 to 1000 (25, 29.97, 60)\n";
        return Usage();
      }
      ++i;
    } else if (word == "--release-phase") {
      double phase = -1;
      // Written as a negated range so that NaN, which fails both comparisons, is refused too.
      if (i + 1 >= argc || !ParseNumber(argv[i + 1], &phase) || !(phase >= 0 && phase < 1)) {
        std::cerr << "zelvaro: sample: --release-phase takes where between two frames the release falls, "
                     "from 0 up to (not including) 1\n";
        return Usage();
      }
      options.releasePhase = phase;
      ++i;
    } else if (word == "--seed") {
      // Wider than the seed itself: 4294967296 still parses and is then refused by the range test
      // instead of wrapping to 0.
      unsigned long long seed = 0;
      // A missing value becomes an empty text, which strlen can take; the argc test below then
      // refuses it.
      const char* text = i + 1 < argc ? argv[i + 1] : "";
      const auto r = std::from_chars(text, text + std::strlen(text), seed);
      if (i + 1 >= argc || r.ec != std::errc() || *r.ptr != '\0' || seed > 0xFFFFFFFFULL) {
        std::cerr << "zelvaro: sample: --seed takes a whole number from 0 to 4294967295 (0: the pitch as drawn)\n";
        return Usage();
      }
      options.seed = unsigned(seed);
      ++i;
    } else if (word == "--hand-covers-ball") {
      options.handCoversBall = true;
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
      // Comes after the known options, so whatever still starts with '-' is an error. A clip name
      // of that kind has to follow "--".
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
  // The whole command line has been accepted by now; a usage error therefore never leaves a clip
  // behind.
  if (!WriteSampleClip(out, options, &error)) {
    std::cerr << "zelvaro: " << error << '\n';
    return 1;
  }
  // The cast avoids whole-number division: 30000 over 1001 prints as 29.97, not 29.
  std::cout << "wrote " << out << " (" << options.frames << " frames at "
            << double(options.fpsNumerator) / options.fpsDenominator << " frames per second, " << options.width
            << " x " << options.height << ") and " << out << ".truth.json\n";
  return 0;
}
