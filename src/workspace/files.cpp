#include "workspace/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// The temporaries being written, for RemovePendingTemporaries. A slot is free, being filled
// in, names a file being created, or names a file that exists; a writer that finds no free
// slot writes unregistered. Once the process is ending no temporary is created any more.
enum : int { kFree, kFilling, kCreating, kCreated };
constexpr int kPendingSlots = 32;
std::atomic<int> g_pendingState[kPendingSlots];
char g_pendingPath[kPendingSlots][4096];
std::atomic<bool> g_ending{false};

int RegisterPending(const std::string& path) {
  if (path.size() >= sizeof g_pendingPath[0]) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    int expected = kFree;
    if (g_pendingState[i].compare_exchange_strong(expected, kFilling)) {
      std::memcpy(g_pendingPath[i], path.c_str(), path.size() + 1);
      g_pendingState[i].store(kCreating);
      return i;
    }
  }
  return -1;
}

void Created(int slot) {
  if (slot >= 0) g_pendingState[slot].store(kCreated);
}

void Unregister(int slot) {
  if (slot >= 0) g_pendingState[slot].store(kFree);
}

}  // namespace

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  const std::string prefix = "." + std::string(name) + ".tmp";
  if (entry.substr(0, prefix.size()) != prefix) return false;
  for (char c : entry.substr(prefix.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

void RemovePendingTemporaries() {
  g_ending.store(true);
  // A writer on another thread that is creating its file right now has it soon (or, seeing
  // the end, does not create it); the wait is bounded for the one this signal interrupted.
  for (int waited = 0; waited < 200; ++waited) {
    bool creating = false;
    for (int i = 0; i < kPendingSlots; ++i) creating |= g_pendingState[i].load() == kCreating;
    if (!creating) break;
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  for (int i = 0; i < kPendingSlots; ++i) {
    const int state = g_pendingState[i].load();
    if (state == kCreating || state == kCreated) unlink(g_pendingPath[i]);
  }
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (path.empty()) return fail("no file name was given");
  std::error_code ec;
  if (fs::is_directory(path, ec)) return fail("it is a folder");
  if (fs::exists(path, ec) && access(path.c_str(), W_OK) != 0)
    return fail(std::strerror(errno));

  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // A name no other writer holds, even one writing the same file at the same moment. It is
  // registered before the file exists, so a signal at any moment finds it.
  std::random_device random;
  fs::path temporary;
  int fd = -1, slot = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = folder / ("." + target.filename().string() + ".tmp" + std::to_string(random()));
    slot = RegisterPending(temporary.string());
    if (g_ending.load()) {
      Unregister(slot);
      return fail("the program is ending");
    }
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      Created(slot);
      break;
    }
    const int openErrno = errno;
    Unregister(slot);
    if (openErrno != EEXIST) return fail(std::strerror(openErrno));
  }
  if (fd < 0) return fail(std::strerror(EEXIST));
  struct Registered {
    int slot;
    ~Registered() { Unregister(slot); }
  } registered{slot};
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    const int openErrno = errno;
    close(fd);
    std::remove(temporary.c_str());
    return fail(std::strerror(openErrno));
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  const int closeErrno = errno;
  if (!written || !closed) {
    std::remove(temporary.c_str());
    return fail(std::strerror(written ? closeErrno : writeErrno));
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int renameErrno = errno;
    std::remove(temporary.c_str());
    return fail(std::strerror(renameErrno));
  }
  return true;
}

std::string CurrentDirectory() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  return ec ? std::string() : here.string();
}

bool ChangeDirectory(const std::string& path) {
  return !path.empty() && chdir(path.c_str()) == 0;
}
