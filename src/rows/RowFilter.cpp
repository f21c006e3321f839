#include "rows/RowFilter.h"

#include <vector>

namespace strandel {

namespace {
// Bytes tested between two yields; each row counts for some bytes more, so that millions of short
// rows yield as often as a few long ones. Testing this much takes about a millisecond.
constexpr qsizetype kBytesBetweenYields = qsizetype(1) << 20;
constexpr qsizetype kBytesPerRow = 64;
} // namespace

void removeRowsWhere(ReportList& list, EventLoop& events, TestedColumn column, RemoveWhen when, QStringView x)
{
    RowTextMatcher matcher(x, Qt::CaseInsensitive);
    const std::uint64_t changes = list.changeCount();
    std::vector<qsizetype> doomed;
    qsizetype tested = 0;
    for (qsizetype row = 0; row < list.rowCount(); ++row) {
        const RowText text = column == TestedColumn::First ? list.firstText(row) : list.secondText(row);
        if (matcher.foundIn(text) == (when == RemoveWhen::Contains))
            doomed.push_back(row);
        tested += qsizetype(text.byteSize()) + kBytesPerRow;
        if (tested >= kBytesBetweenYields) {
            tested = 0;
            events.yield();
            if (list.changeCount() != changes)
                return;
        }
    }
    list.removeRows(doomed);
}

}  // namespace strandel
