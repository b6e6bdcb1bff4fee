// How many clips the memory lets a batch analyse at once.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/batch.h"
#include "runs/kept_frames_run.h"
#include "video/ffmpeg_media.h"

long long JobMemoryBytes(long long framePixels, int decoderThreads) {
  // One analysis holds its image slots and buffers, about 28 bytes a pixel, and each decoder
  // thread frames of its own, about 4 bytes a pixel; the rest is a few megabytes whatever the size.
  // The frames it keeps for the passes after the first come on top.
  return framePixels * (28 + 4LL * std::max(1, decoderThreads)) + (16LL << 20) +
         (long long)KeptFramesBound(framePixels);
}

int JobsMemoryAllows(const std::vector<long long>& framePixels, int decoderThreads, long long availableBytes) {
  if (availableBytes <= 0 || framePixels.empty()) return kNoMemoryBound;
  const long long largest = *std::max_element(framePixels.begin(), framePixels.end());
  // A fifth stays for the process itself and whatever else the machine runs meanwhile.
  const long long jobs = availableBytes / 5 * 4 / JobMemoryBytes(largest, decoderThreads);
  return int(std::clamp(jobs, 1LL, (long long)kNoMemoryBound));
}

long long MemAvailableFromMeminfo(const std::string& meminfo) {
  std::istringstream lines(meminfo);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream words(line.substr(13));
    long long kilobytes = -1;
    std::string unit;
    if (words >> kilobytes >> unit && unit == "kB" && kilobytes >= 0) return kilobytes * 1024;
    return -1;
  }
  return -1;
}

long long MemAvailableBytes() {
  std::ifstream file("/proc/meminfo");
  std::ostringstream text;
  text << file.rdbuf();
  return MemAvailableFromMeminfo(text.str());
}

std::vector<long long> ClipFramePixels(const std::vector<std::string>& clips) {
  std::vector<long long> pixels;
  for (const std::string& clip : clips) {
    // Only a regular file is opened: opening a pipe waits for a writer, for ever when there is none.
    struct stat st;
    if (stat(clip.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    FfmpegMediaSource::Failure failure;
    const auto media = FfmpegMediaSource::Open(clip, &failure, 1);
    // A clip that does not open fails by itself; one without a declared size counts as the largest.
    if (!media) continue;
    const long long declared = (long long)media->DeclaredWidth() * media->DeclaredHeight();
    pixels.push_back(declared > 0 ? std::min(declared, kMaxFramePixels) : kMaxFramePixels);
  }
  return pixels;
}

namespace {

// A number a cgroup's file holds; -1 for "max", a missing file or anything else.
long long CgroupNumber(const std::string& path) {
  std::ifstream file(path);
  std::string word;
  if (!(file >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return -1;
  errno = 0;
  const long long value = std::strtoll(word.c_str(), nullptr, 10);
  return errno == 0 ? value : -1;
}

}  // namespace

long long CgroupMemoryLeft(const std::string& root, const std::string& selfCgroup) {
  std::ifstream self(selfCgroup);
  long long left = -1;
  auto bound = [&](long long limit, long long used) {
    // cgroup v1 writes a page-rounded 2^63 for no limit.
    if (limit < 0 || limit >= (1LL << 62)) return;
    const long long here = std::max(0LL, limit - std::max(0LL, used));
    left = left < 0 ? here : std::min(left, here);
  };
  for (std::string line; std::getline(self, line);) {
    // "ID:CONTROLLERS:PATH": v2 has ID 0 and no controllers; v1 names memory among them.
    const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    bool v1 = false;
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) v1 |= name == "memory";
    if (!v1 && !(line.compare(0, a, "0") == 0 && controllers.empty())) continue;
    // The limits of the cgroup and of every one above it hold.
    for (;;) {
      const std::string folder = root + (v1 ? "/memory" : "") + (path == "/" ? "" : path);
      if (v1)
        bound(CgroupNumber(folder + "/memory.limit_in_bytes"), CgroupNumber(folder + "/memory.usage_in_bytes"));
      else
        bound(CgroupNumber(folder + "/memory.max"), CgroupNumber(folder + "/memory.current"));
      if (path.empty() || path == "/") break;
      const size_t slash = path.rfind('/');
      path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
  }
  return left;
}

long long AddressSpaceLeft() {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  std::ifstream file("/proc/self/status");
  long long usedKilobytes = 0;
  for (std::string line; std::getline(file, line);)
    if (line.rfind("VmSize:", 0) == 0) usedKilobytes = std::atoll(line.c_str() + 7);
  return std::max(1LL, (long long)limit.rlim_cur - usedKilobytes * 1024);
}

int JobsAddressSpaceAllows(const std::vector<long long>& framePixels, int decoderThreads, long long leftBytes) {
  if (leftBytes <= 0 || framePixels.empty()) return kNoMemoryBound;
  const long long largest = *std::max_element(framePixels.begin(), framePixels.end());
  // Each of a job's threads (its own, the decoder's, the read-ahead's and the bitmaps' writer)
  // reserves a stack and, the first time it allocates, an arena of the allocator: 72 MB of
  // addresses, whatever it uses of them.
  const long long perJob = JobMemoryBytes(largest, decoderThreads) + (3LL + std::max(1, decoderThreads)) * (72LL << 20);
  return int(std::clamp(leftBytes / perJob, 1LL, (long long)kNoMemoryBound));
}

int JobsTheMemoryTakes(const std::vector<std::string>& clips, int jobs, int decoderThreads, std::string* said,
                       const std::string& cgroupRoot, const std::string& selfCgroup) {
  // A container's or a scheduler's limit holds however much the machine has free.
  const long long memAvailable = MemAvailableBytes(), cgroup = CgroupMemoryLeft(cgroupRoot, selfCgroup);
  const bool byCgroup = cgroup >= 0 && (memAvailable <= 0 || cgroup < memAvailable);
  const long long available = byCgroup ? std::max(1LL, cgroup) : memAvailable, left = AddressSpaceLeft();
  auto bound = [&](const std::vector<long long>& pixels, bool* byMemory) {
    const int memory = JobsMemoryAllows(pixels, decoderThreads, available);
    const int addresses = JobsAddressSpaceAllows(pixels, decoderThreads, left);
    *byMemory = memory <= addresses;
    return std::min(memory, addresses);
  };
  bool byMemory = true;
  // The clips' sizes are looked at only when clips of the largest size would not all fit.
  if (bound({kMaxFramePixels}, &byMemory) >= jobs) return jobs;
  const int allowed = bound(ClipFramePixels(clips), &byMemory);
  if (allowed >= jobs) return jobs;
  char text[200];
  std::snprintf(text, sizeof text, "%d clips at once, as many as %s allows (%lld MB)", allowed,
                !byMemory ? "the address space left under its limit"
                : byCgroup ? "the memory left under its cgroup's limit"
                           : "the memory available",
                (byMemory ? available : left) >> 20);
  *said = text;
  return allowed;
}
