// The batch's table writer in its two halves: the cells of each clip's row, and the two tables
// made of rows of cells. A batch writes its rows' cells at once; `zelvaro collect` reads the
// cells back from the shards' tables and makes the season's tables with the same functions,
// so the two agree byte for byte, whatever columns the writer has.
#pragma once

#include <QtCore/QJsonObject>

#include <string>
#include <vector>

#include "app/batch.h"

// pitches.csv's column names, in order.
std::vector<std::string> PitchesCsvColumns();
// The row's CSV fields, unquoted, one per column.
std::vector<std::string> PitchesCsvFields(const PitchRow& row);
// The row's object of pitches.json.
QJsonObject PitchesJsonObject(const PitchRow& row);

// pitches.csv: the header, then each row's fields quoted as RFC 4180 says, lines ending CR LF.
std::string PitchesCsvOfFields(const std::vector<std::vector<std::string>>& rows);
// pitches.json: {"clips": [the objects]}, indented.
std::string PitchesJsonOfObjects(const std::vector<QJsonObject>& rows);
