// pitches.csv and pitches.json: one row per clip of a batch.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>

#include "app/batch.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMph = kMphPerMetrePerSecond;

// Three decimals at most, trailing zeros dropped; "" when it is no number.
std::string Figure(double v) {
  if (!std::isfinite(v)) return "";
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
  std::string s(buffer, r.ptr);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// A row's figures: numbers only where the analysis made them.
struct Figures {
  bool analysed = false;  // the clip was opened and its tables written
  bool found = false;     // a route
  bool speeds = false;
};

Figures FiguresOf(const ClipAnalysis& a) {
  Figures f;
  f.analysed = a.code == 0 || a.code == 3;
  f.found = a.code == 0;
  f.speeds = f.found && a.speeds.valid;
  return f;
}

std::string JoinWarnings(const std::vector<std::string>& warnings) {
  std::string joined;
  for (const std::string& w : warnings) joined += (joined.empty() ? "" : "; ") + w;
  return joined;
}

const char* const kColumns[] = {"file",
                                "result",
                                "frame_rate",
                                "frames",
                                "nodes",
                                "first_frame",
                                "last_frame",
                                "flight_ms",
                                "release_speed_mph",
                                "release_speed_mph_low",
                                "release_speed_mph_high",
                                "plate_speed_mph",
                                "plate_speed_mph_low",
                                "plate_speed_mph_high",
                                "warnings",
                                "error",
                                "folder"};

// Bytes that are not UTF-8 become replacement characters: the file stays valid JSON.
QString Text(const std::string& bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

QJsonValue Number(const std::string& figure) {
  double v = 0;
  if (figure.empty() || std::from_chars(figure.data(), figure.data() + figure.size(), v).ec != std::errc())
    return QJsonValue(QJsonValue::Null);
  return QJsonValue(v);
}

// The row's fields in the columns' order, as text ("" for none).
std::vector<std::string> Fields(const PitchRow& row) {
  const ClipAnalysis& a = row.analysis;
  const Figures f = FiguresOf(a);
  const FlightSpeeds& s = a.speeds;
  auto speed = [&](double v) { return f.speeds ? Figure(v * kMph) : std::string(); };
  return {row.file,
          RowResult(a),
          f.analysed ? Figure(a.frameRate) : "",
          f.analysed ? std::to_string(a.frames) : "",
          f.analysed ? std::to_string(a.run.nodes) : "",
          f.analysed && a.run.nodes > 0 ? Figure(a.run.firstFrame) : "",
          f.analysed && a.run.nodes > 0 ? Figure(a.run.lastFrame) : "",
          f.found ? std::to_string(a.run.flightMs) : "",
          speed(s.release),
          speed(s.releaseLow),
          speed(s.releaseHigh),
          speed(s.plate),
          speed(s.plateLow),
          speed(s.plateHigh),
          JoinWarnings(a.warnings),
          a.code == 1 ? a.error : "",
          row.folder};
}

}  // namespace

std::vector<std::string> AssignOutputFolders(const std::vector<std::string>& clips, const std::string& out) {
  std::set<std::string> taken;
  std::vector<std::string> folders;
  for (const std::string& clip : clips) {
    const std::string stem = fs::path(clip).stem().string();
    std::string name = stem + ".zelvaro";
    for (int n = 2; taken.count(name); ++n) name = stem + "-" + std::to_string(n) + ".zelvaro";
    taken.insert(name);
    folders.push_back((fs::path(out) / name).string());
  }
  return folders;
}

JobShare ShareCores(int jobsAsked, int clips, int cores) {
  JobShare share;
  cores = std::max(1, cores);
  share.jobs = std::max(1, std::min(jobsAsked > 0 ? jobsAsked : cores, std::max(1, clips)));
  share.decoderThreads = std::max(1, cores / share.jobs);
  return share;
}

std::string RowResult(const ClipAnalysis& a) {
  if (a.code == 1 && a.outOfMemory) return "out of memory";
  if (a.code == 1) return a.run.outcome == RunOutcome::CouldNotOpen ? "could not open" : "could not write";
  return OutcomeText(a.run.outcome);
}

int BatchExitCode(const std::vector<PitchRow>& rows) {
  int code = 0;
  for (const PitchRow& r : rows) {
    if (r.analysis.code == 1) return 1;
    if (r.analysis.code == 3) code = 3;
  }
  return code;
}

std::string PitchesCsv(const std::vector<PitchRow>& rows) {
  std::string csv;
  for (const char* column : kColumns) csv += (csv.empty() ? "" : ",") + std::string(column);
  csv += "\r\n";
  for (const PitchRow& row : rows) {
    std::string line;
    for (const std::string& field : Fields(row)) line += (line.empty() ? "" : ",") + CsvField(field);
    csv += line + "\r\n";
  }
  return csv;
}

std::string PitchesJson(const std::vector<PitchRow>& rows) {
  QJsonArray clips;
  for (const PitchRow& row : rows) {
    const std::vector<std::string> fields = Fields(row);
    const ClipAnalysis& a = row.analysis;
    const QJsonValue null(QJsonValue::Null);
    QJsonObject o;
    o["file"] = Text(row.file);
    o["folder"] = Text(row.folder);
    o["result"] = Text(fields[1]);
    for (size_t i = 2; i <= 7; ++i) o[kColumns[i]] = Number(fields[i]);
    o["release_speed_mph"] = Number(fields[8]);
    o["release_speed_mph_range"] = fields[9].empty() ? null : QJsonValue(QJsonArray{Number(fields[9]), Number(fields[10])});
    o["plate_speed_mph"] = Number(fields[11]);
    o["plate_speed_mph_range"] = fields[12].empty() ? null : QJsonValue(QJsonArray{Number(fields[12]), Number(fields[13])});
    QJsonArray warnings;
    for (const std::string& w : a.warnings) warnings.append(Text(w));
    o["warnings"] = warnings;
    o["error"] = a.code == 1 ? QJsonValue(Text(a.error)) : null;
    clips.append(o);
  }
  QJsonObject top;
  top["clips"] = clips;
  return QJsonDocument(top).toJson(QJsonDocument::Indented).toStdString();
}
