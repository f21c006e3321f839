/*
 * Draws a flat table model as a header over rows of one fixed height, and stores no layout per
 * row: a row's place is the vertical scroll bar's value, counted in rows, times rowHeight().
 * updateGeometries() puts the header in the viewport's top margin and sizes both scroll bars from
 * the row count and the header's length. paintEvent() walks only the rows in view and asks
 * shownText() for each cell; fitColumn() and the tool-tip handler call it as well, to measure
 * texts and to learn whether a cell was cut. Column widths are held in setWidths_ at the design
 * width and applied, scaled by widthScale(), whenever the view is resized.
 */
#include "platform/qt/ReportView.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

namespace strandel {

// The header is a child of the view, so it is deleted with it; it sits in no layout, and
// updateGeometries() places it by hand over the viewport.
ReportView::ReportView(QWidget* parent)
    : QAbstractItemView(parent)
    , header_(new QHeaderView(Qt::Horizontal, this))
{
    header_->setSectionsClickable(false);
    header_->setSectionsMovable(false);
    header_->setStretchLastSection(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    // A divider dragged by hand is stored unscaled: at a scale of 1.5, a section dragged to 300
    // pixels stores 200, so it shows as 300 again after the next resize. applyingWidths_ keeps the
    // view's own resizeSection calls from writing their rounded values back.
    connect(header_, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!applyingWidths_ && column < setWidths_.size())
            setWidths_[column] = int(std::lround(size / widthScale()));
        updateGeometries();
        viewport()->update();
    });
    // A double-click on a divider fits the column before it to its texts.
    connect(header_, &QHeaderView::sectionHandleDoubleClicked, this, &ReportView::fitColumn);
    installReportViewAccessibility();
    // The section count follows the model's columns, and a new count changes the header's length
    // and so the horizontal scroll range.
    connect(header_, &QHeaderView::sectionCountChanged, this, [this] { updateGeometries(); });
}

// Each call connects the model's signals; removals and resets change the vertical scroll range,
// and insertions are handled in rowsInserted().
void ReportView::setModel(QAbstractItemModel* model)
{
    QAbstractItemView::setModel(model);
    header_->setModel(model);
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometries(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { updateGeometries(); });
    updateGeometries();
}

int ReportView::rowHeight() const
{
    // Four pixels over the font's line height: a font 16 pixels high gives rows of 20, and every
    // row position is a multiple of this.
    return fontMetrics().height() + 4;
}

int ReportView::contentWidth() const
{
    // The sum of all section sizes, which sets the horizontal scroll range and how far a selected
    // row's highlight reaches.
    return header_->length();
}

void ReportView::setPathColumn(int column)
{
    // Setting the same column again skips the repaint.
    if (pathColumn_ == column)
        return;
    pathColumn_ = column;
    viewport()->update();
}

void ReportView::setEmptyHint(const QString& hint)
{
    emptyHint_ = hint;
    viewport()->update();
}

void ReportView::setDesignWidth(int pixels)
{
    designWidth_ = pixels;
    applyColumnWidths();
}

void ReportView::setColumnWidths(const QList<int>& widths)
{
    setWidths_ = widths;
    applyColumnWidths();
}

double ReportView::widthScale() const
{
    // Only grows: with a design width of 800 and a view 1200 wide the factor is 1.5, while a
    // narrower view or a design width of 0 gives 1.0, so columns never shrink below their set
    // widths.
    return designWidth_ > 0 && width() > designWidth_ ? double(width()) / designWidth_ : 1.0;
}

void ReportView::applyColumnWidths()
{
    const double scale = widthScale();
    applyingWidths_ = true;
    // Widths for columns the header does not have yet are kept, but applied only on a later call.
    for (int column = 0; column < setWidths_.size() && column < header_->count(); ++column)
        header_->resizeSection(column, int(std::lround(setWidths_[column] * scale)));
    applyingWidths_ = false;
}

void ReportView::fitColumn(int column)
{
    // A column outside the header, or no model, leaves every width as it was.
    if (!model() || column < 0 || column >= header_->count())
        return;
    const QFontMetrics metrics = fontMetrics();
    // The caption's size hint is the floor, so a column is never fitted narrower than its heading.
    int widest = header_->sectionSizeHint(column);
    const int first = verticalScrollBar()->value();
    // Only rows in view are measured, so the cost does not grow with the row count: with the
    // scroll value at 100, a 400-pixel viewport and 20-pixel rows, rows 100 to 121 are measured.
    const int last = std::min(model()->rowCount() - 1, first + viewport()->height() / rowHeight() + 1);
    // No cell is fitted wider than a screen: a row may hold megabytes.
    constexpr int kWidestFit = 4000;
    for (int row = first; row <= last; ++row) {
        bool cut = false;
        // Eight pixels over the text's advance leave room for the 3-pixel inset that paintEvent()
        // keeps on each side of a cell.
        widest = std::max(widest, metrics.horizontalAdvance(shownText(row, column, kWidestFit, cut)) + 8);
    }
    widest = std::min(widest, kWidestFit);
    if (column < setWidths_.size())
        setWidths_[column] = int(std::lround(widest / widthScale()));
    header_->resizeSection(column, widest);
}

QString ReportView::shownText(int row, int column, int width, bool& cut) const
{
    cut = false;
    if (!model() || width <= 0)
        return QString();
    const QFontMetrics metrics = fontMetrics();
    const auto* heads = dynamic_cast<const CellHeads*>(model());
    QString text;
    // The path column always reads its whole text, because eliding in the middle needs the text's
    // end as well as its start.
    if (heads && column != pathColumn_) {
        // No character is narrower than a pixel, so a cell never shows more units than it is wide.
        text = heads->cellHead(row, column, width + 1, cut);
        if (cut)
            text += QChar(0x2026);
    } else {
        text = model()->index(row, column).data().toString();
    }
    const QString shown
        = metrics.elidedText(text, column == pathColumn_ ? Qt::ElideMiddle : Qt::ElideRight, width);
    // True when the head was cut short or when eliding shortened it, so the tool tip appears in
    // either case.
    cut = cut || shown != text;
    return shown;
}

int ReportView::rowAt(int y) const
{
    if (!model() || y < 0 || y >= viewport()->height())
        return -1;
    // Counts whole rows down from the top row: with the scroll value at 50 and 20-pixel rows, y =
    // 45 is row 52; a point below the last row gives -1.
    const int row = verticalScrollBar()->value() + y / rowHeight();
    return row < model()->rowCount() ? row : -1;
}

QRect ReportView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    // Rows above the top row get a negative top, so a rectangle is given for every row, in view or
    // not.
    const int top = (index.row() - verticalScrollBar()->value()) * rowHeight();
    const int left = header_->sectionViewportPosition(index.column());
    return QRect(left, top, header_->sectionSize(index.column()), rowHeight());
}

void ReportView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    // The scroll value counts rows: with 10 rows in view and row 0 at the top, EnsureVisible for
    // row 15 sets it to 6, which puts row 15 at the bottom. QScrollBar clamps values beyond its
    // range.
    const int visibleRows = std::max(1, viewport()->height() / rowHeight());
    const int first = verticalScrollBar()->value();
    const int row = index.row();
    if (hint == PositionAtTop || (hint == EnsureVisible && row < first))
        verticalScrollBar()->setValue(row);
    else if (hint == PositionAtBottom || (hint == EnsureVisible && row >= first + visibleRows))
        verticalScrollBar()->setValue(row - visibleRows + 1);
    else if (hint == PositionAtCenter)
        verticalScrollBar()->setValue(row - visibleRows / 2);
}

QModelIndex ReportView::indexAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    if (row < 0)
        return {};
    // A point outside every section gives -1, which is taken as column 0.
    const int column = std::max(0, header_->logicalIndexAt(point.x()));
    return model()->index(row, std::min(column, model()->columnCount() - 1));
}

QModelIndex ReportView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    if (!model() || model()->rowCount() == 0)
        return {};
    const int last = model()->rowCount() - 1;
    const int page = std::max(1, viewport()->height() / rowHeight());
    // With no current row the start is -1, so MoveDown or MoveNext lands on row 0.
    int row = currentIndex().isValid() ? currentIndex().row() : -1;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = std::max(0, row - 1);
        break;
    case MoveDown:
    case MoveNext:
        row = std::min(last, row + 1);
        break;
    case MovePageUp:
        row = std::max(0, row - page);
        break;
    case MovePageDown:
        row = std::min(last, row + page);
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = last;
        break;
    default:
        break;
    }
    // Always column 0, since the view selects whole rows; max() turns the -1 of the default case
    // into row 0.
    return model()->index(std::max(row, 0), 0);
}

int ReportView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int ReportView::verticalOffset() const
{
    // In pixels, though the scroll bar counts rows.
    return verticalScrollBar()->value() * rowHeight();
}

bool ReportView::isIndexHidden(const QModelIndex&) const
{
    // The view hides no row and no column.
    return false;
}

void ReportView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    // A rectangle selects only the row at its top edge, in keeping with single selection; a top
    // edge below the last row clears the selection.
    const int row = rowAt(rect.normalized().top());
    if (row < 0) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->select(model()->index(row, 0), command | QItemSelectionModel::Rows);
}

QRegion ReportView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            region += QRect(0, (row - verticalScrollBar()->value()) * rowHeight(), viewport()->width(), rowHeight());
    }
    return region;
}

void ReportView::paintEvent(QPaintEvent*)
{
    if (!model())
        return;
    QPainter painter(viewport());
    const int height = rowHeight();
    const int first = verticalScrollBar()->value();
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    // One row past the rows that fit completely, so that a row cut off at the bottom is still
    // painted.
    const int last = std::min(rows - 1, first + viewport()->height() / height + 1);
    const QPalette& colours = palette();
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // The hint is drawn only while the model has no rows and a hint was set.
    if (rows == 0 && !emptyHint_.isEmpty()) {
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, emptyHint_);
    }
    for (int row = first; row <= last; ++row) {
        const int top = (row - first) * height;
        const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
        if (selected)
            painter.fillRect(QRect(0, top, std::max(contentWidth(), viewport()->width()), height),
                colours.brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        for (int column = 0; column < columns; ++column) {
            const int left = header_->sectionViewportPosition(column);
            // Text is kept 3 pixels inside each side of its section, and a section 6 pixels wide
            // or less draws nothing.
            const QRect cell(left + 3, top, header_->sectionSize(column) - 6, height);
            if (cell.width() <= 0)
                continue;
            bool cut = false;
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                shownText(row, column, cell.width(), cut));
        }
        // The current row gets a dotted frame only while the view has the focus, drawn in the text
        // colour so it shows on a highlight too.
        if (row == current && hasFocus()) {
            painter.setPen(QPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine));
            painter.drawRect(QRect(0, top, viewport()->width() - 1, height - 1));
        }
    }
    // With no current row the list itself shows that it has the focus.
    if (hasFocus() && current < 0) {
        painter.setPen(QPen(colours.color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    }
}

bool ReportView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && model()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            const QRect cell = visualRect(index);
            bool cut = false;
            // The same width, less the 6 pixels of inset, that paintEvent() uses, so a tip appears
            // exactly when the painted text was cut.
            shownText(index.row(), index.column(), cell.width() - 6, cut);
            if (cut) {
                // The tip shows the model's whole text and holds while the pointer stays in the
                // cell's rectangle; returning true keeps the base class from showing its own tip.
                QToolTip::showText(help->globalPos(), model()->index(index.row(), index.column()).data().toString(),
                    viewport(), cell);
                return true;
            }
        }
    }
    return QAbstractItemView::viewportEvent(event);
}

void ReportView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    // A new width gives a new scale, so every set width is applied again.
    applyColumnWidths();
}

void ReportView::focusInEvent(QFocusEvent* event)
{
    QAbstractItemView::focusInEvent(event);
    // The focus frame depends on hasFocus(), so the rows are painted again when it changes.
    viewport()->update();
}

void ReportView::focusOutEvent(QFocusEvent* event)
{
    QAbstractItemView::focusOutEvent(event);
    viewport()->update();
}

void ReportView::updateGeometries()
{
    const int headerHeight = header_->sizeHint().height();
    // The top margin reserves room for the header, so the viewport starts below it.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    header_->setOffset(horizontalScrollBar()->value());
    const int rows = model() ? model()->rowCount() : 0;
    const int visibleRows = std::max(1, viewport()->height() / rowHeight());
    // The range counts rows: with 1000 rows and 25 in view it is 0 to 975, so at its end the last
    // row sits at the bottom.
    verticalScrollBar()->setRange(0, std::max(0, rows - visibleRows));
    verticalScrollBar()->setPageStep(visibleRows);
    // This range is in pixels, against the columns' total width.
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    QAbstractItemView::updateGeometries();
}

void ReportView::scrollContentsBy(int dx, int)
{
    // Vertical scrolling needs only the repaint below, since paintEvent() reads the scroll value
    // itself; the header follows horizontal scrolling alone.
    if (dx != 0)
        header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void ReportView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    // Rows appended below the last row in view change only the scroll bar: the rows in view
    // are not painted again for them.
    const int lastInView = verticalScrollBar()->value() + viewport()->height() / rowHeight();
    // The last row in view is counted as paintEvent() counts it, including a row cut off at the
    // bottom.
    if (start <= lastInView)
        viewport()->update();
}

} // namespace strandel
