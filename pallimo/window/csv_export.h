// The CSV file of one game's draws: Shift-JIS (CP932) text with CR LF lines that a Japanese
// spreadsheet opens as it is. A title row, the column headings, then one row per draw, oldest
// first. Plain data in, bytes out; the window only asks for the path and shows the notice.
#pragma once

#include <string>

#include "pallimo/check/draw_table.h"
#include "pallimo/check/game.h"

namespace tivoran::window {

// Fields on every line: 13 LOTO6, 11 MiniLOTO, 6 Numbers4, 7 Numbers3.
int CsvFieldCount(Game game);

// The whole file in CP932. The table is newest first, as the grids hold it; its rows are
// written from the last to the first, so the file runs from draw 1 to the newest draw.
std::string CsvExportBytes(Game game, const DrawTable& table);

// Writes the game's file at `path`. An existing file is replaced only once the whole new file
// is on disk; on failure it stays as it was. True when the file was written.
bool WriteCsvExport(Game game, const DrawTable& table, const std::string& path);

}  // namespace tivoran::window
