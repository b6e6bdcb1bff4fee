// libFuzzer target: reading what an earlier run left in a folder, as the next run looks at it
// before it replaces anything: a summary.json, and a batch's pitches.csv and pitches.json. The
// first byte picks which; the rest is the file. A fourth choice writes a batch's tables for a
// clip whose path is the rest: both are known as a batch's again, and the JSON's path gives
// the path's bytes back.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/batch.h"
#include "results/output_folder.h"

namespace {

// EscapedPath read back: "\\" a backslash, "\xHH" the byte HH.
std::string Unescaped(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x') {
      bytes += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      __builtin_trap();  // a backslash EscapedPath does not write
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: IsZelvaroSummaryText(bytes); break;
    case 1: IsBatchTableText("pitches.csv", bytes); break;
    case 2: IsBatchTableText("pitches.json", bytes); break;
    default: {
      PitchRow row;
      row.file = bytes;
      row.folder = bytes + ".zelvaro";
      const std::string json = PitchesJson({row});
      if (!IsBatchTableText("pitches.csv", PitchesCsv({row})) || !IsBatchTableText("pitches.json", json))
        __builtin_trap();
      const QJsonObject clip =
          QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["clips"].toArray()[0].toObject();
      if (Unescaped(clip["file"].toString().toStdString()) != row.file) __builtin_trap();
      if (Unescaped(clip["folder"].toString().toStdString()) != row.folder) __builtin_trap();
    }
  }
  return 0;
}
