#pragma once

#include <QAbstractItemView>

class QHeaderView;

namespace strandel {

// What a view paints of a cell, for a model whose texts may be far longer than any cell shows
// (a row of hundreds of megabytes): the text's first maxUnits UTF-16 code units, at a cost that
// does not grow with the text, and whether the text goes on beyond them.
class CellHeads {
public:
    virtual ~CellHeads() = default;
    virtual QString cellHead(int row, int column, qsizetype maxUnits, bool& cut) const = 0;
};

// A list view in report view: column headers over rows of equal height, for a flat table model.
// It keeps no state per row, so showing ten million rows, appending to them and scrolling cost
// the same as for a hundred (a tree view lays out every row again whenever rows are added). A
// cell shows what fits of its text, cut with an ellipsis at its end (a path in the middle, so
// that the file name stays in sight), and a cut cell shows its whole text as its tip; of a model
// with CellHeads only as much of each text is read and laid out as the cell can show. The current
// row is framed while the view has the keyboard focus. Screen readers see the rows and cells
// through a table interface that makes a cell's interface only when it is asked for.
class ReportView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QHeaderView* header() const { return header_; }
    int rowHeight() const;
    // The row under a point of the viewport, or -1.
    int rowAt(int y) const;

    // The column whose texts are paths, cut in the middle; -1 for none.
    void setPathColumn(int column);
    // The column widths as set for the view at its design width. A view wider than that shows
    // them grown by the same ratio, so that the columns fill it; a divider moved by hand, or
    // double-clicked to fit its column, sets that column's width anew.
    void setDesignWidth(int pixels);
    void setColumnWidths(const QList<int>& widths);
    // A line drawn in the middle of the list while it has no rows.
    void setEmptyHint(const QString& hint);
    // Fits a column to its caption and the widest of its texts in view.
    void fitColumn(int column);
    // The text a cell shows in width pixels, and whether that is less than the whole text.
    QString shownText(int row, int column, int width, bool& cut) const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int contentWidth() const;
    double widthScale() const;
    void applyColumnWidths();
    QHeaderView* header_;
    int pathColumn_ = -1;
    QString emptyHint_;
    int designWidth_ = 0;
    QList<int> setWidths_;
    bool applyingWidths_ = false;
};

// Makes the accessibility interface of every ReportView; installed once by the first view.
void installReportViewAccessibility();

} // namespace strandel
