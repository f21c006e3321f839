/*
 * Sets up the results list for the extracting commands. setColumnLayout sets the headers before a
 * run; emitResult, addUnitsNotHeld and addBlankRow add rows under the source-column and duplicate
 * options. fileEntry and progressShare give a file list entry and the percent done. Each guarded
 * step number is the caller's firstLine plus a fixed offset, so several callers can share one
 * helper with distinct step numbers.
 */
#include "engine/ResultRows.h"

#include <algorithm>

namespace strandel {

void setColumnLayout(ExtractionContext& context, Guarded& guard, int firstLine, const QStringList& extractedColumns)
{
    ReportList& results = context.results;
    guard.step(firstLine, [&] { results.clearHeaders(); });
    const bool showSource = guard.test(firstLine + 2, [&] { return context.inputs.checkValue(Option::ShowSource) == 1; });
    // Pattern groups give one column each, after an optional source column.
    if (!extractedColumns.isEmpty()) {
        results.setSourceColumnShown(showSource);
        if (showSource) {
            guard.step(firstLine + 4, [&] { results.addHeader(QStringLiteral("Source Filename")); });
            guard.step(firstLine + 6, [&] { results.setHeaderWidth(1, 3000); });
        }
        // The width is shared among the columns, with at least 1000 each. For example, 3 columns
        // without source get 7000 / 3 = 2333 each, with source 4400 / 3 = 1466, and 10 columns
        // without source get 700, raised to 1000.
        const int width = std::max(1000, (showSource ? 4400 : 7000) / int(extractedColumns.size()));
        for (const QString& name : extractedColumns) {
            guard.step(firstLine + 16, [&] { results.addHeader(name); });
            // headerCount right after addHeader is the number of the column just added, counted
            // from 1 as in setHeaderWidth(1, ...).
            guard.step(firstLine + 18, [&] { results.setHeaderWidth(results.headerCount(), width); });
        }
        return;
    }
    // Without extracted columns there are two fixed layouts: source plus results, or results
    // alone.
    if (showSource) {
        guard.step(firstLine + 4, [&] { results.addHeader(QStringLiteral("Source Filename")); });
        guard.step(firstLine + 6, [&] { results.setHeaderWidth(1, 3000); });
        guard.step(firstLine + 8, [&] { results.addHeader(QStringLiteral("Extraction Results")); });
        guard.step(firstLine + 10, [&] { results.setHeaderWidth(2, 4400); });
    } else {
        guard.step(firstLine + 12, [&] { results.addHeader(QStringLiteral("Results")); });
        guard.step(firstLine + 14, [&] { results.setHeaderWidth(1, 7000); });
    }
}

namespace {

void addResultRow(ExtractionContext& context, Guarded& guard, int firstLine, const QString& path, const ResultText& text, qint64 line)
{
    if (guard.test(firstLine, [&] { return context.inputs.checkValue(Option::ShowSource) == 1; }))
        guard.step(firstLine + 2, [&] { context.rows().addRow(&path, text, line); });
    else
        guard.step(firstLine + 6, [&] { context.rows().addRow(nullptr, text, line); });
}

} // namespace

void emitResult(ExtractionContext& context, Guarded& guard, int firstLine, const QString& path, const ResultText& text, qint64 line)
{
    // With duplicates kept, every result becomes a row.
    if (guard.test(firstLine, [&] { return context.inputs.checkValue(Option::RemoveDuplicates) == 0; })) {
        addResultRow(context, guard, firstLine + 2, path, text, line);
        return;
    }
    // In the two-column layout a duplicate is a row with the same source path and the same text.
    const bool isNew = guard.test(firstLine + 10, [&] {
        const RowSink& rows = context.rows();
        if (context.inputs.checkValue(Option::ShowSource) == 1)
            return !rows.containsPair(path, text);
        return !rows.containsFirstText(text);
    });
    if (isNew)
        addResultRow(context, guard, firstLine + 12, path, text, line);
}

// Handles units [from, to) in batches of 64 and stops after a batch once events are due. It
// returns how many units it handled, so the caller resumes at from plus that count. For example,
// with from 0, to 200 and events due after the first batch, it returns 64.
qsizetype addUnitsNotHeld(ExtractionContext& context, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine)
{
    // Units between two looks at the clock: a few microseconds of work.
    constexpr qsizetype kUnitsBetweenLooks = 64;
    RowSink& rows = context.rows();
    qsizetype k = from;
    while (k < to) {
        const qsizetype end = std::min(to, k + kUnitsBetweenLooks);
        for (; k < end; ++k) {
            // Tells the sink of a duplicate test kDuplicateTestsAhead units ahead, but only while
            // that unit lies before to.
            if (k + kDuplicateTestsAhead < to)
                rows.expectDuplicateTest(found, k + kDuplicateTestsAhead);
            const ResultText text(QStringView(), found.texts, k);
            // These rows carry no source path and are tested on their text alone. The line is
            // firstLine plus the found line's index.
            if (!rows.containsFirstText(text))
                rows.addRow(nullptr, text, firstLine + found.lines[size_t(k)]);
        }
        if (context.events.eventsDue())
            break;
    }
    return k - from;
}

void addBlankRow(ExtractionContext& context, Guarded& guard, int firstLine, const QString& path)
{
    if (guard.test(firstLine, [&] { return context.inputs.checkValue(Option::ShowSource) == 1; }))
        guard.step(firstLine + 2, [&] { context.rows().addRow(&path, QStringView(), RowSink::kNoLine); });
    else
        guard.step(firstLine + 6, [&] { context.rows().addRow(nullptr, QStringView(), RowSink::kNoLine); });
}

QString fileEntry(const ReportList& files, qsizetype position)
{
    // position is 1-based; 0 or a position past the last row throws.
    if (position < 1 || position > files.rowCount())
        throw Failure(QStringLiteral("Index out of bounds"));
    return files.firstText(position - 1).toString();
}

double progressShare(qsizetype position, qsizetype count)
{
    // The share is a percentage: for example, position 3 of 12 gives 25. A count of zero throws.
    if (count == 0)
        throw Failure(QStringLiteral("Division by zero"));
    return double(position) / double(count) * 100.0;
}

} // namespace strandel
