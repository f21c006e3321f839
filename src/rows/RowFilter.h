#pragma once

#include "platform/Desktop.h"
#include "rows/ReportList.h"

#include <QStringView>

namespace strandel {

// The row filter: removes the rows whose tested text contains (or lacks) x, letter case always
// ignored. Matching rows are collected first and removed in one pass; the rest keep their order.
// It yields while it tests, and removes nothing when the work is stopped at a yield (the stop
// passes on) or when the rows changed during a yield (the row numbers collected are stale then).
enum class TestedColumn { First, Second };
enum class RemoveWhen { Contains, Lacks };

void removeRowsWhere(ReportList& list, EventLoop& events, TestedColumn column, RemoveWhen when, QStringView x);

inline void RemoveRowsWhereTextContains(ReportList& list, EventLoop& events, QStringView x)
{
    removeRowsWhere(list, events, TestedColumn::First, RemoveWhen::Contains, x);
}
inline void RemoveRowsWhereTextLacks(ReportList& list, EventLoop& events, QStringView x)
{
    removeRowsWhere(list, events, TestedColumn::First, RemoveWhen::Lacks, x);
}
inline void RemoveRowsWhereSecondColumnContains(ReportList& list, EventLoop& events, QStringView x)
{
    removeRowsWhere(list, events, TestedColumn::Second, RemoveWhen::Contains, x);
}
inline void RemoveRowsWhereSecondColumnLacks(ReportList& list, EventLoop& events, QStringView x)
{
    removeRowsWhere(list, events, TestedColumn::Second, RemoveWhen::Lacks, x);
}

}  // namespace strandel
