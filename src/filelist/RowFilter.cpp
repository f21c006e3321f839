/*
 * Filters the list's rows by a case-insensitive substring test on one chosen column.
 */
#include "filelist/RowFilter.h"

#include <vector>

namespace strandel {

void removeRowsWhere(ReportList& list, TestedColumn column, RemoveWhen when, QStringView x)
{
    RowTextMatcher matcher(x, Qt::CaseInsensitive);
    std::vector<qsizetype> doomed;
    for (qsizetype row = 0; row < list.rowCount(); ++row) {
        const bool contains =
            matcher.foundIn(column == TestedColumn::First ? list.firstText(row) : list.secondText(row));
        // A row goes when its test result equals the wanted one.
        if (contains == (when == RemoveWhen::Contains))
            doomed.push_back(row);
    }
    // Removing only after the scan keeps the row indices valid while testing.
    list.removeRows(doomed);
}

}  // namespace strandel
