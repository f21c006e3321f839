#include "filelist/RowFilter.h"

#include <QStringMatcher>

#include <vector>

namespace strandel {

void removeRowsWhere(ReportList& list, TestedColumn column, RemoveWhen when, QStringView x)
{
    const QStringMatcher matcher(x, Qt::CaseInsensitive);
    std::vector<qsizetype> doomed;
    for (qsizetype row = 0; row < list.rowCount(); ++row) {
        const QStringView tested = column == TestedColumn::First ? list.firstText(row) : list.secondText(row);
        const bool contains = matcher.indexIn(tested) >= 0;
        if (contains == (when == RemoveWhen::Contains))
            doomed.push_back(row);
    }
    list.removeRows(doomed);
}

}  // namespace strandel
