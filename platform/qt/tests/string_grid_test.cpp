// The owner-drawn grid: which cells it asks for, where they sit, and how TopRow follows the
// scroll bar, the wheel and the row count.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <set>
#include <vector>

#include "platform/qt/string_grid.h"

namespace tivoran::platform {
namespace {

// A grid of 3 columns, rows 18 high with 1-pixel lines, 10 data rows below the header.
struct Grid {
    Grid() {
        grid.SetColCount(3);
        grid.SetDefaultRowHeight(18);
        grid.SetColWidth(0, 30);
        grid.SetColWidth(1, 40);
        grid.SetColWidth(2, 50);
        grid.SetRowCount(1001);
        grid.resize(200, 210);  // 208 inside the frame: header + 10 rows
        // Column 0 and row 0 paint grey as fixed cells; data cells get a red that varies with the
        // row, so two renders match only if the same rows appear in the same places.
        grid.SetOnDrawCell([this](int col, int row, const QRect& rect, QPainter& p) {
            asked.insert({col, row});
            p.fillRect(rect, col == 0 || row == 0 ? Qt::gray : QColor(row % 256, 0, 0));
        });
        grid.show();
        // The pending show and resize events must be handled before the tests read the visible-row
        // count or the scroll-bar range.
        QApplication::processEvents();
    }
    void Paint() {
        // Clearing first leaves only the cells this render asked for.
        asked.clear();
        QImage image(grid.size(), QImage::Format_RGB32);
        grid.render(&image);
    }
    TStringGrid grid;
    std::set<std::pair<int, int>> asked;
};

TEST(StringGrid, AsksOnlyForTheFixedAndTheVisibleCells) {
    Grid g;
    EXPECT_EQ(g.grid.VisibleRowCount(), 10);
    // Data rows are 1 to 1000 and 10 fit, so the last top row is 1000 - 10 + 1 = 991.
    EXPECT_EQ(g.grid.MaxTopRow(), 991);
    g.grid.SetTopRow(500);
    g.Paint();
    std::set<int> rows;
    for (const auto& [col, row] : g.asked) rows.insert(row);
    EXPECT_EQ(rows, (std::set<int>{0, 500, 501, 502, 503, 504, 505, 506, 507, 508, 509}));
    // Eleven rows (the header plus 500 to 509) times 3 columns gives 33.
    EXPECT_EQ(g.grid.LastPaintedCellCount(), 33);
    // x is 30 + 1 past column 0 and its line; y is 18 + 1 past the header.
    EXPECT_EQ(g.grid.CellRect(1, 500), QRect(31, 19, 40, 18));
    // x is 30 + 1 + 40 + 1 = 72.
    EXPECT_EQ(g.grid.CellRect(2, 0), QRect(72, 0, 50, 18));
    // Rows scrolled out of view and columns past the count give an empty rect.
    EXPECT_TRUE(g.grid.CellRect(1, 499).isEmpty());
    EXPECT_TRUE(g.grid.CellRect(1, 520).isEmpty());
    EXPECT_TRUE(g.grid.CellRect(3, 0).isEmpty());
}

TEST(StringGrid, TopRowStaysWithinTheRowsAndFollowsTheScrollBar) {
    Grid g;
    std::vector<int> changed;
    QObject::connect(&g.grid, &TStringGrid::TopRowChanged,
                     [&](int top) { changed.push_back(top); });
    g.grid.SetTopRow(5000);
    EXPECT_EQ(g.grid.TopRow(), 991);
    g.grid.SetTopRow(-3);
    // Row 0 is the fixed header, so the lowest top row is 1.
    EXPECT_EQ(g.grid.TopRow(), 1);
    EXPECT_TRUE(changed.empty());  // set by the program, not scrolled by the user

    g.grid.verticalScrollBar()->setValue(41);
    // The scroll-bar value is TopRow - 1.
    EXPECT_EQ(g.grid.TopRow(), 42);
    EXPECT_EQ(changed, std::vector<int>{42});

    // Fewer rows pull TopRow back; a table that fits shows from the first row.
    g.grid.SetRowCount(30);
    // 29 data rows with 10 visible gives 29 - 10 + 1 = 20, so TopRow 42 is pulled back to 20.
    EXPECT_EQ(g.grid.TopRow(), 20);
    EXPECT_EQ(g.grid.verticalScrollBar()->maximum(), 19);
    g.grid.SetRowCount(5);
    EXPECT_EQ(g.grid.TopRow(), 1);
    EXPECT_EQ(g.grid.verticalScrollBar()->maximum(), 0);
    g.Paint();
    // Header plus 4 data rows, times 3 columns.
    EXPECT_EQ(g.grid.LastPaintedCellCount(), 15);
}

TEST(StringGrid, WheelOverTheScrollBarMovesOneRowPerNotch) {
    Grid g;
    const QPointF at(5, 50);
    QWheelEvent event(at, g.grid.verticalScrollBar()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g.grid.verticalScrollBar(), &event);
    // -120 is one notch down, so TopRow goes from 1 to 2.
    EXPECT_EQ(g.grid.TopRow(), 2);
}

TEST(StringGrid, AClickGivesTheKeysAndHighlightsNoCell) {
    Grid g;
    g.grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g.grid));
    QImage before(g.grid.size(), QImage::Format_RGB32);
    g.grid.render(&before);
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                      g.grid.CellRect(1, 3).center());
    EXPECT_TRUE(g.grid.hasFocus());
    QImage focused(g.grid.size(), QImage::Format_RGB32);
    g.grid.render(&focused);
    // Clicking must leave the pixels as they were: there is no focus or selection mark.
    EXPECT_EQ(before, focused);

    std::vector<int> changed;
    QObject::connect(&g.grid, &TStringGrid::TopRowChanged,
                     [&](int top) { changed.push_back(top); });
    const struct {
        Qt::Key key;
        int topRow;
    } keys[] = {{Qt::Key_Down, 2},   {Qt::Key_PageDown, 12}, {Qt::Key_End, 991},
                {Qt::Key_Down, 991}, {Qt::Key_PageUp, 981},  {Qt::Key_Up, 980},
                {Qt::Key_Home, 1},   {Qt::Key_Up, 1}};
    for (const auto& k : keys) {
        QTest::keyClick(QApplication::focusWidget(), k.key);
        EXPECT_EQ(g.grid.TopRow(), k.topRow) << k.key;
    }
    // The clamped presses that left TopRow unchanged emit nothing.
    EXPECT_EQ(changed, (std::vector<int>{2, 12, 991, 981, 980, 1}));

    // Focus gone (another window, say): the clicked cell still shows as it did.
    g.grid.clearFocus();
    QImage unfocused(g.grid.size(), QImage::Format_RGB32);
    g.grid.render(&unfocused);
    EXPECT_EQ(before, unfocused);
}

}  // namespace
}  // namespace tivoran::platform
