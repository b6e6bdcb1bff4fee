// `zelvaro analyze`: the automatic run without questions and without pacing, and its outputs.
#include <csignal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/analyze.h"
#include "app/cli.h"
#include "app/headless.h"
#include "app/output_folder.h"
#include "runs/runs.h"
#include "video/media.h"
#include "workspace/files.h"
#include "workspace/parameters.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] = "usage: zelvaro analyze VIDEO [--out DIR] [--set NAME=VALUE]... [--quiet]\n";

int BadUsage(const std::string& why) {
  std::cerr << "zelvaro: " << why << '\n' << kUsage;
  return 2;
}

// "Analyzing Frame 12...." → pass name and frame number, for the progress bar.
bool ParseProgress(const std::string& text, const char** pass, int* frame) {
  static const struct {
    const char* prefix;
    const char* name;
  } kPasses[] = {{"Analyzing Frame ", "analysis"}, {"Fine Tuning Frame ", "fine-tune"}};
  for (const auto& p : kPasses) {
    const std::string prefix = p.prefix;
    if (text.compare(0, prefix.size(), prefix) == 0) {
      *pass = p.name;
      *frame = std::atoi(text.c_str() + prefix.size());
      return true;
    }
  }
  return false;
}

// A run ended by a signal takes its temporaries along; the lock goes with the process.
void RemoveTemporariesAndEnd(int signal) {
  RemovePendingTemporaries();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void EndCleanlyOnSignals() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, RemoveTemporariesAndEnd);
}

}  // namespace

int AnalyzeCommand(int argc, char** argv) {
  AnalyzeOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--out" || arg == "--set") {
      if (i + 1 >= argc) return BadUsage(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--out") {
        options.out = value;
      } else {
        const size_t eq = value.find('=');
        if (eq == std::string::npos || eq == 0) return BadUsage("--set takes NAME=VALUE, not " + value);
        options.sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return BadUsage("unknown option " + arg);
    } else if (options.video.empty()) {
      options.video = arg;
    } else {
      return BadUsage("only one video, not also " + arg);
    }
  }
  if (options.video.empty()) return BadUsage("no video given");

  HeadlessFrontend ui;
  Workspace ws;
  ws.ui = &ui;
  InitializeWorkspace(ws);
  for (const auto& [name, value] : options.sets) {
    std::string error;
    if (!SetParameter(ws, name, value, &error)) return BadUsage("--set " + name + "=" + value + ": " + error);
  }
  std::string unreasonable;
  if (!CheckAnalysisParameters(ws, &unreasonable)) return BadUsage(unreasonable);
  if (options.out.empty()) {
    fs::path video(options.video);
    options.out = (video.parent_path() / (video.stem().string() + ".zelvaro")).string();
  }
  EndCleanlyOnSignals();
  return Analyze(ws, ui, options);
}

int Analyze(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options) {
  const uint32_t started = timeGetTime();
  std::string error;
  FileIdentity video;
  if (!CheckVideoFile(options.video, &video, &error)) {
    std::cerr << "zelvaro: " << error << '\n';
    return 1;
  }
  // The folder is this run's from here on: locked, and cleared of the earlier run's outputs
  // before the analysis starts.
  OutputFolder folder;
  if (!folder.Take(options.out, AnalysisOutputNames(), video, &error)) {
    std::cerr << "zelvaro: cannot use the output folder " << options.out << ": " << error << '\n';
    return 1;
  }

  // The run itself: the file as if dropped on the window, No to both questions, no pacing.
  int lastAnalysisFrame = 0;
  int expectedFrames = -1;  // the container's frame count, read when the first pass starts
  int shownFrame = -1;
  uint32_t shownAt = 0;
  ui.onStatus = [&](int part, const std::string& text) {
    const char* pass;
    int frame;
    if (part != 0 || !ParseProgress(text, &pass, &frame)) return;
    const bool analysis = pass[0] == 'a';
    if (expectedFrames < 0) {
      // The clip's frames as the analysis counts them: every k-th with a stride of k.
      const int clipFrames = ws.m_pMedia ? ws.m_pMedia->FrameCountHint() : 0;
      expectedFrames = clipFrames > 0 ? (clipFrames - 1) / std::max(1, ws.m_nFrameStride) + 1 : 0;
    }
    if (analysis) lastAnalysisFrame = std::max(lastAnalysisFrame, frame);
    // One line, redrawn when the frame changed and at most every 100 ms.
    const uint32_t now = timeGetTime();
    if (options.quiet || frame == shownFrame || now - shownAt < 100) return;
    shownFrame = frame;
    shownAt = now;
    const double seconds = double(now - started) / 1000.0;
    const int total = analysis ? expectedFrames : lastAnalysisFrame;
    if (total > 0)
      std::fprintf(stderr, "\r%-9s  frame %4d of %-4d    %6.1f s", pass, frame, total, seconds);
    else
      std::fprintf(stderr, "\r%-9s  frame %4d            %6.1f s", pass, frame, seconds);
  };
  ui.echoQuestions = false;
  ui.answers = {BoxAnswer::No, BoxAnswer::No};
  ws.m_szVideoFile = options.video;
  ws.m_bFileDropped = true;
  AutomaticRun(ws);
  if (!ws.m_bVideoOpen) {
    std::cerr << "zelvaro: cannot open the video " << options.video << '\n';
    return 1;
  }
  if (!options.quiet)
    std::fprintf(stderr, "\r%s%d frames in two passes, %.1f s          \n", "analysed ",
                 lastAnalysisFrame, double(timeGetTime() - started) / 1000.0);
  ui.onStatus = nullptr;

  AnalysisSummary summary;
  summary.video = options.video;
  summary.frames = lastAnalysisFrame;
  summary.seconds = double(timeGetTime() - started) / 1000.0;
  summary.warnings = AnalysisWarnings(ws, lastAnalysisFrame);
  if (!WriteAnalysisOutputs(ws, options.out, &summary, &error)) {
    std::cerr << "zelvaro: " << error << '\n';
    return 1;
  }
  for (const std::string& warning : summary.warnings) std::cerr << "zelvaro: warning: " << warning << '\n';
  if (ws.tables.vtr3DCoordinate.empty()) {
    std::cerr << "zelvaro: no route found: the ball could not be followed through the clip "
                 "(the tables are in " << options.out << ")\n";
    return 3;
  }
  return 0;
}
