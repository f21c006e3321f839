#pragma once

#include "results/ResultsCommands.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QStringList>

namespace strandel::testing {

// The results list and the desktop as the results commands see them, with recording fakes.
struct ResultsFixture {
    // "Results" alone, or "Source Filename" and "Extraction Results".
    void setLayout(bool twoColumns)
    {
        results.clearHeaders();
        if (twoColumns) {
            results.addHeader(QStringLiteral("Source Filename"));
            results.addHeader(QStringLiteral("Extraction Results"));
        } else {
            results.addHeader(QStringLiteral("Results"));
        }
    }
    // Rows written "path|text" become two-column rows, others one-column rows; "@N " before a
    // row gives it line N (from 1, as the line column shows it).
    void addRows(const QStringList& rows)
    {
        for (QString row : rows) {
            qint64 line = ReportList::kNoLine;
            if (row.startsWith(QLatin1Char('@'))) {
                const qsizetype space = row.indexOf(QLatin1Char(' '));
                line = row.mid(1, space - 1).toLongLong() - 1;
                row.remove(0, space + 1);
            }
            const qsizetype bar = row.indexOf(QLatin1Char('|'));
            if (bar < 0) {
                results.addRow({nullptr, line}, row);
            } else {
                const QString path = row.left(bar);
                results.addRow({&path, line}, QStringView(row).mid(bar + 1));
            }
        }
    }
    QStringList rows() const
    {
        QStringList out;
        for (qsizetype row = 0; row < results.rowCount(); ++row)
            out << (results.subItemCount(row) == 0
                    ? results.firstText(row).toString()
                    : results.firstText(row).toString() + QLatin1Char('|') + results.secondText(row).toString());
        return out;
    }

    TempFolder folder;
    ReportList results;
    FakeMessageBoxes boxes;
    FakeFileDialogs dialogs;
    FakeClipboard clipboard;
    FakeShell shell;
    FakeEventLoop events;
    FakePointer pointer;
    FakeProgress progress;
    ErrorReporter errorReport{boxes};
    FakeSaveFileSystem files;
    ResultsContext context{results, boxes, dialogs, clipboard, shell, events, pointer, progress, errorReport, files};
    ResultsCommands commands{context};
};

} // namespace strandel::testing
