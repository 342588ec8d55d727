// The fixed-width ResultRecord layouts of the four games and their file names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pallimo/check/draw_table.h"
#include "pallimo/check/game.h"

namespace tivoran {

struct RecordField {
    int position;  // 1-based
    int width;
};

// 56, 40, 34, 35 characters.
int RecordLength(Game game);
// RecordLength + 2 (CR LF).
int StoredRecordLength(Game game);
// The fields in DrawRecord order (13, 11, 9, 9).
const std::vector<RecordField>& RecordFields(Game game);
// "dat_lot6.pld" ... and the twin "tmp_lot6.pld" ...
std::string ResultFileName(Game game);
std::string TwinFileName(Game game);

// Fills `row` with the fields of one ResultRecord (the first RecordLength characters of
// `record`), in DrawRecord order; a field that does not fit or is not a number reads 0.
void ParseResultRecord(Game game, std::string_view record, DrawRecord& row);

}  // namespace tivoran
