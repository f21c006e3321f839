#pragma once

#include "platform/ReportList.h"

#include <QStringView>

namespace strandel {

// The row filter: removes the rows whose tested text contains (or lacks) x, letter case always
// ignored. Matching rows are collected first and removed in one pass; the rest keep their order.
enum class TestedColumn { First, Second };
enum class RemoveWhen { Contains, Lacks };

void removeRowsWhere(ReportList& list, TestedColumn column, RemoveWhen when, QStringView x);

inline void RemoveRowsWhereTextContains(ReportList& list, QStringView x)
{
    removeRowsWhere(list, TestedColumn::First, RemoveWhen::Contains, x);
}
inline void RemoveRowsWhereTextLacks(ReportList& list, QStringView x)
{
    removeRowsWhere(list, TestedColumn::First, RemoveWhen::Lacks, x);
}
inline void RemoveRowsWhereSecondColumnContains(ReportList& list, QStringView x)
{
    removeRowsWhere(list, TestedColumn::Second, RemoveWhen::Contains, x);
}
inline void RemoveRowsWhereSecondColumnLacks(ReportList& list, QStringView x)
{
    removeRowsWhere(list, TestedColumn::Second, RemoveWhen::Lacks, x);
}

}  // namespace strandel
