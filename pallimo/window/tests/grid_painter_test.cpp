// The result grids painted from the real draw histories: tiles copied where they belong,
// prizes and "no winner" placed as the grid shows them, only visible rows painted, the wheel
// step and the widths per tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <numeric>
#include <set>
#include <string>

#include "pallimo/check/record_layout.h"
#include "pallimo/window/artwork.h"
#include "pallimo/window/grid_painter.h"
#include "platform/qt/program_icon.h"
#include "platform/qt/string_grid.h"
#include "testing/test_profile.h"

namespace tivoran::window {
namespace {

// A game's DrawTable read straight from its history in data/, newest first.
DrawTable LoadHistory(Game game) {
    // Reads the whole history file, then cuts it into records of the stored length for this game.
    const std::string bytes = testing::ReadFileBytes(testing::DataPath(ResultFileName(game)));
    const auto stored = static_cast<size_t>(StoredRecordLength(game));
    DrawTable table;
    // Walks the whole records from the last one back to the first, so the table comes out in the
    // reverse of file order. The start is rounded down to a whole number of records, which drops
    // any trailing partial record. For example, with 20-byte records and a 65-byte file, end
    // starts at 60 and takes the slices 40-60, 20-40 and 0-20. The loop stops once end falls below
    // one record.
    for (size_t end = bytes.size() / stored * stored; end >= stored; end -= stored) {
        DrawRecord row;
        // Each slice is parsed into a fresh row, which is then appended, so row i of the table is
        // the i-th record counted from the end of the file.
        ParseResultRecord(game, std::string_view(bytes).substr(end - stored, stored), row);
        table.push_back(row);
    }
    return table;
}

const DrawTable& History(Game game) {
    // The four tables are loaded once, on the first call, and then shared by every test. They are
    // looked up by Index(game), so the initializer order has to follow the order that Index gives
    // the games.
    static const std::array<DrawTable, 4> tables = {
        LoadHistory(Game::Loto6), LoadHistory(Game::MiniLoto), LoadHistory(Game::Numbers4),
        LoadHistory(Game::Numbers3)};
    return tables[static_cast<size_t>(Index(game))];
}

// Row of the newest draw whose record satisfies `pred` (grid rows start at 1).
int FindRow(Game game, const std::function<bool(const DrawRecord&)>& pred) {
    const DrawTable& table = History(game);
    // The table is newest first, so the first match is the newest draw. The result is shifted by
    // one because grid row 0 is the header. Callers assert a positive result, since -1 means no
    // draw matched.
    for (size_t i = 0; i < table.size(); ++i)
        if (pred(table[i])) return static_cast<int>(i) + 1;
    return -1;
}

struct Fixture {
    // The tile picture, the rectangle of each tile and a 12-pixel font are shared by every
    // painting test, so they are built only once.
    QPixmap tiles = QPixmap::fromImage(MakeTilePicture());
    TileRectArray rects = MakeTileRects();
    QFont font = [] {
        QFont f(QStringLiteral("IPAexGothic"));
        f.setPixelSize(12);
        return f;
    }();

    // One cell painted on white with black text, as the grid prepares a data cell; `margin`
    // blank pixels to its left show what would spill out of it.
    QImage Paint(Game game, int col, int row, const DrawTable& table, int width,
                 const QFont* with = nullptr, int margin = 0) const {
        // The cell occupies x from margin to margin+width. Any ink to the left of margin is paint
        // that escaped the cell's rectangle.
        QImage image(margin + width, kGridRowHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::black);
        p.setFont(with ? *with : font);
        PaintResultCell(game, col, row, QRect(margin, 0, width, kGridRowHeight), p, table, tiles,
                        rects);
        // The painter is ended before the image is returned, so every stroke has reached it.
        p.end();
        return image;
    }
    QImage Tile(int tile) const {
        // The crop is converted to RGB32, like the painted cells and their slots, so that
        // comparing images compares pixels and not formats.
        return tiles.toImage()
            .copy(rects[static_cast<size_t>(tile)])
            .convertToFormat(QImage::Format_RGB32);
    }
};

const Fixture& F() {
    // A function-local static is built on first use, inside a running test where the application
    // object exists; a QPixmap cannot be created before that.
    static const Fixture fixture;
    return fixture;
}

// `text` in `font`, drawn with room to spare.
QImage Unbounded(const QString& text, const QFont& font) {
    // A 400-pixel canvas leaves the text room on both sides, so its ink span is the text's full
    // width with nothing clipped.
    QImage image(400, kGridRowHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
    return image;
}

QImage Slot(const QImage& cell, int left) {
    // Cuts a square of one tile's size at x = left from the top of the cell, in the same format as
    // Tile(), so the two can be compared with ==.
    return cell.copy(left, 0, kTileSize, kTileSize).convertToFormat(QImage::Format_RGB32);
}

// Columns holding any non-white pixel: [first, last], or {-1, -1} for a blank image.
std::pair<int, int> InkColumns(const QImage& image) {
    // Scans column by column and stops each column at its first inked pixel. first is set once;
    // last moves to every inked column. For example, ink only in columns 3 and 7 gives {3, 7}.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Counts the rows that hold any ink, not the span between the first and last such row.
int InkRows(const QImage& image) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                ++rows;
                break;
            }
    return rows;
}

bool IsBlank(const QImage& image) {
    // Blank means that no column holds a non-white pixel.
    return InkColumns(image).first < 0;
}

TEST(TileRects, TilesSitSideBySideInThePicture) {
    const TileRectArray rects = MakeTileRects();
    // Tiles are 18 pixels wide with no gap between them, so tile n starts at 18·n. Ball 43 is tile
    // 42, at 756; digit 0 is tile 43, at 774; digit 9 is tile 52, at 936; the 53 tiles together
    // are 954 pixels wide.
    EXPECT_EQ(rects[0], QRect(0, 0, 18, 18));
    EXPECT_EQ(rects[42].left(), 756);  // ball 43
    EXPECT_EQ(rects[42].right() + 1, 774);
    EXPECT_EQ(rects[43].left(), 774);  // digit 0
    EXPECT_EQ(rects[52].left(), 936);  // digit 9
    EXPECT_EQ(rects[52].right() + 1, 954);
    EXPECT_EQ(MakeTilePicture().size(), QSize(954, 18));
    // Balls 1..43 map to tiles 0..42 and digits 0..9 to tiles 43..52. Any value outside those
    // ranges gives -1.
    EXPECT_EQ(BallTile(1), 0);
    EXPECT_EQ(BallTile(43), 42);
    EXPECT_EQ(DigitTile(0), 43);
    EXPECT_EQ(DigitTile(9), 52);
    for (int bad : {0, 44, -1}) EXPECT_EQ(BallTile(bad), -1) << bad;
    for (int bad : {-1, 10}) EXPECT_EQ(DigitTile(bad), -1) << bad;
}

TEST(TilePicture, BallsAndDigitsAreDistinctAndLegible) {
    const QImage picture = MakeTilePicture();
    const TileRectArray rects = MakeTileRects();
    // Every tile is compared with every earlier one (1,378 pairs for 53 tiles), and each must keep
    // a white corner.
    for (int i = 0; i < kTileCount; ++i) {
        const QImage tile = picture.copy(rects[static_cast<size_t>(i)]);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(tile, picture.copy(rects[static_cast<size_t>(j)])) << i << " vs " << j;
        EXPECT_EQ(tile.pixel(0, 0), qRgb(255, 255, 255)) << "tile " << i << " corner";
    }
    // A ball is grey with a dark number; a digit tile is dark with a light digit.
    const QImage ball = picture.copy(rects[20]);
    // The rim pixel must be nearly grey, with red and blue within 8 of each other, and darker than
    // near-white.
    const QColor rim = ball.pixelColor(9, 16);
    EXPECT_LT(std::abs(rim.red() - rim.blue()), 8);
    EXPECT_LT(rim.lightness(), 230);
    int darkInk = 0;
    // At least 7 of the 96 pixels in the ball's central area must be dark.
    for (int y = 5; y < 13; ++y)
        for (int x = 3; x < 15; ++x) darkInk += ball.pixelColor(x, y).lightness() < 90;
    EXPECT_GT(darkInk, 6);
    const QImage digit = picture.copy(rects[static_cast<size_t>(DigitTile(8))]);
    // The digit tile's background, sampled at its left edge, must be dark.
    EXPECT_LT(digit.pixelColor(2, 9).lightness(), 80);
    int lightInk = 0;
    for (int y = 3; y < 15; ++y)
        for (int x = 3; x < 15; ++x) lightInk += digit.pixelColor(x, y).lightness() > 180;
    EXPECT_GT(lightInk, 6);
}

TEST(GridPainter, Loto6BallsComeFromTheirTiles) {
    const Game game = Game::Loto6;
    // Elements 1..6 are taken as the six picks. Asking for a draw with 43 makes sure the last ball
    // tile is exercised.
    const int row = FindRow(game, [](const DrawRecord& r) {
        return std::find(r.begin() + 1, r.begin() + 7, 43) != r.begin() + 7;
    });
    ASSERT_GT(row, 0) << "no LOTO6 draw with ball 43";
    const DrawRecord& record = History(game)[static_cast<size_t>(row - 1)];
    // A 115-pixel cell holds six 18-pixel tiles at a 19-pixel stride starting at x=1: slots at 1,
    // 20, …, 96, with the last ending at 113.
    const QImage cell = F().Paint(game, 1, row, History(game), 115);
    for (int i = 0; i < 6; ++i) {
        const int ball = record[static_cast<size_t>(i + 1)];
        // Ball n is drawn from tile n-1.
        EXPECT_EQ(Slot(cell, 1 + 19 * i), F().Tile(ball - 1)) << "ball " << i << " = " << ball;
    }
    // The ball tile for 43 lies at pixels 756-774 of the picture.
    EXPECT_EQ(F().Tile(42), MakeTilePicture().copy(756, 0, 18, 18));

    // In the 34-pixel bonus column, the bonus tile sits at x=7 and the seven pixels to its left
    // stay white.
    const QImage bonus = F().Paint(game, 2, row, History(game), 34);
    EXPECT_EQ(Slot(bonus, 7), F().Tile(record[7] - 1));
    EXPECT_TRUE(IsBlank(bonus.copy(0, 0, 7, 18)));
}

TEST(GridPainter, MiniLotoHasFiveBallsAndABonus) {
    const Game game = Game::MiniLoto;
    // Row 1 is the newest draw. Its five picks are elements 1..5 and its bonus is element 6; 96 =
    // 5·19 + 1 pixels fits the five slots.
    const DrawRecord& record = History(game)[0];
    const QImage cell = F().Paint(game, 1, 1, History(game), 96);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Slot(cell, 1 + 19 * i), F().Tile(record[static_cast<size_t>(i + 1)] - 1));
    const QImage bonus = F().Paint(game, 2, 1, History(game), 34);
    EXPECT_EQ(Slot(bonus, 7), F().Tile(record[6] - 1));
}

TEST(GridPainter, NumbersDigitsTouchAndComeFromTheDigitTiles) {
    // Each game's digit count is paired with it: 4 for Numbers4, 3 for Numbers3.
    for (const auto& [game, count] : {std::pair{Game::Numbers4, 4}, std::pair{Game::Numbers3, 3}}) {
        // A draw that holds both a 0 and a 9, so both ends of the digit tiles are seen.
        const int row = FindRow(game, [count = count](const DrawRecord& r) {
            const auto end = r.begin() + 1 + count;
            return std::find(r.begin() + 1, end, 0) != end &&
                   std::find(r.begin() + 1, end, 9) != end;
        });
        ASSERT_GT(row, 0);
        const DrawRecord& record = History(game)[static_cast<size_t>(row - 1)];
        // Digit tiles touch, with no gap, so the cell is exactly 18·count wide (72 or 54 pixels)
        // and digit i starts at 18·i.
        const QImage cell = F().Paint(game, 1, row, History(game), 18 * count);
        for (int i = 0; i < count; ++i) {
            const int digit = record[static_cast<size_t>(i + 1)];
            // Digit d is drawn from tile 43+d.
            EXPECT_EQ(Slot(cell, 18 * i), F().Tile(43 + digit)) << GameName(game) << " " << i;
        }
    }
    EXPECT_EQ(F().Tile(43), MakeTilePicture().copy(774, 0, 18, 18));
    EXPECT_EQ(F().Tile(52), MakeTilePicture().copy(936, 0, 18, 18));
}

TEST(GridPainter, PrizeTextHasSeparatorsAndATrailingBlank) {
    // A zero prize becomes a leading blank plus ＊. Any other amount is grouped in threes with the
    // given separator and gets one trailing blank: for example, 7000000 becomes "7,000,000 ".
    const struct {
        std::int64_t value;
        QChar separator;
        const char* text;
    } cases[] = {
        {0, ',', " ＊"},
        {5, ',', "5 "},
        {999, ',', "999 "},
        {1000, ',', "1,000 "},
        {7000000, ',', "7,000,000 "},
        {200000000, ',', "200,000,000 "},
        {123456, '.', "123.456 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrizeText(c.value, c.separator), QString::fromUtf8(c.text)) << c.value;
}

TEST(GridPainter, PrizesRightAlignedAndNoWinnerCentred) {
    const Game game = Game::Loto6;
    // Column 3 reads element 8 (see PrizeColumnsMapToTheirElements), which these finds use as the
    // tier-1 amount.
    const int width = LayoutOf(game).colWidths[3];
    const QFontMetrics metrics(F().font);

    // Tier 1 with a winner: right-aligned, one blank's width from the right edge.
    const int paid = FindRow(game, [](const DrawRecord& r) { return r[8] > 0; });
    ASSERT_GT(paid, 0);
    const QImage amount = F().Paint(game, 3, paid, History(game), width);
    const auto [first, last] = InkColumns(amount);
    const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
    // The trailing blank keeps the last ink about one blank's advance in from the right edge. The
    // 2-pixel tolerance allows for glyph bearings.
    EXPECT_NEAR(last, width - 1 - blank, 2);
    const QString text = PrizeText(History(game)[static_cast<size_t>(paid - 1)][8], ',');
    EXPECT_TRUE(text.contains(',')) << text.toStdString();
    // The ink must be as wide as the digits alone, without the blank, which shows that no digit
    // was dropped.
    EXPECT_NEAR(last - first + 1, metrics.horizontalAdvance(text.trimmed()), 3);

    // Tier 1 without a winner: " ＊" centred in the cell.
    const int none = FindRow(game, [](const DrawRecord& r) { return r[8] == 0; });
    ASSERT_GT(none, 0);
    const QImage star = F().Paint(game, 3, none, History(game), width);
    const auto [starFirst, starLast] = InkColumns(star);
    ASSERT_GE(starFirst, 0);
    // textLeft is where the centred string " ＊" begins. With cell width w, blank advance b and
    // star advance s, the star's ink runs from about (w−b−s)/2 + b to (w+b+s)/2. Its middle is
    // therefore (w+b)/2: the leading blank pushes the visible star half a blank to the right of
    // centre.
    const double textLeft = (width - metrics.horizontalAdvance(QString::fromUtf8(" ＊"))) / 2.0;
    EXPECT_GT(starFirst, textLeft + blank - 1);
    EXPECT_LT(starLast, textLeft + metrics.horizontalAdvance(QString::fromUtf8(" ＊")) + 1);
    EXPECT_NEAR((starFirst + starLast) / 2.0, width / 2.0 + blank / 2.0, 3.0);
}

// Every prize of the four real histories, painted into its cell in the form's font, shows all
// of its digits: nothing spills out of the cell, and an amount that had to be condensed is the
// same font, narrower, still right-aligned.
TEST(GridPainter, EveryRealPrizeFitsItsCell) {
    // Uses the form's own font, so the test sees the narrowing the window itself would need. The
    // 40-pixel margin catches any spill to the left.
    const QFont font = FormFont();
    constexpr int kMargin = 40;
    int condensed = 0;
    for (Game game : kAllGames) {
        const GridLayout& layout = LayoutOf(game);
        const DrawTable& table = History(game);
        // Every column from the first prize column to the last is checked.
        for (int col = layout.firstPrizeCol; col < layout.colCount; ++col) {
            const int width = layout.colWidths[static_cast<size_t>(col)];
            const auto element = static_cast<size_t>(PrizeElement(game, col));
            // Each distinct amount is painted once per column, which keeps the run short over
            // thousands of draws.
            std::set<std::int32_t> seen;
            for (size_t i = 0; i < table.size(); ++i) {
                const std::int32_t value = table[i][element];
                if (!seen.insert(value).second) continue;
                const QImage cell =
                    F().Paint(game, col, static_cast<int>(i) + 1, table, width, &font, kMargin);
                const std::string where = std::string(GameName(game)) + " draw " +
                                          std::to_string(table[i][0]) + " col " +
                                          std::to_string(col) + " " + std::to_string(value);
                // Nothing may reach the margin to the left of the cell.
                ASSERT_TRUE(IsBlank(cell.copy(0, 0, kMargin, kGridRowHeight))) << where;
                const auto [first, last] = InkColumns(cell);
                ASSERT_GT(first, kMargin) << where;  // clear of the cell's left line
                const QString text = PrizeText(value, ',');
                // Recomputes the font the painter should have picked for this text in this
                // column's text width, so the ink can be checked against it.
                const QFont used = FittingFont(font, text, PrizeTextWidth(width), nullptr);
                EXPECT_EQ(used.family(), font.family()) << where;
                // As wide as the whole text in that font: no digit was dropped at the edge.
                const auto [wholeFirst, wholeLast] = InkColumns(Unbounded(text, used));
                ASSERT_NEAR(last - first, wholeLast - wholeFirst, 1) << where;
                // A zero prize is the centred ＊, so only paid amounts are checked against the
                // right edge.
                if (value > 0) {  // right-aligned, a blank's width in from the right edge
                    const int blank = QFontMetrics(used).horizontalAdvance(QLatin1Char(' '));
                    EXPECT_NEAR(last, kMargin + width - 1 - blank, 3) << where;
                }
                // Any font other than the cell's font counts as condensed. The final check needs
                // at least one.
                if (used != font) ++condensed;
            }
        }
    }
    // The nine-digit amounts of LOTO6 at least.
    EXPECT_GT(condensed, 0);
}

TEST(GridPainter, AmountsThatFitKeepTheCellsFont) {
    const QFont font = FormFont();
    // These short texts fit in 50 pixels, so FittingFont must return the cell's font unchanged.
    for (const char* text : {"1,000 ", " ＊", "5,300 "})
        EXPECT_EQ(FittingFont(font, QString::fromUtf8(text), 50, nullptr), font) << text;
    // "135,292,500 " does not fit in 75 pixels, so a narrower font is expected, and in it the
    // whole string, blank included, must fit within 75 pixels.
    const QString wide = PrizeText(135292500, ',');
    const QFont narrow = FittingFont(font, wide, 75, nullptr);
    EXPECT_NE(narrow, font);
    EXPECT_LE(QFontMetricsF(narrow).horizontalAdvance(wide), 75.0);
}

TEST(GridPainter, PrizeColumnsMapToTheirElements) {
    // The element is the column plus an offset that depends on the game: +5 for Loto6, +4 for
    // MiniLoto, +3 for Numbers4 and +2 for Numbers3.
    EXPECT_EQ(PrizeElement(Game::Loto6, 3), 8);
    EXPECT_EQ(PrizeElement(Game::Loto6, 7), 12);
    EXPECT_EQ(PrizeElement(Game::MiniLoto, 3), 7);
    EXPECT_EQ(PrizeElement(Game::MiniLoto, 6), 10);
    EXPECT_EQ(PrizeElement(Game::Numbers4, 2), 5);
    EXPECT_EQ(PrizeElement(Game::Numbers4, 5), 8);
    EXPECT_EQ(PrizeElement(Game::Numbers3, 2), 4);
    EXPECT_EQ(PrizeElement(Game::Numbers3, 6), 8);
    // Column 1, the picks, and any column at or past colCount have no prize and give -1.
    for (Game game : kAllGames) {
        EXPECT_EQ(PrizeElement(game, 1), -1);
        EXPECT_EQ(PrizeElement(game, LayoutOf(game).colCount), -1);
        // The last prize column reads the record's last element.
        EXPECT_EQ(PrizeElement(game, LayoutOf(game).colCount - 1),
                  static_cast<int>(RecordFields(game).size()) - 1);
    }
}

TEST(GridPainter, BonusHeaderIsSmallerAndNumbersHaveNone) {
    const DrawTable& table = History(Game::Loto6);
    // Row 0 is the header row. The bonus header is compared with a plain "Bonus" drawn centred in
    // the 12-pixel font.
    QImage bonus = F().Paint(Game::Loto6, 2, 0, table, 60);
    QImage plain(60, kGridRowHeight, QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        QPainter p(&plain);
        p.setPen(Qt::black);
        p.setFont(F().font);
        p.drawText(plain.rect(), Qt::AlignCenter, QStringLiteral("Bonus"));
    }
    auto inkWidth = [](const QImage& image) {
        const auto [first, last] = InkColumns(image);
        return last - first + 1;
    };
    EXPECT_LT(inkWidth(bonus), inkWidth(plain));
    // The header's ink must be narrower than the plain word and no taller.
    EXPECT_LE(InkRows(bonus), InkRows(plain));
    EXPECT_FALSE(IsBlank(bonus));
    // It fits its 34-pixel column.
    EXPECT_LE(inkWidth(F().Paint(Game::Loto6, 2, 0, table, 34)), 32);
    EXPECT_EQ(LayoutOf(Game::Loto6).headers[2], QStringLiteral("Bonus"));
    EXPECT_EQ(LayoutOf(Game::MiniLoto).headers[2], QStringLiteral("Bonus"));
    EXPECT_EQ(LayoutOf(Game::Numbers4).headers[2], QString::fromUtf8("ｽﾄﾚｰﾄ"));
    EXPECT_EQ(LayoutOf(Game::Numbers3).headers[6], QString::fromUtf8("ミニ"));
    // A column beyond the table has no header.
    EXPECT_TRUE(IsBlank(F().Paint(Game::Numbers4, 6, 0, History(Game::Numbers4), 50)));
}

TEST(GridPainter, RowsAndValuesTheTableLacksStayEmpty) {
    // Row 1 holds an empty record, row 2 a short one with the values 12, 1 and 2, and row 4 lies
    // past the end of the table.
    const DrawTable table = {DrawRecord{}, DrawRecord{12, 1, 2}, DrawRecord(13, 0)};
    for (int col = 0; col < 8; ++col) {
        EXPECT_TRUE(IsBlank(F().Paint(Game::Loto6, col, 1, table, 120))) << col;  // no values
        EXPECT_TRUE(IsBlank(F().Paint(Game::Loto6, col, 4, table, 120))) << col;  // no row
    }
    // A short record shows what it holds and no more.
    const QImage picks = F().Paint(Game::Loto6, 1, 2, table, 115);
    // Picks 1 and 2 take the first two slots, at x=1 and x=20. Pixels 39 through 114 must be
    // empty.
    EXPECT_EQ(Slot(picks, 1), F().Tile(0));
    EXPECT_EQ(Slot(picks, 20), F().Tile(1));
    EXPECT_TRUE(IsBlank(picks.copy(39, 0, 76, 18)));
    // The prize column reads element 8, which the short record does not have, so the cell stays
    // blank.
    EXPECT_TRUE(IsBlank(F().Paint(Game::Loto6, 3, 2, table, 80)));
    // Values without a tile leave their spot empty; the others keep theirs.
    const DrawTable odd = {DrawRecord{5, 44, 0, 43, 1, 2, 3, 99, 0, 0, 0, 0, 0}};
    const QImage oddPicks = F().Paint(Game::Loto6, 1, 1, odd, 115);
    EXPECT_TRUE(IsBlank(Slot(oddPicks, 1)));
    EXPECT_TRUE(IsBlank(Slot(oddPicks, 20)));
    EXPECT_EQ(Slot(oddPicks, 39), F().Tile(42));
    EXPECT_TRUE(IsBlank(F().Paint(Game::Loto6, 2, 1, odd, 34)));
    // Of the digits 10, 3, -1 and 7, only 3 and 7 have tiles. Digit 3 takes tile 46 at x=18, while
    // the slots for 10 and -1 stay empty.
    const DrawTable oddDigits = {DrawRecord{5, 10, 3, -1, 7, 0, 0, 0, 0}};
    const QImage digits = F().Paint(Game::Numbers4, 1, 1, oddDigits, 72);
    EXPECT_TRUE(IsBlank(Slot(digits, 0)));
    EXPECT_EQ(Slot(digits, 18), F().Tile(46));
    EXPECT_TRUE(IsBlank(Slot(digits, 36)));
}

// A result grid as the window sets it up, filled from the real history.
struct ShownGrid {
    // Sets up the grid for the game, sizes it to the first tab's width for the style's scroll bar,
    // and gives it one row per draw plus the header. Each cell is painted with the shared tiles.
    explicit ShownGrid(Game game) : game_(game) {
        SetUpResultGrid(grid, game);
        grid.setFont(F().font);
        const int scrollBar = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        grid.resize(WidthsForTab(Index(game), scrollBar)->gridWidth, kGridHeight);
        grid.SetRowCount(static_cast<int>(History(game).size()) + 1);
        grid.SetOnDrawCell([this](int col, int row, const QRect& rect, QPainter& p) {
            PaintResultCell(game_, col, row, rect, p, History(game_), F().tiles, F().rects);
        });
        // The grid is shown and pending events are processed so that its layout is in place before
        // the test measures or renders it.
        grid.show();
        QApplication::processEvents();
    }
    // The grid's viewport as painted now.
    QImage Render() {
        // Renders the whole widget, then crops the viewport's rectangle, which leaves out the
        // frame and the scroll bars.
        QImage image(grid.size(), QImage::Format_RGB32);
        grid.render(&image);
        return image.copy(QRect(grid.viewport()->pos(), grid.viewport()->size()));
    }
    Game game_;
    platform::TStringGrid grid;
};

TEST(ResultGrid, PaintsOnlyTheVisibleRowsAndEveryColumnFits) {
    for (Game game : kAllGames) {
        ShownGrid shown(game);
        const int columns = LayoutOf(game).colCount;
        // Ten data rows fit, so a render paints those rows plus the header row, 11 rows across
        // every column.
        EXPECT_EQ(shown.grid.VisibleRowCount(), 10) << GameName(game);
        shown.Render();
        EXPECT_EQ(shown.grid.LastPaintedCellCount(), 11 * columns) << GameName(game);
        // The last column ends inside the grid: nothing cut off at the tab's width.
        const QRect last = shown.grid.CellRect(columns - 1, 1);
        EXPECT_LE(last.right(), shown.grid.viewport()->width() - 1) << GameName(game);
        EXPECT_EQ(last.width(), LayoutOf(game).colWidths.back());
    }
}

TEST(ResultGrid, ShowsTheNewestDrawFirstAndScrollsToTheOldest) {
    ShownGrid shown(Game::Loto6);
    const DrawTable& table = History(Game::Loto6);
    const int drawCount = static_cast<int>(table.size());
    QImage image = shown.Render();
    const QRect firstBalls = shown.grid.CellRect(1, 1);
    // Ball slots start one pixel in from the cell's left edge.
    EXPECT_EQ(image.copy(firstBalls.left() + 1, firstBalls.top(), 18, 18),
              F().Tile(table[0][1] - 1));

    // A wheel step down from the last row stops at drawCount-9, where the ten oldest draws fill
    // the grid.
    shown.grid.SetTopRow(WheelTopRow(drawCount, true, drawCount));
    EXPECT_EQ(shown.grid.TopRow(), drawCount - 9);
    image = shown.Render();
    const QRect lastBalls = shown.grid.CellRect(1, drawCount);
    ASSERT_FALSE(lastBalls.isEmpty());
    EXPECT_EQ(image.copy(lastBalls.left() + 1, lastBalls.top(), 18, 18),
              F().Tile(table.back()[1] - 1));  // draw 1
    // Even at the bottom, only the header and the ten visible rows are painted: 11 rows by 8 Loto6
    // columns.
    EXPECT_EQ(shown.grid.LastPaintedCellCount(), 11 * 8);
}

TEST(ResultGrid, WheelScrollsOneRowPerNotchWithinTheRows) {
    ShownGrid shown(Game::Numbers3);
    // Builds a vertical wheel event at a point inside the grid and sends it to the viewport. A
    // delta of -120 is one notch down and +120 one notch up.
    auto wheel = [&](int delta) {
        const QPointF at(40, 40);
        QWheelEvent event(at, shown.grid.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown.grid.viewport(), &event);
    };
    // One notch down moves the top row from 1 to 2. Two notches up then stop at row 1, with the
    // scroll bar at 0.
    wheel(-120);
    EXPECT_EQ(shown.grid.TopRow(), 2);
    wheel(120);
    wheel(120);
    EXPECT_EQ(shown.grid.TopRow(), 1);
    EXPECT_EQ(shown.grid.verticalScrollBar()->value(), 0);
    // At the last top row, a further notch down changes nothing.
    shown.grid.SetTopRow(shown.grid.MaxTopRow());
    wheel(-120);
    EXPECT_EQ(shown.grid.TopRow(), static_cast<int>(History(Game::Numbers3).size()) - 9);

    // A wheel handler takes the notch instead (the window scrolls the active grid).
    std::vector<bool> seen;
    // While the handler returns true, it takes every notch and the grid does not scroll. A -240
    // delta counts as two notches down, so the handler is called twice with true.
    shown.grid.SetOnMouseWheel([&](bool down) {
        seen.push_back(down);
        return true;
    });
    shown.grid.SetTopRow(5);
    wheel(-240);
    wheel(120);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(shown.grid.TopRow(), 5);
}

TEST(Wheel, TopRowStaysWithinTheTenOldestAndTheFirst) {
    const struct {
        // Down moves the top row by one, but never past drawCount-9: for example, 1990 becomes
        // 1991 with 2000 draws, and 1991 stays where it is. Up never goes below 1. With 10 draws
        // or fewer, everything fits and the top row stays 1; with 11 draws it can reach 2; zero
        // draws gives 1.
        int top;
        bool down;
        int drawCount;
        int expected;
    } cases[] = {
        {1990, true, 2000, 1991}, {1991, true, 2000, 1991}, {2, false, 2000, 1},
        {1, false, 2000, 1},      {1, true, 9, 1},          {1, true, 10, 1},
        {1, true, 11, 2},         {1, true, 0, 1},          {5, false, 5, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WheelTopRow(c.top, c.down, c.drawCount), c.expected)
            << c.top << (c.down ? " down " : " up ") << c.drawCount;
}

TEST(TabWidths, FollowTheActiveGame) {
    const struct {
        int tab;
        int client;
    } cases[] = {{0, 536}, {1, 433}, {2, 393}, {3, 406}};
    for (int scrollBar : {0, 17}) {
        for (const auto& c : cases) {
            const auto widths = WidthsForTab(c.tab, scrollBar);
            ASSERT_TRUE(widths);
            EXPECT_EQ(widths->clientWidth, scrollBar + c.client);
            EXPECT_EQ(widths->pageControlWidth, scrollBar + c.client - 1);
            EXPECT_EQ(widths->gridWidth, scrollBar + c.client - 31);
        }
    }
    EXPECT_EQ(WidthsForTab(0, 17)->gridWidth, 17 + 505);  // StringGrid1 at start
    // Tabs outside 0..3 give no widths.
    EXPECT_FALSE(WidthsForTab(4, 17));
    EXPECT_FALSE(WidthsForTab(-1, 17));
}

TEST(Artwork, ImagesHaveTheirSizesAndDiffer) {
    const std::vector<QPixmap> tools = MakeToolbarImages();
    // Fourteen 22×22 toolbar images, each different from the others. Index 14 is past the end and
    // gives a null pixmap.
    ASSERT_EQ(tools.size(), 14u);
    for (size_t i = 0; i < tools.size(); ++i) {
        EXPECT_EQ(tools[i].size(), QSize(22, 22)) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(tools[i].toImage(), tools[j].toImage()) << i << j;
    }
    EXPECT_TRUE(ToolbarImage(14).isNull());
    const std::vector<QPixmap> menu = MakeMenuImages();
    // Every menu image is 16×16. Index kMenuImageCount is past the end and gives a null pixmap.
    ASSERT_EQ(menu.size(), static_cast<size_t>(kMenuImageCount));
    for (const QPixmap& image : menu) EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_TRUE(MenuImage(kMenuImageCount).isNull());

    const QImage idle = MakeIdleIcon().pixmap(16, 16).toImage();
    const QImage busy = MakeBusyIcon().pixmap(16, 16).toImage();
    const auto frames = MakeAlertFrames();
    const QImage frame0 = frames[0].pixmap(16, 16).toImage();
    const QImage frame1 = frames[1].pixmap(16, 16).toImage();
    EXPECT_EQ(idle.size(), QSize(16, 16));
    // The idle tray icon is the windows' icon.
    EXPECT_EQ(idle.convertToFormat(QImage::Format_ARGB32),
              platform::ProgramIconImage(16).convertToFormat(QImage::Format_ARGB32));
    // The busy icon differs from the idle one, and the two alert frames differ from each other and
    // from the idle icon.
    EXPECT_NE(idle, busy);
    EXPECT_NE(frame0, frame1);
    EXPECT_NE(frame0, idle);
}

}  // namespace
}  // namespace tivoran::window
