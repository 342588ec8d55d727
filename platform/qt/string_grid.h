// A grid painted cell by cell, in the manner of a string grid with an OnDrawCell handler:
// ColCount, RowCount, FixedRows/FixedCols, TopRow, LeftCol, DefaultRowHeight, per-column widths,
// grid lines and a vertical scroll bar. Only the visible cells are painted, so thousands of rows
// scroll as smoothly as ten. A hidden grid is not painted.
#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <functional>
#include <vector>

class QPainter;

namespace tivoran::platform {

class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit TStringGrid(QWidget* parent = nullptr);

    int ColCount() const { return colCount_; }
    void SetColCount(int n);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int n);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int n);
    // First scrollable row / column shown right after the fixed ones.
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    int LeftCol() const { return leftCol_; }
    void SetLeftCol(int col);
    int DefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int h);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int w);
    int ColWidth(int col) const;
    void SetColWidth(int col, int w);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int w);
    // Number of whole scrollable rows that fit below the fixed rows.
    int VisibleRowCount() const;

    // OnDrawCell(col, row, rect, painter): paints one cell; rect is in viewport coordinates.
    using DrawCellHandler = std::function<void(int col, int row, const QRect& rect, QPainter& p)>;
    void SetOnDrawCell(DrawCellHandler handler) { onDrawCell_ = std::move(handler); }
    // The rectangle of a cell in viewport coordinates (empty when not visible).
    QRect CellRect(int col, int row) const;

    // Number of cells painted by the last paint (for tests of the visible-only painting).
    int LastPaintedCellCount() const { return lastPainted_; }

    // Highest TopRow at which the last rows still fill the view (never below FixedRows).
    int MaxTopRow() const;
    // OnMouseWheel(down): called once per wheel notch over the grid; when it returns true the
    // grid leaves TopRow to the handler. Without a handler a notch scrolls by one row.
    using MouseWheelHandler = std::function<bool(bool down)>;
    void SetOnMouseWheel(MouseWheelHandler handler) { onMouseWheel_ = std::move(handler); }

  signals:
    // TopRow changed by scrolling (wheel, scroll bar, keys).
    void TopRowChanged(int topRow);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void UpdateScrollBar();
    // Height available for rows (the frame's inside; valid also while the grid is hidden).
    int RowAreaHeight() const;
    int colCount_ = 5, rowCount_ = 5, fixedRows_ = 1, fixedCols_ = 1;
    int topRow_ = 1, leftCol_ = 1;
    int rowHeight_ = 24, defaultColWidth_ = 64, gridLineWidth_ = 1;
    std::vector<int> colWidths_;
    DrawCellHandler onDrawCell_;
    MouseWheelHandler onMouseWheel_;
    int lastPainted_ = 0;
    int wheelRemainder_ = 0;
    bool syncingScrollBar_ = false;
};

}  // namespace tivoran::platform
