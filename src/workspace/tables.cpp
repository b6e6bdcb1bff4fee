#include "workspace/tables.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

bool FindTable(std::string_view name, TableId* id) {
  for (size_t i = 0; i < kTableNames.size(); ++i) {
    if (kTableNames[i] == name) {
      *id = TableId(i);
      return true;
    }
  }
  return false;
}

template <typename F>
static void WithTable(TrackingTables& t, TableId id, F&& f) {
  switch (id) {
    case TableId::CandidateInformation: f(t.vtrCandidateInformation); break;
    case TableId::CandidateRelationship: f(t.vtrCandidateRelationship); break;
    case TableId::BallTrajectory: f(t.vtrBallTrajectory); break;
    case TableId::NodeInformation: f(t.vtrNodeInformation); break;
    case TableId::FineTuneNode: f(t.vtrFineTuneNode); break;
    case TableId::SplineCoordinate: f(t.vtrSplineCoordinate); break;
    case TableId::GroundCoordinate: f(t.vtrGroundCoordinate); break;
    case TableId::Coordinate3D: f(t.vtr3DCoordinate); break;
  }
}
template <typename F>
static void WithTable(const TrackingTables& t, TableId id, F&& f) {
  WithTable(const_cast<TrackingTables&>(t), id, [&](const auto& table) { f(table); });
}

void ClearTable(TrackingTables& tables, std::string_view name) {
  TableId id;
  if (!FindTable(name, &id)) return;
  WithTable(tables, id, [](auto& table) { std::decay_t<decltype(table)>().swap(table); });
}

void EmptyTables(TrackingTables& tables) {
  for (std::string_view name : kTableNames) ClearTable(tables, name);
}

size_t TableRowCount(const TrackingTables& tables, TableId id) {
  size_t rows = 0;
  WithTable(tables, id, [&](const auto& table) { rows = table.size(); });
  return rows;
}

// --- the table text ---

namespace {

// "%.2f" without the locale: rounded from the exact binary value, as printf does.
void AppendFixed2(std::string& out, float value) {
  if (std::isnan(value)) {
    out += std::signbit(value) ? "-nan" : "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 2);
  out.append(buffer, result.ptr);
}

void AppendInt(std::string& out, int32_t value) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

const char* HeaderColumns(TableId id) {
  switch (id) {
    case TableId::CandidateInformation:
    case TableId::NodeInformation:
    case TableId::FineTuneNode: return "[ID]\t[Frame]\t[X]\t[Y]";
    case TableId::CandidateRelationship:
    case TableId::BallTrajectory: return "[ID]\t[ID_A]\t[ID_B]\t[Diff]\t[VelX]\t[VelY]";
    case TableId::SplineCoordinate:
    case TableId::GroundCoordinate: return "[X]\t[Y]\t[Frame]";
    case TableId::Coordinate3D: return "[X]\t[Y]\t[Z]\t[mSec]";
  }
  return "";
}

void AppendRow(std::string& out, const CandidateRecord& r) {
  AppendInt(out, r.ID), out += '\t', AppendFixed2(out, r.Frame), out += '\t';
  AppendFixed2(out, r.X), out += '\t', AppendFixed2(out, r.Y);
}
void AppendRow(std::string& out, const RelationRecord& r) {
  AppendInt(out, r.ID), out += '\t', AppendInt(out, r.ID_A), out += '\t', AppendInt(out, r.ID_B);
  out += '\t', AppendFixed2(out, r.Diff), out += '\t', AppendFixed2(out, r.VelX), out += '\t';
  AppendFixed2(out, r.VelY);
}
void AppendRow(std::string& out, const PlanePoint& r) {
  AppendFixed2(out, r.X), out += '\t', AppendFixed2(out, r.Y), out += '\t', AppendFixed2(out, r.Frame);
}
void AppendRow(std::string& out, const SpacePoint& r) {
  AppendFixed2(out, r.X), out += '\t', AppendFixed2(out, r.Y), out += '\t', AppendFixed2(out, r.Z);
  out += '\t', AppendInt(out, r.mSec);
}

}  // namespace

std::string TableText(const TrackingTables& tables, std::string_view name) {
  TableId id;
  if (!FindTable(name, &id)) return "";
  std::string text;
  text.append(name).append(":\r\n").append(HeaderColumns(id)).append("\r\n\r\n");
  WithTable(tables, id, [&](const auto& table) {
    text.reserve(text.size() + table.size() * 40);
    for (const auto& row : table) {
      AppendRow(text, row);
      text += "\r\n";
    }
  });
  return text;
}

std::string TableFileText(const TrackingTables& tables, std::string_view name) {
  const std::string text = TableText(tables, name);
  std::string file;
  file.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') file += '\r';
    file += c;
  }
  return file;
}

// --- reading a table file ---

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The fields of a record, read one whitespace-separated token at a time.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}

  // False at the end of the text (only white space was left).
  bool NextToken(std::string_view* token) {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ == text_.size()) return false;
    const size_t start = pos_;
    while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
    *token = text_.substr(start, pos_ - start);
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool ParseInt(std::string_view token, int32_t* value) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  if (first != last && *first == '+') ++first;  // scanf's %d takes a plus sign
  auto result = std::from_chars(first, last, *value);
  return result.ec == std::errc() && result.ptr == last;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Decimal with optional sign, fraction and exponent, or nan/inf/infinity as the export writes
// them. A finite value beyond single precision is refused rather than turned into infinity;
// one too small for it becomes 0 as scanf would make it.
bool ParseFloat(std::string_view token, float* value) {
  bool negative = false;
  std::string_view body = token;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (EqualsNoCase(body, "nan")) {
    *value = negative ? -std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  if (EqualsNoCase(body, "inf") || EqualsNoCase(body, "infinity")) {
    *value = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return true;
  }
  if (body.empty() || !(body[0] == '.' || (body[0] >= '0' && body[0] <= '9'))) return false;
  double parsed = 0;
  auto result = std::from_chars(body.data(), body.data() + body.size(), parsed, std::chars_format::general);
  if (result.ptr != body.data() + body.size()) return false;
  if (result.ec == std::errc::result_out_of_range) {
    // Out of double range: too small rounds to 0, too large is refused.
    const size_t e = body.find_first_of("eE");
    if (e == std::string_view::npos || e + 1 >= body.size() || body[e + 1] != '-') return false;
    parsed = 0;
  } else if (result.ec != std::errc()) {
    return false;
  }
  // Values up to half a unit in the last place above FLT_MAX still round to FLT_MAX.
  static const double kFloatLimit = double(FLT_MAX) + std::ldexp(1.0, 103);
  if (std::fabs(parsed) >= kFloatLimit) return false;
  *value = float(negative ? -parsed : parsed);
  return true;
}

enum class Field { Int, Float };

// Reads whole records of the given field kinds; false on a malformed field or a record cut
// short by the end of the text.
template <typename Record, size_t N, typename Assign>
bool ReadRecords(FieldReader& reader, const Field (&kinds)[N], std::vector<Record>* rows, Assign assign) {
  std::string_view token;
  for (;;) {
    int32_t ints[N] = {};
    float floats[N] = {};
    for (size_t i = 0; i < N; ++i) {
      if (!reader.NextToken(&token)) return i == 0;  // the end of the file between records
      const bool ok = kinds[i] == Field::Int ? ParseInt(token, &ints[i]) : ParseFloat(token, &floats[i]);
      if (!ok) return false;
    }
    Record row;
    assign(row, ints, floats);
    rows->push_back(row);
  }
}

constexpr Field I = Field::Int, F = Field::Float;

bool ReadTableRecords(FieldReader& reader, TableId id, TrackingTables* out) {
  auto candidate = [](CandidateRecord& r, const int32_t* i, const float* f) {
    r = {i[0], f[1], f[2], f[3]};
  };
  auto relation = [](RelationRecord& r, const int32_t* i, const float* f) {
    r = {i[0], i[1], i[2], f[3], f[4], f[5]};
  };
  auto plane = [](PlanePoint& r, const int32_t*, const float* f) { r = {f[0], f[1], f[2]}; };
  auto space = [](SpacePoint& r, const int32_t* i, const float* f) { r = {f[0], f[1], f[2], i[3]}; };
  static const Field kCandidate[] = {I, F, F, F};
  static const Field kRelation[] = {I, I, I, F, F, F};
  static const Field kPlane[] = {F, F, F};
  static const Field kSpace[] = {F, F, F, I};
  switch (id) {
    case TableId::CandidateInformation: return ReadRecords(reader, kCandidate, &out->vtrCandidateInformation, candidate);
    case TableId::NodeInformation: return ReadRecords(reader, kCandidate, &out->vtrNodeInformation, candidate);
    case TableId::FineTuneNode: return ReadRecords(reader, kCandidate, &out->vtrFineTuneNode, candidate);
    case TableId::CandidateRelationship: return ReadRecords(reader, kRelation, &out->vtrCandidateRelationship, relation);
    case TableId::BallTrajectory: return ReadRecords(reader, kRelation, &out->vtrBallTrajectory, relation);
    case TableId::SplineCoordinate: return ReadRecords(reader, kPlane, &out->vtrSplineCoordinate, plane);
    case TableId::GroundCoordinate: return ReadRecords(reader, kPlane, &out->vtrGroundCoordinate, plane);
    case TableId::Coordinate3D: return ReadRecords(reader, kSpace, &out->vtr3DCoordinate, space);
  }
  return false;
}

}  // namespace

int ImportTableText(TrackingTables& tables, std::string_view name, std::string_view file) {
  // Some editors on Windows put a UTF-8 byte-order mark in front of what they save.
  if (file.substr(0, 3) == "\xEF\xBB\xBF") file.remove_prefix(3);
  // The tag: everything before the first ':' of the first line.
  size_t pos = 0;
  while (pos < file.size() && file[pos] != ':' && file[pos] != '\n') ++pos;
  if (pos == file.size() || file[pos] != ':') return kFormatError;
  if (file.substr(0, pos) != name) return kOtherTable;
  TableId id;
  if (!FindTable(name, &id)) return kOtherTable;
  // The rest of line 1, line 2 and line 3.
  ++pos;
  for (int lineEnds = 0; lineEnds < 3; ++pos) {
    if (pos == file.size()) return kFormatError;
    if (file[pos] == '\n') ++lineEnds;
  }
  // Read into a fresh table; the old one is replaced only when the whole file was read.
  TrackingTables fresh;
  FieldReader reader(file.substr(pos));
  if (!ReadTableRecords(reader, id, &fresh)) return kFormatError;
  WithTable(tables, id, [&](auto& table) {
    WithTable(fresh, id, [&](auto& read) {
      if constexpr (std::is_same_v<decltype(table), decltype(read)>) table.swap(read);
    });
  });
  return kImported;
}
