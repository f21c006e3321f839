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
// cell shows what fits of its text, cut with an ellipsis; of a model with CellHeads only as much
// of each text is read and laid out as the cell can show.
class ReportView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QHeaderView* header() const { return header_; }
    int rowHeight() const;
    // The row under a point of the viewport, or -1.
    int rowAt(int y) const;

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

private:
    int contentWidth() const;
    QHeaderView* header_;
};

} // namespace strandel
