#pragma once

#include "reading/TextReaders.h"

#include <QStringList>

namespace strandel::testing {

// "number: text" for each line of a whole read that holds text (an empty line holds nothing):
// what a screened read of the same file must keep.
inline QStringList linesHolding(const ReadResult& whole, const QString& text, Qt::CaseSensitivity mode)
{
    QStringList lines;
    for (qsizetype i = 0; i < whole.data.count(); ++i) {
        const QStringView line = whole.data.at(i);
        if (!line.isEmpty() && line.contains(text, mode))
            lines.append(QString::number(i) + QStringLiteral(": ") + line.toString());
    }
    return lines;
}

// "number: text" for each line a screened read kept.
inline QStringList linesKept(const ReadResult& screened)
{
    QStringList lines;
    if (!screened.keptLineNumbers)
        return lines;
    for (size_t i = 0; i < screened.keptLineNumbers->size(); ++i)
        lines.append(QString::number((*screened.keptLineNumbers)[i]) + QStringLiteral(": ") + screened.data.at(qsizetype(i)).toString());
    return lines;
}

} // namespace strandel::testing
