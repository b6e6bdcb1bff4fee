#include "app/output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "workspace/files.h"

namespace fs = std::filesystem;

namespace {

std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

// What an earlier run may have left under this entry's name: one of its outputs, or a
// temporary of one (also the plot's fixed "trajectory.png.tmp" of earlier versions).
bool IsEarlierOutput(const std::string& entry, const std::vector<std::string>& outputs, bool* temporary) {
  for (const std::string& name : outputs) {
    if (entry == name) {
      *temporary = false;
      return true;
    }
    if (IsTemporaryOf(entry, name) || entry == name + ".tmp") {
      *temporary = true;
      return true;
    }
  }
  return false;
}

}  // namespace

bool CheckVideoFile(const std::string& path, FileIdentity* identity, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = "cannot open the video " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "cannot analyse " + path + ": it is " + KindOf(st.st_mode) +
             ", and the analysis reads its video twice, so it takes a regular file only";
    return false;
  }
  // Opening a regular file never waits; this only asks whether it may be read.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = "cannot open the video " + path + ": " + std::strerror(errno);
    return false;
  }
  close(fd);
  identity->device = st.st_dev;
  identity->inode = st.st_ino;
  return true;
}

OutputFolder::~OutputFolder() {
  // The folders this run made come away again when nothing was written into them; the lock
  // is still held, so no other run is writing there.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it)
    if (rmdir(it->c_str()) != 0) break;
  if (fd_ >= 0) close(fd_);
}

bool OutputFolder::Take(const std::string& folder, const std::vector<std::string>& outputs,
                        const FileIdentity& video, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder, ec);
  if (ec) return fail(ec.message());
  // Make the missing folders one by one, from the nearest one that exists.
  std::vector<fs::path> missing;
  for (fs::path at = absolute; !at.empty(); at = at.parent_path()) {
    struct stat st;
    if (stat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return fail(at.string() + " exists and is not a folder");
      break;
    }
    if (errno != ENOENT) return fail(at.string() + ": " + std::strerror(errno));
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  std::reverse(missing.begin(), missing.end());
  for (const fs::path& at : missing) {
    if (mkdir(at.c_str(), 0777) == 0) {
      made_.push_back(at.string());
    } else if (errno != EEXIST) {
      return fail(at.string() + ": " + std::strerror(errno));
    }
  }

  fd_ = open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return fail(std::strerror(errno));
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return fail("another analysis is writing into it; wait until it ends or choose another --out");
    return fail(std::string("cannot lock it: ") + std::strerror(errno));
  }
  if (access(absolute.c_str(), W_OK | X_OK) != 0) return fail(std::strerror(errno));

  // What the earlier run left, checked as a whole before anything goes.
  std::vector<std::string> earlier;
  bool earlierSummary = false;
  DIR* dir = fdopendir(dup(fd_));
  if (!dir) return fail(std::strerror(errno));
  for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
    const std::string name = entry->d_name;
    bool temporary = false;
    if (!IsEarlierOutput(name, outputs, &temporary)) continue;
    const std::string path = (absolute / name).string();
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_dev == video.device && st.st_ino == video.inode) {
      closedir(dir);
      return fail(path + " is the video itself, which the outputs would replace; choose another --out");
    }
    struct stat own;
    if (lstat(path.c_str(), &own) != 0) continue;
    if (S_ISDIR(own.st_mode)) {
      if (temporary) continue;  // not ours
      closedir(dir);
      return fail(path + " is a folder, where an output file goes");
    }
    if (name == "summary.json")
      earlierSummary = true;
    else
      earlier.push_back(path);
  }
  closedir(dir);
  // The summary first: from here on the folder claims no result.
  if (earlierSummary) earlier.insert(earlier.begin(), (absolute / "summary.json").string());
  for (const std::string& path : earlier)
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
      return fail("cannot remove the earlier " + path + ": " + std::strerror(errno));
  return true;
}
