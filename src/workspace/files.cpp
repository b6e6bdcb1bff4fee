#include "workspace/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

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
  std::random_device random;
  const fs::path temporary =
      folder / ("." + target.filename().string() + ".tmp" + std::to_string(random()));
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return fail(std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(temporary.c_str());
    return fail(std::strerror(written ? errno : writeErrno));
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
