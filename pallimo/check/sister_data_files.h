// The data files of the maker's five sister prediction programs: one game's whole DrawTable as
// fixed-width lines, oldest draw first, each ending in CR LF. LOTO6 and MiniLOTO lines are the
// game's ResultRecord followed by blanks; the Numbers lines carry the ClassMark after the draw
// number.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pallimo/check/draw_table.h"
#include "pallimo/check/game.h"

namespace tivoran {

struct SisterDataFile {
    int sisterIndex;
    const char* productKey;  // "CARVELLE", ...
    Game game;
    const char* dataFile;  // "dat_loto.cvl", ...
    const char* twinFile;  // "tmp_loto.cvl", ...
    int trailingBlanks;    // blanks before CR LF
    bool classMark;        // the Numbers lines: ClassMark after the draw number
    int failureNotice;     // ShowNotice kind when the file cannot be written
    int launchKind;        // LaunchTarget kind that starts the program
};

// The file of SisterIndex 1 (Brisolde) to 5 (Dembrey); nullptr for any other index.
const SisterDataFile* FindSisterDataFile(int sisterIndex);

// By how many different values the drawn digits take: "$" all equal or two values for
// Numbers4, all equal for Numbers3; "*" one value fewer than digits (exactly one pair);
// a blank when every digit differs.
char ClassMark(std::span<const std::int32_t> digits);

// 60, 50, 39, 39 and 38 bytes, CR LF included.
int SisterLineLength(const SisterDataFile& file);
// One line for one row: every field written with FormatFixed at its ResultRecord width.
std::string SisterDataLine(const SisterDataFile& file, DrawRow row);
std::string SisterDataLine(const SisterDataFile& file, const DrawRecord& row);
// The whole file: the table is newest first, the file oldest first.
std::string SisterDataBytes(const SisterDataFile& file, const DrawTable& table);

}  // namespace tivoran
