// The fixed-width ResultRecord layouts of the four games and their file names.
#pragma once

#include <array>
#include <cstdint>
#include <span>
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

// The fields of each game in DrawRecord order.
inline constexpr RecordField kLoto6Fields[] = {
    {1, 4},  {5, 2},   {7, 2},  {9, 2},  {11, 2}, {13, 2}, {15, 2},
    {17, 2}, {19, 10}, {29, 9}, {38, 8}, {46, 6}, {52, 5},
};
inline constexpr RecordField kMiniLotoFields[] = {
    {1, 4}, {5, 2}, {7, 2}, {9, 2}, {11, 2}, {13, 2}, {15, 2}, {17, 8}, {25, 7}, {32, 5}, {37, 4},
};
inline constexpr RecordField kNumbers4Fields[] = {
    {1, 4}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 7}, {16, 6}, {22, 7}, {29, 6},
};
inline constexpr RecordField kNumbers3Fields[] = {
    {1, 4}, {5, 1}, {6, 1}, {7, 1}, {8, 6}, {14, 6}, {20, 6}, {26, 5}, {31, 5},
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
// The same into the RecordFields(game).size() values at `row`.
void ParseResultRecord(Game game, std::string_view record, std::int32_t* row);

}  // namespace tivoran
