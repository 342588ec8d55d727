/*
 * Draws a grid of cells on a QAbstractScrollArea, with leading fixed rows and columns that stay in
 * place while the rest scroll by whole rows (topRow_) and, through SetLeftCol only, by whole
 * columns (leftCol_). All rows share one height and each column has its own width; the cells'
 * content comes from the onDrawCell_ callback during paintEvent. The vertical scroll bar mirrors
 * topRow_ as topRow_ - fixedRows_. Setters push the value to the bar under syncingScrollBar_,
 * while the bar, the wheel and the keys move topRow_ and emit TopRowChanged.
 */
#include "platform/qt/string_grid.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace tivoran::platform {

namespace {

// Grid lines of a flat grid: dark between fixed cells, light between the others.
const QColor kFixedLineColor(128, 128, 128);
const QColor kLineColor(192, 192, 192);

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    // A flat grid: a one-pixel plain border, vertical scroll bar only. A click gives it the
    // keyboard, so the keys below scroll it; Tab passes it by.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills its whole update rect itself, so the viewport need not be cleared first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The wheel over the scroll bar moves the rows the same way as over the cells.
    verticalScrollBar()->installEventFilter(this);
    // colWidths_ always holds one entry per column; ColWidth and SetColWidth index it only after
    // checking colCount_.
    colWidths_.assign(static_cast<size_t>(colCount_), defaultColWidth_);
    UpdateScrollBar();
}

// Keeps at least one column and at least one that can scroll: fixedCols_ stays at most n - 1, and
// leftCol_ stays within fixedCols_ and n - 1. New columns take the default width. The scroll bar
// is left alone because it counts only rows.
void TStringGrid::SetColCount(int n) {
    n = std::max(1, n);
    colCount_ = n;
    colWidths_.resize(static_cast<size_t>(n), defaultColWidth_);
    fixedCols_ = std::min(fixedCols_, n - 1);
    leftCol_ = std::clamp(leftCol_, fixedCols_, n - 1);
    viewport()->update();
}

// Rows follow the same rule: at least one, and fixedRows_ at most n - 1. The bar's range is
// recomputed before SetTopRow, so the clamped topRow_ is written into the new range rather than
// the old one.
void TStringGrid::SetRowCount(int n) {
    rowCount_ = std::max(1, n);
    fixedRows_ = std::min(fixedRows_, rowCount_ - 1);
    UpdateScrollBar();
    SetTopRow(topRow_);
    viewport()->update();
}

void TStringGrid::SetFixedRows(int n) {
    fixedRows_ = std::clamp(n, 0, rowCount_ - 1);
    UpdateScrollBar();
    SetTopRow(topRow_);
    viewport()->update();
}

void TStringGrid::SetFixedCols(int n) {
    fixedCols_ = std::clamp(n, 0, colCount_ - 1);
    leftCol_ = std::clamp(leftCol_, fixedCols_, colCount_ - 1);
    viewport()->update();
}

// Clamps to the range from fixedRows_ to MaxTopRow() and mirrors the result on the bar.
// syncingScrollBar_ keeps scrollContentsBy from treating this as a user scroll. No TopRowChanged
// is emitted here; the wheel and key handlers emit it themselves.
void TStringGrid::SetTopRow(int row) {
    const int top = std::clamp(row, fixedRows_, MaxTopRow());
    const bool changed = top != topRow_;
    topRow_ = top;
    syncingScrollBar_ = true;
    verticalScrollBar()->setValue(topRow_ - fixedRows_);
    syncingScrollBar_ = false;
    if (changed) viewport()->update();
}

void TStringGrid::SetLeftCol(int col) {
    const int left = std::clamp(col, fixedCols_, colCount_ - 1);
    if (left == leftCol_) return;
    leftCol_ = left;
    viewport()->update();
}

void TStringGrid::SetDefaultRowHeight(int h) {
    rowHeight_ = std::max(1, h);
    UpdateScrollBar();
    SetTopRow(topRow_);
    viewport()->update();
}

void TStringGrid::SetDefaultColWidth(int w) {
    // As with a string grid, a new default width applies to every column.
    defaultColWidth_ = std::max(0, w);
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    viewport()->update();
}

// A column out of range reads as width 0 instead of indexing past colWidths_.
int TStringGrid::ColWidth(int col) const {
    if (col < 0 || col >= colCount_) return 0;
    return colWidths_[static_cast<size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int w) {
    if (col < 0 || col >= colCount_) return;
    colWidths_[static_cast<size_t>(col)] = std::max(0, w);
    viewport()->update();
}

void TStringGrid::SetGridLineWidth(int w) {
    gridLineWidth_ = std::max(0, w);
    UpdateScrollBar();
    SetTopRow(topRow_);
    viewport()->update();
}

int TStringGrid::RowAreaHeight() const {
    return contentsRect().height();
}

int TStringGrid::VisibleRowCount() const {
    // A row counts when its cell fits; its trailing grid line may be cut off.
    const int step = rowHeight_ + gridLineWidth_;
    // For example, with rowHeight_ 18, gridLineWidth_ 1 (step 19), a 100-pixel area and one fixed
    // row: free = 81 and (81 - 18) / 19 + 1 = 4. A fifth row would start at 76 and end past 81.
    const int free = RowAreaHeight() - fixedRows_ * step;
    if (free < rowHeight_) return 0;
    return (free - rowHeight_) / step + 1;
}

// At least one row is assumed visible, so the last row can still reach the top of a very short
// viewport. For example, 20 rows, 1 fixed and 4 visible give 16, which shows rows 16 to 19.
int TStringGrid::MaxTopRow() const {
    const int visible = std::max(1, VisibleRowCount());
    return std::max(fixedRows_, rowCount_ - visible);
}

// Returns an empty rect for a cell that is out of range, scrolled off before topRow_ or leftCol_,
// or starting beyond the viewport. A cell only partly inside keeps its full size. x adds the fixed
// columns, then the scrollable ones from leftCol_; a scrollable row sits directly below the fixed
// rows.
QRect TStringGrid::CellRect(int col, int row) const {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return {};
    if (row >= fixedRows_ && row < topRow_) return {};
    if (col >= fixedCols_ && col < leftCol_) return {};
    int x = 0;
    for (int c = 0; c < fixedCols_ && c < col; ++c) x += ColWidth(c) + gridLineWidth_;
    if (col >= fixedCols_) {
        for (int c = leftCol_; c < col; ++c) x += ColWidth(c) + gridLineWidth_;
    }
    const int step = rowHeight_ + gridLineWidth_;
    const int y = row < fixedRows_ ? row * step : (fixedRows_ + row - topRow_) * step;
    const QRect area = viewport()->rect();
    if (x >= area.width() || y >= area.height()) return {};
    return QRect(x, y, ColWidth(col), rowHeight_);
}

void TStringGrid::UpdateScrollBar() {
    const int visible = std::max(1, VisibleRowCount());
    QScrollBar* bar = verticalScrollBar();
    syncingScrollBar_ = true;
    // For example, 20 rows, 1 fixed and 4 visible give the range 0 to 15. Value 15 then means
    // topRow_ 16, which matches MaxTopRow.
    bar->setRange(0, std::max(0, rowCount_ - fixedRows_ - visible));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
    bar->setValue(topRow_ - fixedRows_);
    syncingScrollBar_ = false;
}

void TStringGrid::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    const QPalette& pal = palette();
    // Space beyond the last row or column shows the grid's own colour.
    p.fillRect(event->rect(), pal.color(QPalette::Base));

    // Fixed rows and columns stay; the scrollable ones start at TopRow and LeftCol. Walking
    // stops at the viewport's edge, so the row count does not matter.
    auto nextCol = [this](int col) { return col + 1 == fixedCols_ ? leftCol_ : col + 1; };
    // For example, with one fixed row and topRow_ 5, rows are walked 0, 5, 6 and so on.
    auto nextRow = [this](int row) { return row + 1 == fixedRows_ ? topRow_ : row + 1; };
    const int firstCol = fixedCols_ > 0 ? 0 : leftCol_;
    const int firstRow = fixedRows_ > 0 ? 0 : topRow_;

    int painted = 0;
    const int step = rowHeight_ + gridLineWidth_;
    for (int row = firstRow, y = 0; row < rowCount_ && y < area.height();
         row = nextRow(row), y += step) {
        int x = 0;
        for (int col = firstCol; col < colCount_ && x < area.width(); col = nextCol(col)) {
            const int width = ColWidth(col);
            const QRect cell(x, y, width, rowHeight_);
            const bool fixed = row < fixedRows_ || col < fixedCols_;
            // Only cells inside the update rect are prepared and handed to onDrawCell_;
            // lastPainted_ keeps their count. Grid lines are drawn for every cell walked.
            if (cell.intersects(event->rect())) {
                // Prepare the cell as a string grid does: background, text colour, font.
                const QColor background = pal.color(fixed ? QPalette::Button : QPalette::Base);
                // save and restore keep a callback's clip, pen, brush or font changes from
                // carrying over to the next cell.
                p.save();
                p.setClipRect(cell);
                p.fillRect(cell, background);
                p.setBrush(background);
                p.setPen(pal.color(fixed ? QPalette::ButtonText : QPalette::Text));
                p.setFont(font());
                if (onDrawCell_) onDrawCell_(col, row, cell, p);
                p.restore();
                ++painted;
            }
            if (gridLineWidth_ > 0) {
                const QColor line = fixed ? kFixedLineColor : kLineColor;
                // Each cell draws its own right and bottom lines, dark for fixed cells. The right
                // line spans the full step, so it also fills the corner where the lines cross.
                p.fillRect(QRect(x + width, y, gridLineWidth_, step), line);
                p.fillRect(QRect(x, y + rowHeight_, width + gridLineWidth_, gridLineWidth_), line);
            }
            x += width + gridLineWidth_;
        }
    }
    lastPainted_ = painted;
}

// A new height changes VisibleRowCount, so the range is recomputed before topRow_ is clamped
// again.
void TStringGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
    SetTopRow(topRow_);
}

void TStringGrid::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // Changes made by the setters arrive here too and are ignored, so they emit nothing. Otherwise
    // the bar is the source, and topRow_ is read back from it.
    if (syncingScrollBar_) return;
    const int top = fixedRows_ + verticalScrollBar()->value();
    if (top == topRow_) return;
    topRow_ = top;
    viewport()->update();
    emit TopRowChanged(topRow_);
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalScrollBar() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // Returning true keeps the bar from also scrolling by its own steps.
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TStringGrid::wheelEvent(QWheelEvent* event) {
    // One row per notch (120 units); high-resolution wheels add up to whole notches.
    wheelRemainder_ += event->angleDelta().y();
    while (wheelRemainder_ >= 120 || wheelRemainder_ <= -120) {
        const bool down = wheelRemainder_ < 0;
        wheelRemainder_ += down ? 120 : -120;
        if (onMouseWheel_ && onMouseWheel_(down)) continue;
        const int before = topRow_;
        SetTopRow(topRow_ + (down ? 1 : -1));
        if (topRow_ != before) emit TopRowChanged(topRow_);
    }
    event->accept();
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    const int before = topRow_;
    // A page is the number of visible scrollable rows, at least one.
    const int page = std::max(1, VisibleRowCount());
    switch (event->key()) {
        case Qt::Key_Down:
            SetTopRow(topRow_ + 1);
            break;
        case Qt::Key_Up:
            SetTopRow(topRow_ - 1);
            break;
        case Qt::Key_PageDown:
            SetTopRow(topRow_ + page);
            break;
        case Qt::Key_PageUp:
            SetTopRow(topRow_ - page);
            break;
        case Qt::Key_Home:
            SetTopRow(fixedRows_);
            break;
        case Qt::Key_End:
            SetTopRow(MaxTopRow());
            break;
        default:
            // Keys the grid does not use go to the base class without any TopRowChanged.
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    if (topRow_ != before) emit TopRowChanged(topRow_);
}

}  // namespace tivoran::platform
