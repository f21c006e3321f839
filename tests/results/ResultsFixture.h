#pragma once

#include "results/ResultsCommands.h"
#include "rows/KeptTexts.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QStringList>

#include <string_view>
#include <vector>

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
    // Headers as given, and rows of several columns as a pattern's groups give them: each row's
    // first text is its source path when withSource, the others its columns (one column: a
    // plain text).
    void addColumnRows(const QStringList& headers, const QList<QStringList>& rows, bool withSource)
    {
        results.clearHeaders();
        for (const QString& header : headers)
            results.addHeader(header);
        KeptTexts texts;
        std::vector<QByteArray> utf8;
        for (const QStringList& row : rows) {
            utf8.clear();
            for (qsizetype i = withSource ? 1 : 0; i < row.size(); ++i)
                utf8.push_back(row[i].toUtf8());
            std::vector<std::string_view> columns;
            for (const QByteArray& column : utf8)
                columns.emplace_back(column.constData(), size_t(column.size()));
            if (columns.size() == 1)
                texts.addUtf8(columns[0], true);
            else
                texts.addColumns(columns, true);
            const QString path = withSource ? row[0] : QString();
            results.addRow(ReportList::RowSource{withSource ? &path : nullptr, 0}, texts, texts.count() - 1);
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
