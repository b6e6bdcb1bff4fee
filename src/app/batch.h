// `zelvaro batch`: many clips, each analysed exactly as `zelvaro analyze` would, several at
// once on workspaces of their own, and one table of the pitches.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/analyze.h"

struct BatchOptions {
  std::vector<std::string> clips;  // in the order given: the tables' rows follow it
  std::string out = ".";           // the clips' folders and the two tables go here
  int jobs = 0;                    // clips at once; 0: one per core
  std::vector<std::pair<std::string, std::string>> sets;
  bool quiet = false;
  bool verbose = false;
};

// One clip's row of pitches.csv and pitches.json.
struct PitchRow {
  std::string file;    // the clip as given
  std::string folder;  // its output folder
  ClipAnalysis analysis;
};

// The output folder of each clip: DIR/<stem>.zelvaro, and for a stem met before in this batch
// the first of DIR/<stem>-2.zelvaro, DIR/<stem>-3.zelvaro, ... that no earlier clip took, so
// two clips never share a folder (the same clip given twice is analysed twice).
std::vector<std::string> AssignOutputFolders(const std::vector<std::string>& clips, const std::string& out);

// The jobs to run at once (at least 1, at most the clips) and the decoder threads each job's
// media layer takes, so that jobs x threads stays within the cores. A job given one thread
// decodes on its own thread, without the read-ahead's helper: a job per core is then one busy
// thread per core.
struct JobShare {
  int jobs = 1;
  int decoderThreads = 1;
};
JobShare ShareCores(int jobsAsked, int clips, int cores);

// The tables, one row per clip in the given order. CSV fields are quoted as RFC 4180 says
// (a field with a comma, a quote or a line break is enclosed in quotes, its quotes doubled);
// lines end with CR LF.
std::string PitchesCsv(const std::vector<PitchRow>& rows);
std::string PitchesJson(const std::vector<PitchRow>& rows);

// "reconstructed", "no route found", "could not open", "could not write".
std::string RowResult(const ClipAnalysis& analysis);

// The batch's exit code: 1 when some clip could not be read or written, else 3 when some had
// no route, else 0.
int BatchExitCode(const std::vector<PitchRow>& rows);

// Runs the batch: every clip on a job of its own workspace, progress on err (unless quiet),
// the rows in the given order. The two tables are written by the caller.
std::vector<PitchRow> RunBatch(const BatchOptions& options, FILE* err);
