/*
 * Presents a ReportList to a Qt view as a flat table, registered as the list's listener from
 * construction to destruction. The model keeps its own row and column counts, which lag behind the
 * list: an append only starts a 100 ms single-shot timer, and publishAppendedRows then announces
 * every row added since in one insert. Resets, caption changes and changed rows are passed on at
 * once. View column 0 is list column 1.
 */
#include "platform/qt/ReportListModel.h"

#include <limits>

namespace strandel {

ReportListModel::ReportListModel(ReportList& list, QObject* parent)
    : QAbstractTableModel(parent)
    , list_(list)
{
    shownRows_ = list_.rowCount();
    // At least one column, so an empty list still gives the view a column.
    shownColumns_ = std::max(1, list_.columnCount());
    publishTimer_.setInterval(100);
    publishTimer_.setSingleShot(true);
    // Single-shot and started only when idle, so all appends within 100 ms become one insert.
    connect(&publishTimer_, &QTimer::timeout, this, &ReportListModel::publishAppendedRows);
    list_.setListener(this);
}

ReportListModel::~ReportListModel()
{
    list_.setListener(nullptr);
}

int ReportListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // A view counts rows in int; rows beyond stay in the list and in every export.
    return int(std::min<qsizetype>(shownRows_, std::numeric_limits<int>::max()));
}

int ReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownColumns_;
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= list_.rowCount())
        return {};
    if (role != Qt::DisplayRole)
        return {};
    bool cut = false;
    QString head = cellHead(index.row(), index.column(), kDisplayUnits, cut);
    if (cut)
        head += QChar(0x2026);
    return head;
}

QString ReportListModel::cellHead(int row, int column, qsizetype maxUnits, bool& cut) const
{
    if (row < 0 || row >= list_.rowCount())
        return {};
    // List columns count from 1, view columns from 0.
    const RowText text = list_.cellText(row, column + 1);
    const RowText head = text.head(maxUnits);
    // A head with fewer bytes than the whole text means something was left off.
    cut = head.byteSize() < text.byteSize();
    return head.toString();
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Sections past the list's columns, such as the one kept for an empty list, get no caption.
    if (section < list_.columnCount())
        return list_.columnCaption(section + 1);
    return {};
}

void ReportListModel::publishAppendedRows()
{
    const qsizetype count = list_.rowCount();
    // No rows beyond those already announced, as after a reset: nothing is inserted.
    if (count <= shownRows_)
        return;
    // E.g. 10 rows shown and 25 in the list announces rows 10 to 24; the end is capped at the int
    // maximum for the view.
    beginInsertRows({}, int(shownRows_), int(std::min<qsizetype>(count, std::numeric_limits<int>::max()) - 1));
    shownRows_ = count;
    endInsertRows();
}

void ReportListModel::rowsAppended()
{
    if (!publishTimer_.isActive())
        publishTimer_.start();
}

void ReportListModel::aboutToReset()
{
    beginResetModel();
}

void ReportListModel::resetDone()
{
    shownRows_ = list_.rowCount();
    shownColumns_ = std::max(1, list_.columnCount());
    endResetModel();
    emit headerWidthsChanged();
}

void ReportListModel::headerCaptionChanged(int)
{
    // A header's shown column moves with the line column: all are told.
    emit headerDataChanged(Qt::Horizontal, 0, shownColumns_ - 1);
    emit headerWidthsChanged();
}

void ReportListModel::rowsChanged(qsizetype first, qsizetype last)
{
    // Changes only in rows not yet shown are dropped, since the view reads those when they are
    // published; the end is clipped to the last shown row.
    if (first < shownRows_)
        emit dataChanged(index(int(first), 0), index(int(std::min(last, shownRows_ - 1)), shownColumns_ - 1));
}

} // namespace strandel
