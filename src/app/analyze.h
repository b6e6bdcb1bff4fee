// The pieces of `zelvaro analyze`: its options, the parameter check, and the output folder.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runs/runs.h"
#include "workspace/workspace.h"

class HeadlessFrontend;

struct AnalyzeOptions {
  std::string video;
  std::string out;  // default: <video stem>.zelvaro beside the video
  std::vector<std::pair<std::string, std::string>> sets;
  bool quiet = false;
  bool verbose = false;  // the failure boxes too
};

// "NAME=VALUE" of a --set into sets; false with the reason.
bool ParseSetOption(const std::string& value, std::vector<std::pair<std::string, std::string>>* sets,
                    std::string* error);

// Attaches ui to ws, initialises it as at start-up and applies the --set values, then checks
// the whole (CheckParameters). False with the reason, which is bad usage.
bool PrepareWorkspace(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options, std::string* error);

// The drag model's speed at a spline frame, in metres per second.
struct DragSpeeds {
  bool valid = false;
  float release = 0;  // at the first sample
  float plate = 0;    // at the last sample
};
DragSpeeds ReleaseAndPlateSpeeds(const Workspace& ws);

// TEMPORARY until the speeds' range is merged: the trace module's FlightSpeeds.
struct FlightSpeeds {
  bool valid = false;
  float release = 0, releaseLow = 0, releaseHigh = 0;
  float plate = 0, plateLow = 0, plateHigh = 0;
};

// What one analysis came to.
struct ClipAnalysis {
  int code = 1;       // the exit code: 0 reconstructed, 3 no route found, 1 not read or not written
  std::string error;  // code 1: what went wrong, in one line ("cannot open the video ...")
  RunResult run;
  int frames = 0;     // the presented frames of the clip, as the analysis counted them
  float frameRate = 0;  // the clip's m_fFrameRate when the analysis ended
  double seconds = 0;
  FlightSpeeds speeds;
  std::vector<std::string> warnings;
};

// The analysis of options.video into options.out without a word on stderr (the boxes go to
// ui's stream when it echoes them); progress, when given, receives each step's numbers.
ClipAnalysis AnalyzeClip(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options,
                         const std::function<void(const PassProgress&)>& progress = nullptr);

// AnalyzeClip with its progress (unless quiet) and its messages on stderr: 0, 3 or 1.
int Analyze(Workspace& ws, HeadlessFrontend& ui, const AnalyzeOptions& options);

// The plot's application object (Qt's offscreen platform), made once for the process; the
// first plot makes it, and a batch makes it before its jobs start.
void PreparePlotting();

// Whether the folder exists as a writable folder or could be made in the nearest folder above
// it that exists; nothing is created.
bool CheckOutputFolder(const std::string& folder, std::string* error);

// Creates the folder (or checks an existing one) and removes an earlier summary.json, so the
// folder never claims a result this run did not produce.
bool PrepareOutputFolder(const std::string& folder, std::string* error);

struct AnalysisSummary {
  std::string video;
  int frames = 0;
  double seconds = 0;
};

// The eight tables, the four slots as bitmaps, 3d_coordinate.csv, trajectory.png and, last,
// summary.json.
bool WriteAnalysisOutputs(Workspace& ws, const std::string& folder, AnalysisSummary* summary,
                          std::string* error);



std::string SummaryJson(const Workspace& ws, const AnalysisSummary& summary);
