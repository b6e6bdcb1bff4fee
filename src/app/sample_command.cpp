// `zelvaro sample OUT.avi [--noise] [--static-object] [--fps N]`: the built-in synthetic pitch
// clip.
#include <cctype>
#include <iostream>
#include <string>

#include "app/cli.h"
#include "video/sample.h"

namespace {

int Usage() {
  std::cerr << "usage: zelvaro sample OUT.avi [--noise] [--static-object] [--fps N]\n";
  return 2;
}

bool EndsWithAvi(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".avi";
}

}  // namespace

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
      if (i + 1 >= argc || !ParseSampleRate(argv[i + 1], &numerator, &denominator) ||
          !SetSampleRate(options, numerator, denominator)) {
        std::cerr << "zelvaro: sample: --fps takes frames per second from 1 to 1000 (25, 29.97, 60)\n";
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
