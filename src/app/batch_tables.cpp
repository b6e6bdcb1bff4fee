// pitches.csv and pitches.json: one row per clip of a batch.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include "app/batch.h"
#include "app/pitch_tables.h"
#include "workspace/files.h"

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

// Bytes that are not UTF-8 become replacement characters: the file stays valid JSON.
QString Text(const std::string& bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

QJsonValue Number(const std::string& figure) {
  double v = 0;
  if (figure.empty() || std::from_chars(figure.data(), figure.data() + figure.size(), v).ec != std::errc())
    return QJsonValue(QJsonValue::Null);
  return QJsonValue(v);
}

// How pitches.json holds a column: a string (null for none), a number (null for none), a list
// (the CSV joins it with "; "), or the low and high ends of a range, which the JSON holds as one
// pair under the name with "_range" for "_low" (null when there is no low end).
// Path: a file's path, raw in the CSV and escaped in the JSON where it is no UTF-8.
enum class Form { Text, Path, Number, List, RangeLow, RangeHigh };

using Field = std::optional<std::string>;

Field FrameRate(const PitchRow& r) { return FiguresOf(r.analysis).analysed ? Figure(r.analysis.frameRate) : ""; }
Field Frames(const PitchRow& r) {
  return FiguresOf(r.analysis).analysed ? std::to_string(r.analysis.frames) : "";
}
Field Nodes(const PitchRow& r) {
  return FiguresOf(r.analysis).analysed ? std::to_string(r.analysis.run.nodes) : "";
}
// The first or the last frame of the nodes.
Field NodeFrame(const PitchRow& r, float RunResult::*frame) {
  const ClipAnalysis& a = r.analysis;
  return FiguresOf(a).analysed && a.run.nodes > 0 ? Figure(a.run.*frame) : "";
}
Field FlightMs(const PitchRow& r) { return FiguresOf(r.analysis).found ? std::to_string(r.analysis.run.flightMs) : ""; }
// The timed flight's moments in seconds from the clip's first frame, and their difference.
Field Moment(const PitchRow& r, double FlightSpeeds::*seconds) {
  return FiguresOf(r.analysis).speeds ? Figure(r.analysis.speeds.*seconds) : "";
}
Field Speed(const PitchRow& r, float FlightSpeeds::*speed) {
  return FiguresOf(r.analysis).speeds ? Figure(r.analysis.speeds.*speed * kMph) : "";
}

// The columns of both tables, in the CSV's order; the JSON finds its members by name.
struct Column {
  const char* name;
  Form form;
  Field (*value)(const PitchRow&) = nullptr;
  std::vector<std::string> (*list)(const PitchRow&) = nullptr;  // Form::List
};
const Column kColumns[] = {
    {"file", Form::Path, [](const PitchRow& r) -> Field { return r.file; }},
    {"result", Form::Text, [](const PitchRow& r) -> Field { return RowResult(r.analysis); }},
    {"frame_rate", Form::Number, FrameRate},
    {"frames", Form::Number, Frames},
    {"nodes", Form::Number, Nodes},
    {"first_frame", Form::Number, [](const PitchRow& r) { return NodeFrame(r, &RunResult::firstFrame); }},
    {"last_frame", Form::Number, [](const PitchRow& r) { return NodeFrame(r, &RunResult::lastFrame); }},
    // The tracked nodes' span under its old name and its own; the flight, release to plate.
    {"flight_ms", Form::Number, FlightMs},
    {"tracked_ms", Form::Number, FlightMs},
    {"release_seconds", Form::Number, [](const PitchRow& r) { return Moment(r, &FlightSpeeds::releaseSeconds); }},
    {"plate_seconds", Form::Number, [](const PitchRow& r) { return Moment(r, &FlightSpeeds::plateSeconds); }},
    {"flight_seconds", Form::Number, [](const PitchRow& r) { return Moment(r, &FlightSpeeds::flightSeconds); }},
    {"release_speed_mph", Form::Number, [](const PitchRow& r) { return Speed(r, &FlightSpeeds::release); }},
    {"release_speed_mph_low", Form::RangeLow, [](const PitchRow& r) { return Speed(r, &FlightSpeeds::releaseLow); }},
    {"release_speed_mph_high", Form::RangeHigh, [](const PitchRow& r) { return Speed(r, &FlightSpeeds::releaseHigh); }},
    {"plate_speed_mph", Form::Number, [](const PitchRow& r) { return Speed(r, &FlightSpeeds::plate); }},
    {"plate_speed_mph_low", Form::RangeLow, [](const PitchRow& r) { return Speed(r, &FlightSpeeds::plateLow); }},
    {"plate_speed_mph_high", Form::RangeHigh, [](const PitchRow& r) { return Speed(r, &FlightSpeeds::plateHigh); }},
    {"warnings", Form::List, nullptr, [](const PitchRow& r) { return r.analysis.warnings; }},
    {"error", Form::Text, [](const PitchRow& r) -> Field {
       if (r.analysis.code == 1) return r.analysis.error;
       return std::nullopt;
     }},
    {"folder", Form::Path, [](const PitchRow& r) -> Field { return r.folder; }},
};

const Column* FindColumn(std::string_view name) {
  for (const Column& c : kColumns)
    if (name == c.name) return &c;
  return nullptr;
}

// The column's CSV field ("" for none).
std::string CsvText(const Column& c, const PitchRow& row) {
  if (c.form == Form::List) return JoinWarnings(c.list(row));
  return c.value(row).value_or("");
}

// The column's member of the row's JSON object, or nothing for the high end of a range.
void AddJsonMember(const Column& c, const PitchRow& row, QJsonObject& o) {
  const QJsonValue null(QJsonValue::Null);
  switch (c.form) {
    case Form::Text: {
      const Field v = c.value(row);
      o[c.name] = v ? QJsonValue(Text(*v)) : null;
      break;
    }
    case Form::Path: {
      // A path's bytes stay recoverable where they are no UTF-8 (EscapedPath).
      const Field v = c.value(row);
      o[c.name] = v ? QJsonValue(Text(EscapedPath(*v))) : null;
      break;
    }
    case Form::Number: o[c.name] = Number(c.value(row).value_or("")); break;
    case Form::List: {
      QJsonArray items;
      for (const std::string& item : c.list(row)) items.append(Text(item));
      o[c.name] = items;
      break;
    }
    case Form::RangeLow: {
      const std::string name(c.name), base = name.substr(0, name.size() - std::string_view("_low").size());
      const std::string low = c.value(row).value_or("");
      const std::string high = FindColumn(base + "_high")->value(row).value_or("");
      o[Text(base + "_range")] = low.empty() ? null : QJsonValue(QJsonArray{Number(low), Number(high)});
      break;
    }
    case Form::RangeHigh: break;
  }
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
  if (a.timingUnusable) return "timing unusable";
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

std::vector<std::string> PitchesCsvColumns() {
  std::vector<std::string> names;
  for (const Column& column : kColumns) names.push_back(column.name);
  return names;
}

std::vector<std::string> PitchesCsvFields(const PitchRow& row) {
  std::vector<std::string> fields;
  for (const Column& column : kColumns) fields.push_back(CsvText(column, row));
  return fields;
}

QJsonObject PitchesJsonObject(const PitchRow& row) {
  QJsonObject o;
  for (const Column& column : kColumns) AddJsonMember(column, row, o);
  return o;
}

std::string PitchesCsvOfFields(const std::vector<std::vector<std::string>>& rows) {
  std::string csv;
  for (const std::string& name : PitchesCsvColumns()) csv += (csv.empty() ? "" : ",") + name;
  csv += "\r\n";
  for (const std::vector<std::string>& fields : rows) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + CsvField(fields[i]);
    csv += line + "\r\n";
  }
  return csv;
}

std::string PitchesJsonOfObjects(const std::vector<QJsonObject>& rows) {
  QJsonArray clips;
  for (const QJsonObject& o : rows) clips.append(o);
  QJsonObject top;
  top["clips"] = clips;
  return QJsonDocument(top).toJson(QJsonDocument::Indented).toStdString();
}

std::string PitchesCsv(const std::vector<PitchRow>& rows) {
  std::vector<std::vector<std::string>> fields;
  for (const PitchRow& row : rows) fields.push_back(PitchesCsvFields(row));
  return PitchesCsvOfFields(fields);
}

std::string PitchesJson(const std::vector<PitchRow>& rows) {
  std::vector<QJsonObject> objects;
  for (const PitchRow& row : rows) objects.push_back(PitchesJsonObject(row));
  return PitchesJsonOfObjects(objects);
}
