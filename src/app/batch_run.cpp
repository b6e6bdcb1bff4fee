// The batch's jobs: a pool of threads, each analysing one clip at a time on a workspace and a
// front end of its own, and the progress of the whole on stderr.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <new>
#include <thread>

#include "app/batch.h"
#include "app/headless.h"
#include "app/progress.h"

namespace {

// What a job is doing, for the progress line; written by the job, read by the batch's thread.
struct JobState {
  std::atomic<int> clip{-1};  // the clip being analysed, -1 between clips
  std::atomic<uint32_t> started{0};
  std::atomic<int> pass{0}, frame{0}, frames{0};
};

class BatchProgress {
 public:
  BatchProgress(const BatchOptions& options, std::vector<JobState>& jobs, FILE* err, FILE* results)
      : options_(options),
        jobs_(jobs),
        err_(err),
        results_(results),
        live_(err && isatty(fileno(err)) == 1),
        started_(timeGetTime()) {}

  // A clip ended: its result line, and in a log one line of progress for it.
  void Finished(const std::string& clip, const std::string& folder, const ClipAnalysis& analysis,
                const std::string& boxes) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (results_) {
      // The live line, on the same terminal, makes room first.
      Clear();
      std::fprintf(results_, "%s: %s\n", clip.c_str(), ResultLine(analysis, clip, folder, options_.fit).c_str());
      std::fflush(results_);
    }
    if (!err_) return;
    if (!boxes.empty()) {
      Clear();
      std::istringstream lines(boxes);
      for (std::string line; std::getline(lines, line);) std::fprintf(err_, "%s: %s\n", clip.c_str(), line.c_str());
    }
    if (options_.quiet) return;
    // As analyze says it: the clip's settings were fitted, and why.
    if (!analysis.fitted.empty()) {
      Clear();
      std::fprintf(err_, "%s: %s\n", clip.c_str(), analysis.fitted.c_str());
    }
    if (!analysis.followed.empty()) {
      Clear();
      std::fprintf(err_, "%s: %s\n", clip.c_str(), analysis.followed.c_str());
    }
    if (live_) {
      Draw();
      return;
    }
    std::fprintf(err_, "batch: %d of %zu clips done, %.1f s: %s %s%s%s\n", done_, options_.clips.size(),
                 Elapsed(), clip.c_str(), RowResult(analysis).c_str(), analysis.code == 1 ? ": " : "",
                 analysis.code == 1 ? analysis.error.c_str() : "");
    const std::string slowest = Slowest();
    if (!slowest.empty()) std::fprintf(err_, "       slowest running: %s\n", slowest.c_str());
  }

  // The live line's redraw, every so often while the jobs run.
  void Tick() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (live_ && !options_.quiet) Draw();
  }

  void End() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (live_ && !options_.quiet) Clear();
  }

 private:
  double Elapsed() const { return double(timeGetTime() - started_) / 1000.0; }

  // The running clip that has taken longest so far, with where it is.
  std::string Slowest() const {
    const uint32_t now = timeGetTime();
    int slowest = -1;
    uint32_t longest = 0;
    for (size_t j = 0; j < jobs_.size(); ++j) {
      const int clip = jobs_[j].clip.load();
      if (clip < 0) continue;
      const uint32_t took = now - jobs_[j].started.load();
      if (slowest < 0 || took > longest) {
        slowest = int(j);
        longest = took;
      }
    }
    if (slowest < 0) return "";
    const JobState& s = jobs_[size_t(slowest)];
    const int clip = s.clip.load();
    if (clip < 0) return "";
    char where[128];
    if (s.pass.load() > 0)
      std::snprintf(where, sizeof where, " (%s frame %d of %d, %.1f s)", PassName(s.pass.load()), s.frame.load(),
                    s.frames.load(), double(longest) / 1000.0);
    else
      std::snprintf(where, sizeof where, " (opening, %.1f s)", double(longest) / 1000.0);
    return options_.clips[size_t(clip)] + where;
  }

  void Draw() {
    std::string line = "batch: " + std::to_string(done_) + " of " + std::to_string(options_.clips.size()) +
                       " clips done, " + std::to_string(int(Elapsed())) + " s";
    const std::string slowest = Slowest();
    if (!slowest.empty()) line += "; slowest: " + slowest;
    if (line.size() > 120) line = line.substr(0, 117) + "...";
    std::fprintf(err_, "\r%-*s", int(std::max(width_, line.size())), line.c_str());
    width_ = line.size();
    std::fflush(err_);
  }

  void Clear() {
    if (!live_ || width_ == 0) return;
    std::fprintf(err_, "\r%*s\r", int(width_), "");
    width_ = 0;
  }

  const BatchOptions& options_;
  std::vector<JobState>& jobs_;
  FILE* err_;
  FILE* results_;
  bool live_;
  uint32_t started_;
  std::mutex mutex_;
  int done_ = 0;
  size_t width_ = 0;
};

// One clip, exactly as `zelvaro analyze CLIP --out FOLDER` with the same --set values.
ClipAnalysis AnalyzeOne(const BatchOptions& options, const std::string& clip, const std::string& folder,
                        int decoderThreads, JobState& state, std::string* boxes) {
  HeadlessFrontend ui;
  std::ostringstream log;
  ui.err = &log;
  Workspace ws;
  AnalyzeOptions a;
  a.video = clip;
  a.out = folder;
  a.sets = options.sets;
  a.quiet = true;
  a.verbose = options.verbose;
  a.fit = options.fit;
  std::string error;
  ClipAnalysis analysis;
  if (!PrepareWorkspace(ws, ui, a, &error)) {
    analysis.error = error;
    return analysis;
  }
  ws.m_nDecoderThreads = decoderThreads;
  analysis = AnalyzeClip(ws, ui, a, [&](const PassProgress& p) {
    state.pass.store(p.pass);
    state.frame.store(p.frame);
    state.frames.store(p.frames);
  });
  *boxes = log.str();
  return analysis;
}

}  // namespace

std::vector<PitchRow> RunBatch(const BatchOptions& options, FILE* err,
                               const std::function<void(const std::vector<PitchRow>&)>& finished, FILE* results) {
  const std::vector<std::string> folders =
      options.folders.empty() ? AssignOutputFolders(options.clips, options.out) : options.folders;
  std::vector<PitchRow> rows(options.clips.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].file = options.clips[i];
    rows[i].folder = folders[i];
  }
  JobShare share = ShareCores(options.jobs, int(rows.size()), int(std::thread::hardware_concurrency()));
  std::string bound;
  share.jobs = JobsTheMemoryTakes(options.clips, share.jobs, share.decoderThreads, &bound);
  if (err && !options.quiet && !bound.empty()) std::fprintf(err, "batch: %s\n", bound.c_str());
  // Made once before any job runs: making it sets the process's locale.
  PreparePlotting();

  std::vector<JobState> states(size_t(share.jobs));
  BatchProgress progress(options, states, err, results);
  std::vector<char> done(rows.size(), 0);
  std::mutex finishedMutex;
  auto lastTold = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  auto clipFinished = [&](size_t i) {
    if (!finished) return;
    std::lock_guard<std::mutex> lock(finishedMutex);
    done[i] = 1;
    // A table of thousands of rows is not rewritten for every clip: a few times a second.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTold < std::chrono::milliseconds(250)) return;
    lastTold = now;
    std::vector<PitchRow> so;
    for (size_t k = 0; k < rows.size(); ++k)
      if (done[k]) so.push_back(rows[k]);
    finished(so);
  };
  std::atomic<size_t> next{0};
  std::atomic<int> running{share.jobs};
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  auto job = [&](JobState& state) {
    for (size_t i; (i = next.fetch_add(1)) < rows.size();) {
      state.pass.store(0);
      state.started.store(timeGetTime());
      state.clip.store(int(i));
      std::string boxes;
      try {
        rows[i].analysis = AnalyzeOne(options, rows[i].file, rows[i].folder, share.decoderThreads, state, &boxes);
      } catch (const std::bad_alloc&) {
        // Its folder's lock and its half-made workspace are gone with the stack; the batch goes on.
        rows[i].analysis = OutOfMemory();
        boxes.clear();
      }
      state.clip.store(-1);
      clipFinished(i);
      progress.Finished(rows[i].file, rows[i].folder, rows[i].analysis, boxes);
    }
    std::lock_guard<std::mutex> lock(doneMutex);
    --running;
    doneSignal.notify_all();
  };
  std::vector<std::thread> threads;
  // A thread the system does not give is a job fewer; with none at all the clips run here.
  for (JobState& state : states) {
    try {
      threads.emplace_back(job, std::ref(state));
    } catch (const std::exception&) {  // std::system_error, std::bad_alloc
      break;
    }
  }
  running -= share.jobs - int(threads.size());
  if (threads.empty()) {
    ++running;
    job(states[0]);
  }
  {
    std::unique_lock<std::mutex> lock(doneMutex);
    while (running.load() > 0) {
      doneSignal.wait_for(lock, std::chrono::milliseconds(200));
      lock.unlock();
      progress.Tick();
      lock.lock();
    }
  }
  for (std::thread& t : threads) t.join();
  progress.End();
  return rows;
}
