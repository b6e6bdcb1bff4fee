// `zelvaro analyze`: the automatic run without questions and without pacing, and its outputs.
#include <unistd.h>

#include <signal.h>

#include <charconv>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <system_error>

#include "app/analyze.h"
#include "app/cli.h"
#include "app/headless.h"
#include "results/output_folder.h"
#include "app/progress.h"
#include "results/save_results.h"
#include "runs/runs.h"
#include "trace/trace.h"
#include "video/video.h"
#include "workspace/media.h"
#include "workspace/files.h"
#include "workspace/frame_times.h"
#include "workspace/parameters.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: zelvaro analyze VIDEO [--out DIR] [--set NAME=VALUE]... [--fit|--no-fit] [--quiet] [--json] [--verbose]\n";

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
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the process was started with ignored (nohup, a shell's background job's SIGINT)
    // stays ignored: the one who started it asked for that.
    struct sigaction was;
    if (sigaction(s, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    std::signal(s, RemoveTemporariesAndEnd);
  }
}

int AnalyzeCommand(int argc, char** argv) {
  AnalyzeOptions options;
  bool optionsEnded = false;  // after "--" every word is a video, also one that starts with '-'
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded) {
      if (!options.video.empty()) return BadUsage("only one video, not also " + arg);
      options.video = arg;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (ParseFitOption(arg, &options.fit)) {
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--json") {
      options.json = true;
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

bool ParseFitOption(const std::string& word, AnalyzeOptions::Fit* fit) {
  if (word == "--fit") *fit = AnalyzeOptions::Fit::First;
  else if (word == "--no-fit") *fit = AnalyzeOptions::Fit::Never;
  else return false;
  return true;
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

ClipAnalysis OutOfMemory() {
  ClipAnalysis clip;
  clip.code = 1;
  clip.outOfMemory = true;
  clip.error = "out of memory";
  return clip;
}

namespace {

ClipAnalysis AnalyzeInto(OutputFolder& folder, Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options,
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
  // Every open of the runs and every reopen of a rewind is this file as it is now.
  ws.m_strVideoStamp = FileStampOf(options.video);
  // The folder is this run's from here on: locked, and cleared of the earlier run's outputs
  // once the video has opened (its first pass reports its first frame), before the analysis.
  if (!folder.Take(options.out, AnalysisOutputNames(), video, &error)) {
    clip.error = "cannot use the output folder " + options.out + ": " + error;
    return clip;
  }
  bool cleared = false;
  std::string clearError;
  auto clear = [&] {
    if (cleared) return;
    cleared = true;
    folder.Clear(&clearError);
  };

  // The analysis itself: no question, no pacing. The boxes are the window's way of telling;
  // the command line tells in one line instead.
  ui.echoMessages = options.verbose;
  ui.echoQuestions = false;
  AnalysisOptions analysis;
  analysis.fit.when = options.fit;
  // Nothing here shows the frames after the trajectory: the fine-tune pass need not decode them.
  analysis.passes.endPastTrajectory = true;
  analysis.passes.fromKeptFrames = true;
  AnalysisCallbacks callbacks;
  callbacks.progress = [&](const PassProgress& p) {
    clear();
    if (progress) progress(p);
  };
  // A folder that could not be cleared ends the run at its next frame.
  callbacks.abort = [&] { return !clearError.empty(); };
  const AnalysisReport report = AnalyzeVideo(ws, options.video, analysis, callbacks);
  clip.run = report.run;
  clip.fitted = report.fit.Line();
  clip.followed = FollowedNote(ws);
  clip.frames = clip.run.frames;
  if (clip.run.outcome == RunOutcome::CouldNotOpen) {
    clip.error = "cannot open the video " + options.video + ": " + clip.run.error;
    return clip;
  }
  clear();
  if (!clearError.empty()) {
    clip.error = "cannot use the output folder " + options.out + ": " + clearError;
    return clip;
  }

  // A rewind that met another file under the clip's name leaves a flight of two clips.
  if (ws.m_pMedia && ws.m_pMedia->Replaced()) {
    clip.run.outcome = RunOutcome::CouldNotOpen;
    clip.error = "cannot analyse " + options.video + ": " + ws.m_pMedia->LastError() + "; analyse it again";
    return clip;
  }
  std::string flightTime;
  if (clip.run.outcome == RunOutcome::Reconstructed) {
    clip.run.flightMs = report.flightMs;
    // A flight time of stamps out of line with no rate to fall back on, or one no clock gives,
    // is no result.
    clip.timingUnusable = TimingUnusable(ws, &flightTime);
  }

  AnalysisSummary summary;
  summary.video = options.video;
  summary.frames = clip.frames;
  summary.seconds = double(timeGetTime() - started) / 1000.0;
  summary.warnings = AnalysisWarnings(ws, clip.frames);
  if (!flightTime.empty()) summary.warnings.insert(summary.warnings.begin(), flightTime);
  summary.timingUnusable = clip.timingUnusable;
  clip.seconds = summary.seconds;
  clip.warnings = summary.warnings;
  clip.frameRate = ws.m_fFrameRate;
  clip.speeds = ReleaseAndPlateSpeeds(ws);
  if (!WriteAnalysisOutputs(ws, options.out, &summary, &error)) {
    // What was written of this run goes: it would only hold the disk that was too small.
    folder.RemoveOutputs();
    clip.error = error;
    return clip;
  }
  clip.code = clip.run.outcome == RunOutcome::Reconstructed && !clip.timingUnusable ? 0 : 3;
  return clip;
}

}  // namespace

ClipAnalysis AnalyzeClip(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options,
                         const std::function<void(const PassProgress&)>& progress) {
  OutputFolder folder;
  // The clip's stamp binds this analysis's opens only.
  struct ForgetStamp {
    Workspace& ws;
    ~ForgetStamp() { ws.m_strVideoStamp.clear(); }
  } forget{ws};
  try {
    return AnalyzeInto(folder, ws, ui, options, progress);
  } catch (const std::bad_alloc&) {
    // What was written of this run goes; the workspace is the caller's to drop.
    ui.onProgress = nullptr;
    folder.RemoveOutputs();
    return OutOfMemory();
  } catch (const std::system_error& e) {
    // A thread that could not be started: the memory for its stack was not there.
    if (e.code() != std::errc::resource_unavailable_try_again) throw;
    ui.onProgress = nullptr;
    folder.RemoveOutputs();
    return OutOfMemory();
  }
}

namespace {

// A figure to so many decimals, the same in every locale.
std::string Decimal(double v, int decimals = 1) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals).ptr;
  return std::string(text, end);
}

std::string Mph(float metresPerSecond) { return Decimal(metresPerSecond * kMphPerMetrePerSecond); }

// "79.3 mph (74.3–84.9)"; a range without a high end (the shortest flight takes no time) is
// "74.3 or more".
std::string SpeedWithRange(float speed, float low, float high) {
  const std::string range = std::isfinite(high) ? Mph(low) + "\u2013" + Mph(high) : Mph(low) + " or more";
  return Mph(speed) + " mph (" + range + ")";
}

// The path as a shell takes it back: quoted when it holds anything beyond the plain characters.
std::string ShellWord(const std::string& path) {
  if (!path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+,:@%=-") ==
                           std::string::npos)
    return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string AsFolder(const std::string& folder) {
  return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

std::string ResultLine(const ClipAnalysis& clip, const std::string& video, const std::string& folder,
                       AnalyzeOptions::Fit fit) {
  if (clip.code == 1) return "not analysed: " + clip.error;
  const std::string results = "results in " + AsFolder(folder);
  if (clip.timingUnusable)
    return "The ball's route was found, but the clip's clock cannot time it (its time stamps and its rate disagree); " +
           results + ".";
  if (clip.code == 3) {
    std::string line = "No route found: the ball could not be followed through the clip; " + results + ". Try ";
    if (fit == AnalyzeOptions::Fit::Never) line += "it without --no-fit (the settings are then fitted to the clip), or ";
    return line + "zelvaro gui " + ShellWord(video) +
           " and Configure: place the search region over the ball's path and the marks on the pitcher and the "
           "catcher, and set the ball's size (or the same with --set; see zelvaro analyze --help).";
  }
  const FlightSpeeds& s = clip.speeds;
  std::string line;
  if (s.valid && PlausibleSpeeds(s)) {
    line = "Release " + SpeedWithRange(s.release, s.releaseLow, s.releaseHigh) + ", plate " + Mph(s.plate) +
           " mph; flight " + Decimal(s.flightSeconds, 2) + " s";
  } else if (s.valid) {
    // A speed no pitcher throws is a fault of the reconstruction, not the pitch's speed: as in
    // the window, it is not the answer (the warnings on stderr say what went wrong).
    line = "The speed could not be trusted: no pitcher throws the " + Mph(s.release) + " mph measured; flight " +
           Decimal(s.flightSeconds, 2) + " s";
  } else {
    line = "A flight was found, but its speed cannot be told from it";
  }
  const RunResult& run = clip.run;
  if (run.nodes > 0) {
    const int span = int(std::lround(run.lastFrame - run.firstFrame)) + 1;
    line += "; ball in " + std::to_string(run.nodes) + " of " + std::to_string(std::max(span, run.nodes)) + " frames";
  }
  return line + "; " + results;
}

int Analyze(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options) {
  const uint32_t started = timeGetTime();
  PassProgressLine line(stderr, isatty(fileno(stderr)) == 1, started);
  std::function<void(const PassProgress&)> progress;
  if (!options.quiet) progress = [&](const PassProgress& p) { line.Show(p); };
  const ClipAnalysis clip = AnalyzeClip(ws, ui, options, progress);
  if (!options.quiet) line.Finish(clip.frames);
  if (!clip.fitted.empty()) std::cerr << "zelvaro: " << clip.fitted << '\n';
  if (!clip.followed.empty()) std::cerr << "zelvaro: " << clip.followed << '\n';
  if (clip.code == 1) {
    std::cerr << "zelvaro: " << clip.error << '\n';
    return 1;
  }
  for (const std::string& warning : clip.warnings) std::cerr << "zelvaro: warning: " << warning << '\n';
  if (options.json) {
    // The summary as written: what a script reads from the folder later says the same.
    std::ifstream summary(fs::path(options.out) / "summary.json", std::ios::binary);
    std::cout << summary.rdbuf();
  } else {
    std::cout << ResultLine(clip, options.video, options.out, options.fit) << '\n';
  }
  std::cout.flush();
  return clip.code;
}
