// The result grids: their layout per game (columns, widths, headers, which DrawRecord element
// each column shows), the painting of one cell straight from a DrawTable, the window widths per
// tab and the one-row wheel step. The four grids share one algorithm; only the tables differ.
#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pallimo/check/draw_table.h"
#include "pallimo/check/game.h"

class QFont;
class QPaintDevice;
class QPainter;
class QPixmap;

namespace tivoran::platform {
class TStringGrid;
}

namespace tivoran::window {

// The tile picture: 53 tiles of 18 x 18 side by side; balls 1-43 are tiles 0-42, digits 0-9
// tiles 43-52.
inline constexpr int kTileSize = 18;
inline constexpr int kTileCount = 53;
inline constexpr int kFirstDigitTile = 43;
inline constexpr int kHighestBall = 43;
using TileRectArray = std::array<QRect, kTileCount>;

// TileRects: tile i = left 18 i, top 0, right 18 i + 18, bottom 18.
TileRectArray MakeTileRects();
// Tile of ball n (1-43) or digit d (0-9); -1 when there is none.
int BallTile(std::int32_t ball);
int DigitTile(std::int32_t digit);

// What one game's grid shows.
struct GridLayout {
    int colCount;
    std::vector<int> colWidths;    // col 0 ...
    std::vector<QString> headers;  // row 0 texts by column
    bool balls;                    // balls (LOTO6, MiniLOTO) or digits (Numbers)
    int pickCount;                 // elements 1..pickCount in column 1
    int bonusElement;              // column 2 shows this ball; -1 when the game has none
    int firstPrizeCol;             // column c >= firstPrizeCol shows element c + prizeOffset
    int prizeOffset;
};
const GridLayout& LayoutOf(Game game);

// The form design shared by the four grids: 1 fixed row and column, rows 18 high, default
// column width 50, left 10, top 10, height 210; hidden until the first load.
inline constexpr int kGridLeft = 10;
inline constexpr int kGridTop = 10;
inline constexpr int kGridHeight = 210;
inline constexpr int kGridRowHeight = 18;
inline constexpr int kGridDefaultColWidth = 50;
// Applies that design, the game's column count and widths to `grid` (RowCount stays; the
// draw-cell handler is the caller's).
void SetUpResultGrid(platform::TStringGrid& grid, Game game);

// The DrawRecord element a prize column shows; -1 for the other columns.
int PrizeElement(Game game, int col);
// A prize as the grid writes it: the yen amount with `separator` between groups of three
// digits and one trailing blank, or " ＊" (no winner) for 0.
QString PrizeText(std::int64_t value, QChar separator);
// The system's thousands separator (a comma on a Japanese system, and where the system names
// none).
QChar SystemThousandsSeparator();

// The form's font ("メイリオ", 12 pixels high), which the grids use.
QFont FormFont();
// The font that shows `text` whole within `width` pixels on `device`: `font` itself when the
// text fits, else the same font condensed (a narrower stretch, then a smaller size).
QFont FittingFont(const QFont& font, const QString& text, int width, QPaintDevice* device);
// The width a prize may take in a cell of `cellWidth`: a small gap stays to the left line.
int PrizeTextWidth(int cellWidth);

// OnDrawCell of a result grid: paints cell (col, row) of `game` from `table` (row r >= 1 shows
// table[r - 1]) into `rect` with the colours and font the grid prepared on `painter`. Balls and
// digits are copied from `tiles` (the tile picture) through `tileRects`. Rows or values that the
// table does not hold are left empty. A prize too wide for its cell is drawn condensed, so that
// every digit shows.
void PaintResultCell(Game game, int col, int row, const QRect& rect, QPainter& painter,
                     const DrawTable& table, const QPixmap& tiles, const TileRectArray& tileRects);

// Widths that follow the active tab: client width ScrollBarWidth + W, page control one less,
// the tab's grid 31 less. Empty for a tab index outside 0-3.
struct TabWidths {
    int clientWidth;
    int pageControlWidth;
    int gridWidth;
};
std::optional<TabWidths> WidthsForTab(int tabIndex, int scrollBarWidth);

// TopRow after one wheel step: one row down or up, never above DrawCount - 9 (the ten oldest
// draws fill the view) and never below 1.
int WheelTopRow(int topRow, bool down, int drawCount);

}  // namespace tivoran::window
