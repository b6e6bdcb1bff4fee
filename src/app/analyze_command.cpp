// `zelvaro analyze`: the automatic run without questions and without pacing, and its outputs.
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/analyze.h"
#include "app/cli.h"
#include "app/headless.h"
#include "app/output_folder.h"
#include "app/progress.h"
#include "app/save_results.h"
#include "runs/runs.h"
#include "workspace/files.h"
#include "workspace/parameters.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] = "usage: zelvaro analyze VIDEO [--out DIR] [--set NAME=VALUE]... [--quiet] [--verbose]\n";

int BadUsage(const std::string& why) {
  std::cerr << "zelvaro: " << why << '\n' << kUsage;
  return 2;
}

// A run ended by a signal takes its temporaries along; the lock goes with the process.
void RemoveTemporariesAndEnd(int signal) {
  RemovePendingTemporaries();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void EndCleanlyOnSignals() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, RemoveTemporariesAndEnd);
}

int AnalyzeCommand(int argc, char** argv) {
  AnalyzeOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--out" || arg == "--set") {
      if (i + 1 >= argc) return BadUsage(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--out") {
        options.out = value;
      } else {
        std::string error;
        if (!ParseSetOption(value, &options.sets, &error)) return BadUsage(error);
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
  std::string error;
  if (!PrepareWorkspace(ws, ui, options, &error)) return BadUsage(error);
  if (options.out.empty()) options.out = DefaultResultsFolder(options.video);
  EndCleanlyOnSignals();
  return Analyze(ws, ui, options);
}

bool ParseSetOption(const std::string& value, std::vector<std::pair<std::string, std::string>>* sets,
                    std::string* error) {
  const size_t eq = value.find('=');
  if (eq == std::string::npos || eq == 0) {
    *error = "--set takes NAME=VALUE, not " + value;
    return false;
  }
  sets->emplace_back(value.substr(0, eq), value.substr(eq + 1));
  return true;
}

bool PrepareWorkspace(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options, std::string* error) {
  ws.ui = &ui;
  InitializeWorkspace(ws);
  for (const auto& [name, value] : options.sets) {
    std::string why;
    if (!SetParameter(ws, name, value, &why)) {
      *error = "--set " + name + "=" + value + ": " + why;
      return false;
    }
  }
  return CheckParameters(ws, error);
}

ClipAnalysis AnalyzeClip(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options,
                         const std::function<void(const PassProgress&)>& progress) {
  const uint32_t started = timeGetTime();
  ClipAnalysis clip;
  std::string error;
  FileIdentity video;
  if (!CheckVideoFile(options.video, &video, &error)) {
    clip.run.outcome = RunOutcome::CouldNotOpen;
    clip.error = error;
    return clip;
  }
  // The folder is this run's from here on: locked, and cleared of the earlier run's outputs
  // before the analysis starts.
  OutputFolder folder;
  if (!folder.Take(options.out, AnalysisOutputNames(), video, &error)) {
    clip.error = "cannot use the output folder " + options.out + ": " + error;
    return clip;
  }

  // The run itself: the file as if dropped on the window, No to both questions, no pacing.
  // The boxes are the window's way of telling; the command line tells in one line instead.
  ui.echoMessages = options.verbose;
  ui.echoQuestions = false;
  ui.answers = {BoxAnswer::No, BoxAnswer::No};
  ui.onProgress = progress;
  ws.m_szVideoFile = options.video;
  ws.m_bFileDropped = true;
  clip.run = AutomaticRun(ws);
  ui.onProgress = nullptr;
  clip.frames = clip.run.frames;
  if (clip.run.outcome == RunOutcome::CouldNotOpen) {
    clip.error = "cannot open the video " + options.video + ": " + clip.run.error;
    return clip;
  }

  AnalysisSummary summary;
  summary.video = options.video;
  summary.frames = clip.frames;
  summary.seconds = double(timeGetTime() - started) / 1000.0;
  summary.warnings = AnalysisWarnings(ws, clip.frames);
  clip.seconds = summary.seconds;
  clip.warnings = summary.warnings;
  clip.frameRate = ws.m_fFrameRate;
  clip.speeds = ReleaseAndPlateSpeeds(ws);
  if (!WriteAnalysisOutputs(ws, options.out, &summary, &error)) {
    clip.error = error;
    return clip;
  }
  clip.code = clip.run.outcome == RunOutcome::Reconstructed ? 0 : 3;
  return clip;
}

int Analyze(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options) {
  const uint32_t started = timeGetTime();
  PassProgressLine line(stderr, isatty(fileno(stderr)) == 1, started);
  std::function<void(const PassProgress&)> progress;
  if (!options.quiet) progress = [&](const PassProgress& p) { line.Show(p); };
  const ClipAnalysis clip = AnalyzeClip(ws, ui, options, progress);
  if (!options.quiet) line.Finish(clip.frames);
  if (clip.code == 1) {
    std::cerr << "zelvaro: " << clip.error << '\n';
    return 1;
  }
  for (const std::string& warning : clip.warnings) std::cerr << "zelvaro: warning: " << warning << '\n';
  if (clip.code == 3) {
    std::cerr << "zelvaro: no route found: the ball could not be followed through the clip "
                 "(the tables are in " << options.out << ")\n";
  }
  return clip.code;
}
