// TForm1's result grids: the cell painting, the widths that follow the active tab and the
// wheel. What a cell shows and how wide a tab is are decided in grid_painter.
#include <QPainter>
#include <QTabWidget>
#include <QWheelEvent>

#include "pallimo/check/shared_state.h"
#include "pallimo/window/grid_painter.h"
#include "pallimo/window/pallimo_form.h"
#include "platform/qt/string_grid.h"

namespace tivoran {

namespace {
constexpr int kClientHeight = 309;
constexpr int kWheelNotch = 120;
}  // namespace

void TForm1::SetClientWidth(int width) {
    // The window is as wide as its tab needs, and the user does not resize it.
    setFixedSize(width, kClientHeight);
}

void TForm1::SetTabGridWidths(int scrollBarWidth) {
    dataWindow_.gridScrollBarWidth = scrollBarWidth;
    if (!DataWindowBuilt()) return;
    for (int tab = 0; tab < 4; ++tab) {
        if (const auto widths = window::WidthsForTab(tab, scrollBarWidth))
            StringGrids[tab]->setFixedWidth(widths->gridWidth);
    }
}

void TForm1::PaintGridCell(Game game, int col, int row, const QRect& rect, QPainter& canvas) {
    // The grid is hidden while the worker rebuilds this table, so it is not read half-built.
    window::PaintResultCell(game, col, row, rect, canvas, Shared().drawTables[Index(game)], Image1,
                            TileRects);
}

void TForm1::StringGrid1DrawCell(int col, int row, const QRect& rect, QPainter& canvas) {
    PaintGridCell(Game::Loto6, col, row, rect, canvas);
}
void TForm1::StringGrid2DrawCell(int col, int row, const QRect& rect, QPainter& canvas) {
    PaintGridCell(Game::MiniLoto, col, row, rect, canvas);
}
void TForm1::StringGrid3DrawCell(int col, int row, const QRect& rect, QPainter& canvas) {
    PaintGridCell(Game::Numbers4, col, row, rect, canvas);
}
void TForm1::StringGrid4DrawCell(int col, int row, const QRect& rect, QPainter& canvas) {
    PaintGridCell(Game::Numbers3, col, row, rect, canvas);
}

void TForm1::PageControl1Change() {
    const int tab = PageControl1->currentIndex();
    const auto widths = window::WidthsForTab(tab, Shared().scrollBarWidth);
    if (!widths) return;
    SetClientWidth(widths->clientWidth);
    SetPageControlWidth(widths->pageControlWidth);
    dataWindow_.activePage = tab;
    platform::TStringGrid* grid = StringGrids[tab];
    grid->setFixedWidth(widths->gridWidth);
    grid->SetTopRow(1);
    grid->SetLeftCol(1);
}

void TForm1::FormMouseWheelDown(bool& handled) {
    handled = true;
    ScrollActiveGrid(true);
}

void TForm1::FormMouseWheelUp(bool& handled) {
    handled = true;
    ScrollActiveGrid(false);
}

void TForm1::ScrollActiveGrid(bool down) {
    if (!DataWindowBuilt() || !PageControl1->isEnabled()) return;
    const int tab = PageControl1->currentIndex();
    if (tab < 0 || tab >= 4) return;
    platform::TStringGrid* grid = StringGrids[tab];
    grid->SetTopRow(window::WheelTopRow(grid->TopRow(), down, Shared().drawCount[tab].load()));
}

void TForm1::FormWheel(int angleDelta) {
    wheelRemainder_ += angleDelta;
    while (wheelRemainder_ >= kWheelNotch || wheelRemainder_ <= -kWheelNotch) {
        const bool down = wheelRemainder_ < 0;
        wheelRemainder_ += down ? kWheelNotch : -kWheelNotch;
        bool handled = false;
        if (down)
            FormMouseWheelDown(handled);
        else
            FormMouseWheelUp(handled);
    }
}

void TForm1::wheelEvent(QWheelEvent* event) {
    // Wheel events that no child took (over the toolbar, the page's margin).
    FormWheel(event->angleDelta().y());
    event->accept();
}

}  // namespace tivoran
