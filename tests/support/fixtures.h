// Shared test helpers: a scratch folder, a workspace wired to a headless front end, files.
#pragma once

#include <filesystem>
#include <string>

#include "app/headless.h"
#include "workspace/workspace.h"

// A fresh folder under the system's temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A workspace initialised as at start-up, talking to a quiet headless front end.
struct TestWorkspace {
  HeadlessFrontend ui;
  Workspace ws;
  TestWorkspace();
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
