#include "results/output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "workspace/files.h"

namespace fs = std::filesystem;

bool IsZelvaroSummaryText(const std::string& bytes) {
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
  for (const char* key : {"video", "result", "frame_rate_origin", "spline_rows", "rows_3d", "nodes"})
    if (!o.contains(key)) return false;
  return true;
}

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

// Makes the missing folders of path one by one, from the nearest one that exists; *made
// receives those this call made.
bool MakeMissingFolders(const fs::path& path, std::vector<std::string>* made, std::string* error) {
  std::vector<fs::path> missing;
  for (fs::path at = path; !at.empty(); at = at.parent_path()) {
    struct stat st;
    if (stat(at.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) break;
      *error = at.string() + " exists and is not a folder";
      return false;
    }
    if (errno != ENOENT) {
      *error = at.string() + ": " + std::strerror(errno);
      return false;
    }
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (mkdir(it->c_str(), 0777) == 0) {
      made->push_back(it->string());
    } else if (errno != EEXIST) {
      *error = it->string() + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

const char kMarkerText[] =
    "This folder holds the outputs of zelvaro analyze. The next analysis into it replaces them;\n"
    "other files here are left alone.\n";

// Whether a summary.json is one Zelvaro wrote: a folder of versions before the marker is
// known by it.
bool IsZelvaroSummary(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  std::string bytes;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 20)) {
    bytes.resize(size_t(st.st_size));
    const ssize_t got = read(fd, bytes.data(), bytes.size());
    bytes.resize(got > 0 ? size_t(got) : 0);
  }
  close(fd);
  return IsZelvaroSummaryText(bytes);
}

// Whether a table text file is one Zelvaro wrote: its title line ("Node Information:") and
// its column line ("[ID]\t..."), with the table files' line ends. An earlier version's run that
// was killed after removing its summary left such tables and no summary.
bool IsZelvaroTable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char head[256];
  struct stat st;
  const ssize_t got = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? read(fd, head, sizeof head) : -1;
  close(fd);
  if (got <= 0) return false;
  const std::string text(head, size_t(got));
  const size_t end = text.find(":\r\r\n[ID]\t");
  return end != std::string::npos && end > 0 && text.find('\n') > end;
}

// Whether the folder holds the marker and nothing else.
bool OnlyMarker(const std::string& folder) {
  std::error_code ec;
  int entries = 0;
  bool marker = false;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    ++entries;
    marker |= entry.path().filename() == kOutputMarker;
  }
  return !ec && entries == 1 && marker;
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
  // The folders this run made come away again when nothing was written into them, but only
  // while this run holds the lock: a folder it made may be another run's by now.
  if (locked_ && !made_.empty()) {
    if (marked_ && OnlyMarker(folder_)) unlink((fs::path(folder_) / kOutputMarker).c_str());
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (rmdir(it->c_str()) != 0) break;
  }
  if (fd_ >= 0) close(fd_);
}

bool OutputFolder::Lock(const std::string& folder, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder, ec);
  if (ec) return fail(ec.message());
  // Make the missing folders, lock the folder, and make sure the lock is on the folder that is
  // there now (another run may have removed the one just opened: it made it and failed).
  for (int attempt = 0;; ++attempt) {
    if (!MakeMissingFolders(absolute, &made_, error)) return false;
    fd_ = open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT && attempt < 2) continue;
    if (fd_ < 0) return fail(std::strerror(errno));
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return fail("another analysis is writing into it; wait until it ends or choose another --out");
      return fail(std::string("cannot lock it: ") + std::strerror(errno));
    }
    struct stat held, there;
    if (fstat(fd_, &held) == 0 && stat(absolute.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
        held.st_ino == there.st_ino)
      break;
    close(fd_);
    fd_ = -1;
    if (attempt == 2) return fail("it was removed while this run took it");
  }
  locked_ = true;
  if (access(absolute.c_str(), W_OK | X_OK) != 0) return fail(std::strerror(errno));

  return true;
}

bool OutputFolder::Take(const std::string& folder, const std::vector<std::string>& outputs,
                        const FileIdentity& video, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  folder_ = folder;
  outputs_ = outputs;
  if (!Lock(folder, error)) return false;

  // What the folder holds, checked as a whole before anything goes.
  std::vector<std::string> earlier, entries;
  std::string userOutput;  // the first output name found, for the refusal
  bool earlierSummary = false;
  bool ownTable = false;  // an earlier version's table, beside no summary
  const int listing = dup(fd_);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!dir) {
    const int why = errno;
    if (listing >= 0) close(listing);
    return fail(std::strerror(why));
  }
  for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool temporary = false;
    const bool output = IsEarlierOutput(name, outputs, &temporary);
    // A leftover temporary is Zelvaro's own: it does not make the folder the user's.
    if (!temporary) entries.push_back(name);
    if (name == kOutputMarker) {
      struct stat st;
      marked_ = lstat((fs::path(folder) / name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
      continue;
    }
    if (!output) continue;
    const std::string path = (fs::path(folder) / name).string();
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
    if (!temporary && (userOutput.empty() || name < userOutput)) userOutput = name;
    if (!temporary && !ownTable && name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
      ownTable = IsZelvaroTable(path);
    if (name == "summary.json")
      earlierSummary = true;
    else
      earlier.push_back(path);
  }
  closedir(dir);
  const std::string summaryPath = (fs::path(folder) / "summary.json").string();
  const bool ours = marked_ || (earlierSummary ? IsZelvaroSummary(summaryPath) : ownTable);
  if (!ours && !entries.empty()) {
    std::sort(entries.begin(), entries.end());
    const std::string& named = userOutput.empty() ? entries.front() : userOutput;
    return fail("it holds " + named + ", which Zelvaro did not write; choose an empty or a new folder");
  }
  // The summary first: from then on the folder claims no result.
  if (earlierSummary) earlier.insert(earlier.begin(), summaryPath);
  earlier_ = std::move(earlier);
  return true;
}

bool OutputFolder::Clear(std::string* error) {
  if (!marked_) {
    std::string why;
    if (!WriteFileAtomically((fs::path(folder_) / kOutputMarker).string(), kMarkerText, &why)) {
      *error = "cannot write " + (fs::path(folder_) / kOutputMarker).string() + ": " + why;
      return false;
    }
    marked_ = true;
  }
  for (const std::string& path : earlier_)
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      *error = "cannot remove the earlier " + path + ": " + std::strerror(errno);
      return false;
    }
  earlier_.clear();
  cleared_ = true;
  return true;
}

void OutputFolder::RemoveOutputs() {
  // Before Clear the outputs there are the earlier run's, which stay.
  if (!locked_ || !cleared_) return;
  for (const std::string& name : outputs_) unlink((fs::path(folder_) / name).c_str());
}
