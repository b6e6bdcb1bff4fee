#include "workspace/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include <atomic>
#include <cerrno>
#include <cstdint>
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

namespace {

// The length of the valid UTF-8 sequence at the start of bytes (overlong forms, surrogates and
// code points past U+10FFFF are not valid), or 0.
size_t Utf8SequenceLength(std::string_view bytes) {
  const auto b = [&](size_t i) { return i < bytes.size() ? uint8_t(bytes[i]) : 0; };
  const uint8_t lead = b(0);
  if (lead < 0x80) return 1;
  size_t length;
  uint32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
  else return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (b(i) & 0x3F);
  }
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

std::string EscapedPath(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\\') {
      text += "\\\\";
      ++i;
      continue;
    }
    const size_t n = Utf8SequenceLength(bytes.substr(i));
    if (n > 0) {
      text.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    static const char kHex[] = "0123456789abcdef";
    const uint8_t byte = uint8_t(bytes[i++]);
    text += "\\x";
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}
