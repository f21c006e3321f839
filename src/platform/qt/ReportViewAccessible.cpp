// What a screen reader sees of a ReportView: a table whose rows and cells it can read. A cell's
// interface is made only when a reader asks for that cell, so ten million rows cost nothing
// until they are read.
#include "platform/qt/ReportView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

#include <unordered_map>

namespace strandel {

namespace {

// Holds a row and a column rather than a model index, so it costs little and follows the model as
// it is now; each call asks the view again, and once the view is gone the QPointer is null and the
// cell reports itself invalid.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CellAccessible(ReportView* view, int row, int column)
        : view_(view)
        , row_(row)
        , column_(column)
    {
    }

    bool isValid() const override
    {
        // A cell whose row has since been removed turns invalid and then gives empty text,
        // rectangle and state.
        return view_ && view_->model() && row_ < view_->model()->rowCount() && column_ < view_->model()->columnCount();
    }
    // A cell has no QObject of its own.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    // Asking for the view's interface yields the ReportViewAccessible made by the factory below.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        // Name and Value both give the model's whole text, not the cut text painted on screen.
        if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Value))
            return QString();
        return view_->model()->index(row_, column_).data().toString();
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = view_->visualRect(view_->model()->index(row_, column_));
        // Screen readers expect global coordinates, so the viewport-relative cell is mapped to the
        // screen.
        return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.selectable = true;
        state.selected = isSelected();
        // A cell scrolled out of the viewport is reported as invisible, though it can still be
        // asked for.
        state.invisible = !rect().intersects(QRect(view_->viewport()->mapToGlobal(QPoint()), view_->viewport()->size()));
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override
    {
        // Selection is by rows, so a cell counts as selected whenever its row is.
        return isValid() && view_->selectionModel() && view_->selectionModel()->isRowSelected(row_, QModelIndex());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    // The table is the view's interface, the same as the parent.
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<ReportView> view_;
    int row_;
    int column_;
};

class ReportViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ReportViewAccessible(ReportView* view)
        : QAccessibleWidget(view, QAccessible::Table)
    {
    }
    // Each cell handed out was registered with QAccessible, so the view's interface deletes them
    // when it goes.
    ~ReportViewAccessible() override { dropCells(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The children are the cells, row after row.
    int childCount() const override
    {
        // Clamped to the largest int: ten million rows of 300 columns make three billion cells,
        // beyond an int.
        return int(std::min<qint64>(qint64(rowCount()) * columnCount(), std::numeric_limits<int>::max()));
    }
    QAccessibleInterface* child(int index) const override
    {
        const int columns = columnCount();
        if (index < 0 || columns == 0)
            return nullptr;
        // Cells count row after row: with 4 columns, child 10 is row 2, column 2.
        return cellAt(index / columns, index % columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || child->role() != QAccessible::Cell)
            return -1;
        // tableCellInterface() is not const, hence the cast; it is the inverse of child().
        const auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        return cell ? cell->rowIndex() * columnCount() + cell->columnIndex() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point comes in screen coordinates and indexAt() wants viewport ones.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        // The focus is on the current row, so a reader is given its first cell.
        return current.isValid() ? cellAt(current.row(), 0) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        // The row is shifted into the bits above the column: row 3, column 2 gives 196610.
        const qint64 key = (qint64(row) << 16) | column;
        if (const auto known = cells_.find(key); known != cells_.end())
            return QAccessible::accessibleInterface(known->second);
        // A reader that walks a long list keeps only the cells of its last stretch.
        constexpr size_t kMostCells = 20000;
        // Reaching the limit drops every cached cell at once, so the cache never holds more than
        // kMostCells.
        if (cells_.size() >= kMostCells)
            dropCells();
        auto* cell = new CellAccessible(view(), row, column);
        // Registering gives QAccessible ownership of the cell and an id; the cache keeps the id,
        // so asking again for the same cell returns the same interface.
        cells_.emplace(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    // Every column of a selected row counts, since rows are selected whole.
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const int row : selectedRows()) {
            for (int column = 0; column < columnCount(); ++column)
                cells << cellAt(row, column);
        }
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return view()->model() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (view()->selectionModel()) {
            for (const QModelIndex& index : view()->selectionModel()->selectedRows())
                rows << index.row();
        }
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, QModelIndex());
    }
    // ClearAndSelect leaves the given row as the only one selected, in keeping with single
    // selection.
    bool selectRow(int row) override { return changeRow(row, QItemSelectionModel::ClearAndSelect); }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override { return changeRow(row, QItemSelectionModel::Deselect); }
    bool unselectColumn(int) override { return false; }
    // Rows and columns may have moved, so a cached cell could now stand for another place; all are
    // dropped and made again on demand.
    void modelChange(QAccessibleTableModelChangeEvent*) override { dropCells(); }

private:
    // The factory makes this interface only for a ReportView, so the cast holds.
    ReportView* view() const { return static_cast<ReportView*>(widget()); }
    bool changeRow(int row, QItemSelectionModel::SelectionFlags how)
    {
        if (!view()->selectionModel() || row < 0 || row >= rowCount())
            return false;
        // Rows is added so that the whole row is selected, as a click does.
        view()->selectionModel()->select(view()->model()->index(row, 0), how | QItemSelectionModel::Rows);
        return true;
    }
    void dropCells() const
    {
        // Deleting by id removes each cell from QAccessible's registry, which owns it.
        for (const auto& [key, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    // Mutable so that the const cellAt() can fill it and drop it.
    mutable std::unordered_map<qint64, QAccessible::Id> cells_;
};

QAccessibleInterface* makeReportViewAccessible(const QString& className, QObject* object)
{
    // Matches the exact class name, so a class derived from ReportView, whose name differs, gets
    // no interface here.
    if (className != QLatin1String(ReportView::staticMetaObject.className()))
        return nullptr;
    auto* view = qobject_cast<ReportView*>(object);
    return view ? new ReportViewAccessible(view) : nullptr;
}

} // namespace

void installReportViewAccessibility()
{
    // A static local is initialised once, even when several views are built on several threads, so
    // the factory is installed only once.
    static const bool installed = [] {
        QAccessible::installFactory(&makeReportViewAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace strandel
