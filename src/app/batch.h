// `zelvaro batch`: many clips, each analysed exactly as `zelvaro analyze` would, several at
// once on workspaces of their own, and one table of the pitches.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/analyze.h"
#include "results/output_folder.h"

struct BatchOptions {
  std::vector<std::string> clips;  // in the order given: the tables' rows follow it
  std::string out = ".";           // the clips' folders and the two tables go here
  int jobs = 0;                    // clips at once; 0: one per core
  std::vector<std::pair<std::string, std::string>> sets;
  bool quiet = false;
  bool verbose = false;
  AnalyzeOptions::Fit fit = AnalyzeOptions::Fit::WhenNeeded;
  // Each clip's folder, when given (a shard's clips keep the folders the whole list gives
  // them); else AssignOutputFolders(clips, out).
  std::vector<std::string> folders;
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

// The memory bound on the jobs: a batch runs at most JobsMemoryAllows(...) jobs at once, so
// that the jobs together take at most four fifths of the memory available (MemAvailable of
// /proc/meminfo), each job taking about JobMemoryBytes for the largest of the clips' frames.
inline constexpr int kNoMemoryBound = 1 << 20;
long long JobMemoryBytes(long long framePixels, int decoderThreads);
// kNoMemoryBound when the memory or the sizes are unknown; else at least 1.
int JobsMemoryAllows(const std::vector<long long>& framePixels, int decoderThreads, long long availableBytes);
// MemAvailable from /proc/meminfo's text (or the file), in bytes; -1 when it does not say.
long long MemAvailableFromMeminfo(const std::string& meminfo);
long long MemAvailableBytes();
// Under a limit of the process's address space (ulimit -v, prlimit --as): what is left of it,
// -1 when there is no limit, and the jobs that fit, counting the addresses their threads
// reserve.
long long AddressSpaceLeft();
int JobsAddressSpaceAllows(const std::vector<long long>& framePixels, int decoderThreads, long long leftBytes);
// The jobs the batch runs at once: jobs, or fewer when the memory (or the address space under
// a limit) does not take that many of the clips; *said then tells why, for the user.
// Under a memory cgroup (a container's, a cluster scheduler's) the memory is what its limit
// leaves, when that is less than MemAvailable.
int JobsTheMemoryTakes(const std::vector<std::string>& clips, int jobs, int decoderThreads, std::string* said,
                       const std::string& cgroupRoot = "/sys/fs/cgroup",
                       const std::string& selfCgroup = "/proc/self/cgroup");
// What the process's memory cgroup leaves it, in bytes: its limit less its use (v2 memory.max
// and memory.current; v1 memory.limit_in_bytes and memory.usage_in_bytes), the least of it
// and of every cgroup above it; -1 when none sets a limit. The cgroups are those selfCgroup
// (as /proc/self/cgroup) names, under root (as /sys/fs/cgroup).
long long CgroupMemoryLeft(const std::string& root, const std::string& selfCgroup);
// The frame size each clip's header declares, in pixels (the largest supported size for one
// that does not declare it); clips that do not open are left out.
std::vector<long long> ClipFramePixels(const std::vector<std::string>& clips);

// The tables, one row per clip in the given order. CSV fields are quoted as RFC 4180 says
// (a field with a comma, a quote or a line break is enclosed in quotes, its quotes doubled);
// lines end with CR LF.
std::string PitchesCsv(const std::vector<PitchRow>& rows);
std::string PitchesJson(const std::vector<PitchRow>& rows);

// "reconstructed", "no route found", "timing unusable", "could not open", "could not write",
// "out of memory".
std::string RowResult(const ClipAnalysis& analysis);

// The batch's exit code: 1 when some clip could not be read or written, else 3 when some had
// no route, else 0.
int BatchExitCode(const std::vector<PitchRow>& rows);

// Runs the batch: every clip on a job of its own workspace, progress on err (unless quiet),
// each clip's result line on results (when given) as it finishes, the rows in the given order.
// The two tables are written by the caller; finished, when given, receives the rows of the
// clips finished so far (in the given order) as clips finish (at most four times a second),
// one call at a time.
std::vector<PitchRow> RunBatch(const BatchOptions& options, FILE* err,
                               const std::function<void(const std::vector<PitchRow>&)>& finished = nullptr,
                               FILE* results = nullptr);

// Whether the bytes of an earlier pitches.csv or pitches.json (name) are a table a batch wrote:
// the CSV's header, or JSON with its "clips".
bool IsBatchTableText(const std::string& name, const std::string& bytes);

// The batch's --out folder: made when it is missing and locked while the batch runs (a second
// batch or analysis into it is refused). Its earlier tables are removed at once, so that the
// tables on disk only ever hold rows of clips that have finished; a file under a table's name
// that no batch wrote refuses the batch instead.
class BatchFolder {
 public:
  bool Take(const std::string& folder, std::string* error);
  // Both tables with these rows, each through a temporary. False with the reason.
  bool WriteTables(const std::vector<PitchRow>& rows, std::string* error);

 private:
  OutputFolder lock_;
  std::string folder_;
};

// False, naming both, when an input clip is a file the batch would write or replace (a table,
// or one of any clip's outputs), by device and inode: checked before the first clip runs.
bool CheckInputsAgainstOutputs(const std::vector<std::string>& clips, const std::vector<std::string>& folders,
                               const std::string& out, std::string* error);
