/*
 * Builds the --set help as an aligned table: one sweep over the parameter registry collects rows
 * and column widths, a second pads and joins them. It also holds the version string.
 */
#include "app/help.h"

#include <algorithm>

#include "workspace/parameters.h"

#ifndef ZELVARO_VERSION
#define ZELVARO_VERSION "unknown"
#endif

const char* ZelvaroVersion() { return ZELVARO_VERSION; }

std::string SetNamesHelp() {
  struct Row {
    std::string name, value, range;
    std::string_view meaning;
  };
  std::vector<Row> rows;
  // The lengths of the headings NAME, DEFAULT and RANGE.
  size_t nameWidth = 4, valueWidth = 7, rangeWidth = 5;
  for (const ParameterInfo& p : Parameters()) {
    if (!p.settable) continue;
    Row row{std::string(p.name), DefaultText(p), RangeText(p), p.meaning};
    // Quoted before measuring, so the quotes count towards the width.
    if (p.kind == ParameterKind::String) row.value = "\"" + row.value + "\"";
    nameWidth = std::max(nameWidth, row.name.size());
    valueWidth = std::max(valueWidth, row.value.size());
    rangeWidth = std::max(rangeWidth, row.range.size());
    rows.push_back(std::move(row));
  }
  // The width must be at least the text's size, or the unsigned subtraction wraps.
  auto pad = [](const std::string& s, size_t width) { return s + std::string(width - s.size() + 2, ' '); };
  std::string text = "--set NAME=VALUE, the names (as in `zelvaro run`'s set):\n";
  text += "  " + pad("NAME", nameWidth) + pad("DEFAULT", valueWidth) + pad("RANGE", rangeWidth) + "MEANING\n";
  for (const Row& r : rows)
    text += "  " + pad(r.name, nameWidth) + pad(r.value, valueWidth) + pad(r.range, rangeWidth) +
            std::string(r.meaning) + '\n';
  return text;
}
