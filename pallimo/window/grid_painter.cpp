/*
 * Turns each game's fixed GridLayout into painted cells. LayoutOf hands out one of four layouts
 * built once, and SetUpResultGrid applies its columns to a grid. PaintResultCell then chooses, per
 * cell, between header text, the draw number, ball or digit tiles copied from the tile picture,
 * and a prize string that FittingFont narrows until it fits. The tab-width and wheel arithmetic
 * the form uses sit alongside.
 */
#include "pallimo/window/grid_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "platform/qt/string_grid.h"

namespace tivoran::window {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Text placement of the grid: one line, vertically centred.
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kRightAligned = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
// Balls sit 1 pixel in and 1 pixel apart; the bonus ball 7 pixels in; digits touch.
constexpr int kBallInset = 1;
// Balls are laid 19 pixels apart, so six balls start at left + 1, 20, 39, 58, 77 and 96.
constexpr int kBallStep = kTileSize + 1;
constexpr int kBonusInset = 7;
constexpr double kBonusHeaderPointSize = 8.0;
constexpr int kFormFontPixelSize = 12;
// How far a too-wide prize is condensed before its size goes down instead.
constexpr int kNarrowestStretch = 70;
constexpr int kStretchStep = 5;
// A prize keeps this gap to the cell's left line, as its trailing blank keeps one on the right.
constexpr int kPrizeLeftGap = 2;
constexpr int kSmallestPixelSize = 6;

// Each entry follows GridLayout's field order; in the first, the bonus is element 7 and prize
// column 3 shows element 3 + 5 = 8.
std::array<GridLayout, 4> MakeLayouts() {
    return {{
        {8,
         {38, 115, 34, 80, 75, 63, 50, 40},
         {U("回数"), U("当選番号"), U("Bonus"), U("１等"), U("２等"), U("３等"), U("４等"),
          U("５等")},
         true,
         6,
         7,
         3,
         5},
        {7,
         {38, 96, 34, 75, 60, 50, 40},
         {U("回数"), U("当選番号"), U("Bonus"), U("１等"), U("２等"), U("３等"), U("４等")},
         true,
         5,
         6,
         3,
         4},
        {6,
         {38, 72, 68, 58, 64, 54},
         {U("回数"), U("当選番号"), U("ｽﾄﾚｰﾄ"), U("ﾎﾞｯｸｽ"), U("ｾｯﾄS"), U("ｾｯﾄB")},
         false,
         4,
         -1,
         2,
         3},
        {7,
         {38, 54, 58, 54, 54, 54, 54},
         {U("回数"), U("当選番号"), U("ｽﾄﾚｰﾄ"), U("ﾎﾞｯｸｽ"), U("ｾｯﾄS"), U("ｾｯﾄB"), U("ミニ")},
         false,
         3,
         -1,
         2,
         2},
    }};
}

// The element of `record`, when the record holds it.
std::optional<std::int32_t> Element(DrawRow record, int index) {
    // A negative index, such as PrizeElement's -1 for a column that holds no prize, yields
    // nothing, so the cell stays empty.
    if (index < 0 || static_cast<size_t>(index) >= record.size()) return std::nullopt;
    return record[static_cast<size_t>(index)];
}

void CopyTile(QPainter& painter, const QRect& target, const QPixmap& tiles,
              const TileRectArray& tileRects, int tile) {
    // BallTile and DigitTile return -1 for values outside their range, and that -1 ends here.
    if (tile < 0 || tile >= kTileCount) return;  // no tile for that value: leave the spot empty
    painter.drawPixmap(target, tiles, tileRects[static_cast<size_t>(tile)]);
}

void PaintHeader(const GridLayout& layout, int col, const QRect& rect, QPainter& painter) {
    if (col < 0 || static_cast<size_t>(col) >= layout.headers.size()) return;
    // Only games with a bonus get the 8-point header in column 2; the font is set on the caller's
    // painter and is not restored here.
    if (col == 2 && layout.bonusElement >= 0) {
        QFont small = painter.font();
        small.setPointSizeF(kBonusHeaderPointSize);
        painter.setFont(small);
    }
    painter.drawText(rect, kCentred, layout.headers[static_cast<size_t>(col)]);
}

void PaintPicks(const GridLayout& layout, DrawRow record, const QRect& rect, QPainter& painter,
                const QPixmap& tiles, const TileRectArray& tileRects) {
    int left = rect.left() + (layout.balls ? kBallInset : 0);
    const int step = layout.balls ? kBallStep : kTileSize;
    // Painting stops at the first pick the record lacks, so a short record shows only its leading
    // picks.
    for (int i = 1; i <= layout.pickCount; ++i) {
        const auto value = Element(record, i);
        if (!value) return;
        const int tile = layout.balls ? BallTile(*value) : DigitTile(*value);
        CopyTile(painter, QRect(left, rect.top(), kTileSize, rect.height()), tiles, tileRects,
                 tile);
        left += step;
    }
}

}  // namespace

TileRectArray MakeTileRects() {
    TileRectArray rects;
    for (int i = 0; i < kTileCount; ++i)
        rects[static_cast<size_t>(i)] = QRect(kTileSize * i, 0, kTileSize, kTileSize);
    return rects;
}

int BallTile(std::int32_t ball) {
    // Ball 1 maps to tile 0 and ball 43 to tile 42; 0 or 44 gives -1.
    return ball >= 1 && ball <= kHighestBall ? static_cast<int>(ball) - 1 : -1;
}

int DigitTile(std::int32_t digit) {
    // Digit 0 maps to tile 43 and digit 9 to tile 52.
    return digit >= 0 && digit <= 9 ? kFirstDigitTile + static_cast<int>(digit) : -1;
}

const GridLayout& LayoutOf(Game game) {
    // The layouts are built on the first call and kept for the rest of the run; Index(game) picks
    // the entry.
    static const std::array<GridLayout, 4> layouts = MakeLayouts();
    return layouts[static_cast<size_t>(Index(game))];
}

void SetUpResultGrid(platform::TStringGrid& grid, Game game) {
    const GridLayout& layout = LayoutOf(game);
    // The grid is hidden while it is reconfigured. Its current width is kept here and is set later
    // from WidthsForTab.
    grid.setVisible(false);
    grid.SetColCount(layout.colCount);
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.SetDefaultRowHeight(kGridRowHeight);
    grid.SetDefaultColWidth(kGridDefaultColWidth);
    for (int col = 0; col < layout.colCount; ++col)
        grid.SetColWidth(col, layout.colWidths[static_cast<size_t>(col)]);
    grid.setGeometry(kGridLeft, kGridTop, grid.width(), kGridHeight);
}

int PrizeElement(Game game, int col) {
    const GridLayout& layout = LayoutOf(game);
    // With firstPrizeCol 2 and prizeOffset 3, column 2 maps to element 5 and column 5 to element
    // 8. Columns before the first prize column, or at or past colCount, give -1.
    if (col < layout.firstPrizeCol || col >= layout.colCount) return -1;
    return col + layout.prizeOffset;
}

QString PrizeText(std::int64_t value, QChar separator) {
    if (value == 0) return U(" ＊");
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // Separators go in from the right every three digits. For 1234567 the inserts are at 4, giving
    // "1234,567", then at 1, giving "1,234,567". For 999 nothing is inserted, because pos starts
    // at 0.
    for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3) digits.insert(pos, separator);
    return (negative ? QStringLiteral("-") : QString()) + digits + QLatin1Char(' ');
}

QChar SystemThousandsSeparator() {
    const QString separator = QLocale::system().groupSeparator();
    // An empty or multi-character group separator falls back to a comma, because the result must
    // be a single QChar.
    return separator.size() == 1 ? separator.front() : QLatin1Char(',');
}

void PaintResultCell(Game game, int col, int row, const QRect& rect, QPainter& painter,
                     const DrawTable& table, const QPixmap& tiles, const TileRectArray& tileRects) {
    const GridLayout& layout = LayoutOf(game);
    if (row == 0) {
        PaintHeader(layout, col, rect, painter);
        return;
    }
    // Row r shows table[r - 1], so rows past the table's end stay empty.
    if (row < 0 || static_cast<size_t>(row - 1) >= table.size()) return;
    const DrawRow record = table[static_cast<size_t>(row - 1)];
    if (col == 0) {
        if (const auto draw = Element(record, 0))
            painter.drawText(rect, kCentred, QString::number(*draw));
        return;
    }
    if (col == 1) {
        PaintPicks(layout, record, rect, painter, tiles, tileRects);
        return;
    }
    // A game without a bonus (bonusElement -1) falls through to the prize branch in column 2.
    if (col == 2 && layout.bonusElement >= 0) {
        if (const auto bonus = Element(record, layout.bonusElement))
            CopyTile(painter,
                     QRect(rect.left() + kBonusInset, rect.top(), kTileSize, rect.height()), tiles,
                     tileRects, BallTile(*bonus));
        return;
    }
    const auto prize = Element(record, PrizeElement(game, col));
    if (!prize) return;
    const QString text = PrizeText(*prize, SystemThousandsSeparator());
    painter.setFont(
        FittingFont(painter.font(), text, PrizeTextWidth(rect.width()), painter.device()));
    // A zero prize (" ＊") is centred; amounts are right-aligned, and their trailing blank keeps
    // them off the right line.
    painter.drawText(rect, *prize == 0 ? kCentred : kRightAligned, text);
}

QFont FormFont() {
    QFont font(QStringLiteral("メイリオ"));
    font.setPixelSize(kFormFontPixelSize);
    return font;
}

QFont FittingFont(const QFont& font, const QString& text, int width, QPaintDevice* device) {
    auto fits = [&](const QFont& candidate) {
        return QFontMetricsF(candidate, device).horizontalAdvance(text) <= width;
    };
    if (fits(font)) return font;
    QFont condensed = font;
    // The stretch is tried at 95, 90, 85, 80, 75 and 70 percent, all at the original size.
    for (int stretch = 100 - kStretchStep; stretch >= kNarrowestStretch; stretch -= kStretchStep) {
        condensed.setStretch(stretch);
        if (fits(condensed)) return condensed;
    }
    // A font that cannot be condensed far enough: the narrowest stretch in smaller sizes.
    for (int size = (font.pixelSize() > 0 ? font.pixelSize() : kFormFontPixelSize) - 1;
         size >= kSmallestPixelSize; --size) {
        condensed.setPixelSize(size);
        if (fits(condensed)) return condensed;
    }
    return condensed;
}

int PrizeTextWidth(int cellWidth) {
    return cellWidth - kPrizeLeftGap;
}

std::optional<TabWidths> WidthsForTab(int tabIndex, int scrollBarWidth) {
    if (tabIndex < 0 || tabIndex >= static_cast<int>(kAllGames.size())) return std::nullopt;
    const int base = PageBaseWidth(kAllGames[static_cast<size_t>(tabIndex)]);
    // With a scroll bar 17 wide and base width W, the client is W + 17, the page control W + 16
    // and the grid W - 14.
    return TabWidths{scrollBarWidth + base, scrollBarWidth + base - 1, scrollBarWidth + base - 31};
}

int WheelTopRow(int topRow, bool down, int drawCount) {
    const int wanted = topRow + (down ? 1 : -1);
    // The upper bound keeps ten rows in view: with 30 draws TopRow stops at 21. With 10 or fewer
    // draws, drawCount - 9 is at most 1 and TopRow stays 1.
    return std::max(1, std::min(wanted, drawCount - 9));
}

}  // namespace tivoran::window
