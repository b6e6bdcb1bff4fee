// The shards' tables read back, with care, and the season's tables made of them.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "app/pitch_tables.h"
#include "app/shard.h"

namespace fs = std::filesystem;

namespace {

// The line (from 1) on which byte `at` of text stands.
int LineOf(const std::string& text, size_t at) {
  return 1 + int(std::count(text.begin(), text.begin() + long(std::min(at, text.size())), '\n'));
}

// The first line on which two texts differ.
int FirstDifferentLine(const std::string& a, const std::string& b) {
  // The four-iterator form stops at the end of the shorter text. When one text is the start of the
  // other, the line reported is the one where the shorter ends.
  const auto end = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return LineOf(a, size_t(end.first - a.begin()));
}

// RFC 4180 records ending in CR LF, as the writer makes them; false, with the line, on a
// record cut short.
bool SplitCsv(const std::string& csv, std::vector<std::vector<std::string>>* records, std::string* error) {
  size_t at = 0;
  while (at < csv.size()) {
    std::vector<std::string> fields;
    const size_t start = at;
    // One field per pass. A comma asks for another, so "a,\r\n" gives two fields, "a" and an empty
    // one.
    for (bool more = true; more;) {
      std::string field;
      if (at < csv.size() && csv[at] == '"') {
        for (++at;; ++at) {
          if (at >= csv.size()) {
            *error = "it is cut short inside a quoted field of line " + std::to_string(LineOf(csv, start));
            return false;
          }
          if (csv[at] != '"') {
            field += csv[at];
          } else if (at + 1 < csv.size() && csv[at + 1] == '"') {
            field += '"';
            ++at;
          } else {
            // Steps past the closing quote. The break skips the loop's own increment, so `at` is
            // left on the byte right after the quote.
            ++at;
            break;
          }
        }
      }
      while (at < csv.size() && csv[at] != ',' && csv.compare(at, 2, "\r\n") != 0) field += csv[at++];
      // Bytes between a closing quote and the next comma or CR LF have joined the field, so "a"b
      // reads as ab. ReadShardTable refuses such a record when it writes the fields back and
      // compares.
      fields.push_back(field);
      if (at >= csv.size()) {
        *error = "it is cut short: line " + std::to_string(LineOf(csv, start)) + " has no line end";
        return false;
      }
      more = csv[at] == ',';
      // The field ended at a comma or at CR LF, so anything but a comma is two bytes long.
      at += more ? 1 : 2;
    }
    records->push_back(std::move(fields));
  }
  return true;
}

// fromUtf8 puts a replacement character where the bytes are malformed, so such bytes come back
// changed.
bool Utf8RoundTrips(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8().toStdString() == bytes;
}

std::optional<std::string> ReadIfThere(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), {});
  // A file that would not open has failed without reaching its end, and counts as absent. An empty
  // file is present, with empty bytes.
  if (!file && !file.eof()) return std::nullopt;
  return bytes;
}

}  // namespace

// Accepts a shard's two tables only if writing the parsed values again gives the same bytes. On
// false, *error says why and *table is left as it was.
bool ReadShardTable(const std::string& csv, const std::string& json, ShardTable* table, std::string* error) {
  std::vector<std::vector<std::string>> records;
  std::string why;
  if (!SplitCsv(csv, &records, &why)) {
    *error = "the .csv: " + why;
    return false;
  }
  const std::vector<std::string> columns = PitchesCsvColumns();
  // An empty file yields no records and is refused here. Later steps find fields by their position
  // in this header, so the order must match as well as the names.
  if (records.empty() || records[0] != columns) {
    *error = "the .csv: its columns are not the ones this zelvaro writes (another version wrote it, or it was edited)";
    return false;
  }
  // PitchesCsvOfFields writes the header itself. With it gone, record r is reported as line r + 2.
  records.erase(records.begin());
  for (size_t r = 0; r < records.size(); ++r)
    if (records[r].size() != columns.size()) {
      *error = "the .csv: line " + std::to_string(r + 2) + " has " + std::to_string(records[r].size()) +
               " fields, not " + std::to_string(columns.size());
      return false;
    }
  // Catches what SplitCsv lets through, such as needless quotes: "a",b parses to the fields a and
  // b, which are written back as a,b.
  const std::string again = PitchesCsvOfFields(records);
  if (again != csv) {
    *error = "the .csv: line " + std::to_string(FirstDifferentLine(csv, again)) +
             " is not as zelvaro writes it (the file was edited)";
    return false;
  }

  QJsonParseError parsed;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parsed);
  if (parsed.error != QJsonParseError::NoError) {
    *error = "the .json: " + parsed.errorString().toStdString() + " on line " +
             std::to_string(LineOf(json, size_t(std::max(0, parsed.offset)))) + " (cut short or edited)";
    return false;
  }
  std::vector<QJsonObject> objects;
  const QJsonValue clips = document.object().value("clips");
  // toArray gives an empty array when "clips" is absent or of another type, so the loop is skipped
  // and the isArray test below refuses the table.
  for (const QJsonValue& v : clips.toArray()) {
    if (!v.isObject()) {
      *error = "the .json: its \"clips\" hold something other than objects";
      return false;
    }
    objects.push_back(v.toObject());
  }
  // Only the clips are carried over, so any other member beside them at the top level shows up as
  // a difference.
  const std::string jsonAgain = PitchesJsonOfObjects(objects);
  if (!clips.isArray() || jsonAgain != json) {
    *error = "the .json: line " + std::to_string(FirstDifferentLine(json, jsonAgain)) +
             " is not as zelvaro writes it (the file was edited)";
    return false;
  }
  if (objects.size() != records.size()) {
    *error = "the .csv holds " + std::to_string(records.size()) + " clips, the .json " +
             std::to_string(objects.size()) + " (the task ended between writing the two)";
    return false;
  }
  // The two tables hold the same clips in the same order (where the names are UTF-8, as the
  // JSON can hold them only then).
  const size_t file = size_t(std::find(columns.begin(), columns.end(), "file") - columns.begin());
  const size_t folder = size_t(std::find(columns.begin(), columns.end(), "folder") - columns.begin());
  for (size_t r = 0; r < records.size(); ++r)
    for (size_t c : {file, folder}) {
      const std::string& text = records[r][c];
      if (Utf8RoundTrips(text) && objects[r].value(QString::fromStdString(columns[c])).toString().toStdString() != text) {
        *error = "the .csv's line " + std::to_string(r + 2) + " and the .json's clip " + std::to_string(r + 1) +
                 " are not the same clip";
        return false;
      }
    }
  table->fields = std::move(records);
  table->objects = std::move(objects);
  return true;
}

CollectedSeason CollectShards(const std::string& dir, const Season& season) {
  CollectedSeason result;
  result.clips = int(season.clips.size());
  // Worked out again from the season's clip list and output folder. The names are unique even for
  // equal stems (x.zelvaro, then x-2.zelvaro), so a row's folder tells which clip it belongs to,
  // even when a file is listed twice.
  const std::vector<std::string> folders = AssignOutputFolders(season.clips, season.out);
  std::map<std::string, size_t> position;
  for (size_t i = 0; i < folders.size(); ++i) position[folders[i]] = i;
  const std::vector<std::string> columns = PitchesCsvColumns();
  const size_t fileColumn = size_t(std::find(columns.begin(), columns.end(), "file") - columns.begin());
  const size_t folderColumn = size_t(std::find(columns.begin(), columns.end(), "folder") - columns.begin());

  // One slot per clip in the season's order, so the result does not depend on the order of rows
  // within a shard's table.
  std::vector<std::vector<std::string>> fields(season.clips.size());
  std::vector<QJsonObject> objects(season.clips.size());
  std::vector<char> have(season.clips.size(), 0);
  for (int k = 0; k < season.shards; ++k) {
    const Shard shard{k, season.shards};
    const fs::path base = fs::path(dir) / kShardsFolder / ShardName(shard);
    const std::vector<size_t> mine = ShardClips(season.clips.size(), shard);
    CollectedSeason::Gap gap;
    gap.shard = k;
    const auto csv = ReadIfThere(base.string() + ".csv");
    const auto json = ReadIfThere(base.string() + ".json");
    ShardTable table;
    std::string why;
    if (!csv && !json && mine.empty()) {
      continue;  // a shard past the list's end has nothing to lose
    } else if (!csv && !json) {
      gap.why = "it has no table (" + base.string() + ".csv): it never ran, or it was lost before its first clip ended";
    } else if (!csv || !json) {
      gap.why = "it has only one of its two tables (" + base.string() + (csv ? ".json" : ".csv") + " is missing)";
    } else if (!ReadShardTable(*csv, *json, &table, &why)) {
      gap.why = base.string() + ".csv or .json cannot be taken: " + why;
    } else {
      // Every row must be one of this shard's clips, once.
      for (size_t r = 0; r < table.fields.size() && gap.why.empty(); ++r) {
        const auto at = position.find(table.fields[r][folderColumn]);
        // Clip i belongs to shard i % shards: with 10 clips in 4 shards, shard 1 owns clips 1, 5
        // and 9. The end test must come first, as it keeps the next lines from dereferencing a
        // folder that was not found.
        const bool ours = at != position.end() && at->second % size_t(season.shards) == size_t(k);
        if (!ours || table.fields[r][fileColumn] != season.clips[at->second])
          gap.why = base.string() + ".csv's line " + std::to_string(r + 2) + " is not a clip of this shard (edited?)";
        else if (have[at->second])
          gap.why = base.string() + ".csv's line " + std::to_string(r + 2) + " repeats a clip (edited?)";
        else
          have[at->second] = 1;
      }
      // Rows are moved only after the whole table has passed, so a bad line late in it leaves none
      // of its earlier rows in the season.
      if (gap.why.empty()) {
        for (size_t r = 0; r < table.fields.size(); ++r) {
          const size_t i = position[table.fields[r][folderColumn]];
          fields[i] = std::move(table.fields[r]);
          objects[i] = std::move(table.objects[r]);
        }
      } else {
        // Takes back the marks set before the bad row, so that all the shard's clips are listed as
        // missing below.
        for (size_t i : mine) have[i] = 0;
      }
    }
    for (size_t i : mine)
      if (!have[i]) gap.missing.push_back(season.clips[i]);
    // The table itself was accepted but is short: a shard of 5 clips with 3 rows lacks 2.
    if (gap.why.empty() && !gap.missing.empty())
      gap.why = "its table lacks " + std::to_string(gap.missing.size()) + " of its " + std::to_string(mine.size()) +
                " clips: its task did not finish";
    // The reason decides, not the missing list: a shard that owns no clips but has just one of its
    // two tables still leaves a gap.
    if (!gap.why.empty()) result.gaps.push_back(std::move(gap));
  }
  // A single gap withholds both tables, so no empty slot is ever written out as a row.
  if (!result.gaps.empty()) return result;
  result.whole = true;
  result.csv = PitchesCsvOfFields(fields);
  result.json = PitchesJsonOfObjects(objects);
  return result;
}
