/*
 * Sets up and removes what tests need around them: scratch folders, a quiet workspace and
 * whole-file access.
 */
#include "support/fixtures.h"

#include <fstream>
#include <random>
#include <sstream>

TempDir::TempDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("zelvaro-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code, a failed removal is not thrown out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TestWorkspace::TestWorkspace() {
  ui.echoMessages = false;
  // The pointer refers to this object's own ui, which is declared first and so outlives ws.
  ws.ui = &ui;
  InitializeWorkspace(ws);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}
