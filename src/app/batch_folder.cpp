// The batch's own folder: locked while the batch runs, its tables rewritten as clips finish,
// and the inputs checked against everything the batch writes.
#include <sys/stat.h>

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/batch.h"
#include "workspace/files.h"

namespace fs = std::filesystem;

namespace {

const char* const kTables[] = {"pitches.csv", "pitches.json"};

bool ReadSmallFile(const std::string& path, std::string* bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > (64u << 20)) return false;
  std::ifstream file(path, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(file), {});
  return bool(file) || file.eof();
}

}  // namespace

bool IsBatchTableText(const std::string& name, const std::string& bytes) {
  if (name == "pitches.csv") return bytes.rfind(PitchesCsv({}), 0) == 0;
  return QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object().value("clips").isArray();
}

bool BatchFolder::Take(const std::string& folder, std::string* error) {
  folder_ = folder;
  if (!lock_.Lock(folder, error)) return false;
  // Only tables a batch wrote go; a file of the user's under a table's name refuses the batch.
  std::vector<std::string> earlier;
  for (const char* name : kTables) {
    const std::string path = (fs::path(folder) / name).string();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string bytes;
    if (!ReadSmallFile(path, &bytes) || !IsBatchTableText(name, bytes)) {
      *error = std::string("it holds ") + name + ", which Zelvaro did not write; choose another --out";
      return false;
    }
    earlier.push_back(path);
  }
  // From here on the folder's tables claim no clip: they come back as the clips finish.
  for (const std::string& path : earlier)
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      *error = "cannot remove the earlier " + path + ": " + std::strerror(errno);
      return false;
    }
  return true;
}

bool BatchFolder::WriteTables(const std::vector<PitchRow>& rows, std::string* error) {
  for (const auto& [name, text] : {std::pair{kTables[0], PitchesCsv(rows)}, std::pair{kTables[1], PitchesJson(rows)}}) {
    const std::string path = (fs::path(folder_) / name).string();
    std::string why;
    if (!WriteFileAtomically(path, text, &why)) {
      *error = "cannot write " + path + ": " + why;
      return false;
    }
  }
  return true;
}

bool CheckInputsAgainstOutputs(const std::vector<std::string>& clips, const std::vector<std::string>& folders,
                               const std::string& out, std::string* error) {
  // Every path the batch writes, by the identity of what is there now.
  std::map<std::pair<dev_t, ino_t>, std::string> written;
  auto note = [&](const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) written.emplace(std::pair{st.st_dev, st.st_ino}, path);
  };
  for (const char* name : kTables) note((fs::path(out) / name).string());
  for (const std::string& folder : folders) {
    note((fs::path(folder) / kOutputMarker).string());
    for (const std::string& name : AnalysisOutputNames()) note((fs::path(folder) / name).string());
  }
  for (const std::string& clip : clips) {
    struct stat st;
    if (stat(clip.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // its row will say why
    const auto at = written.find({st.st_dev, st.st_ino});
    if (at == written.end()) continue;
    *error = "the clip " + clip + " is " + at->second +
             ", which this batch would replace; move the clip or choose another --out";
    return false;
  }
  return true;
}
