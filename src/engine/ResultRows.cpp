#include "engine/ResultRows.h"

#include <algorithm>

namespace strandel {

bool ListContainsText(const ReportList& list, QStringView text)
{
    return list.containsFirstText(text);
}

void setColumnLayout(ExtractionContext& context, Guarded& guard, int firstLine)
{
    ReportList& results = context.results;
    guard.step(firstLine, [&] { results.clearHeaders(); });
    if (guard.test(firstLine + 2, [&] { return context.inputs.checkValue(Option::ShowSource) == 1; })) {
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

void addResultRow(ExtractionContext& context, Guarded& guard, int firstLine, const QString& path, const ResultText& text)
{
    if (guard.test(firstLine, [&] { return context.inputs.checkValue(Option::ShowSource) == 1; })) {
        guard.step(firstLine + 2, [&] {
            if (text.texts)
                context.results.addRow(path, *text.texts, text.k);
            else
                context.results.addRow(path, text.text);
        });
    } else {
        guard.step(firstLine + 6, [&] {
            if (text.texts)
                context.results.addRow(*text.texts, text.k);
            else
                context.results.addRow(text.text);
        });
    }
}

} // namespace

void emitResult(ExtractionContext& context, Guarded& guard, int firstLine, const QString& path, const ResultText& text)
{
    context.position.tookText(text.text);
    if (guard.test(firstLine, [&] { return context.inputs.checkValue(Option::RemoveDuplicates) == 0; })) {
        addResultRow(context, guard, firstLine + 2, path, text);
        return;
    }
    // In the two-column layout a duplicate is a row with the same source path and the same text.
    const bool isNew = guard.test(firstLine + 10, [&] {
        const ReportList& results = context.results;
        if (context.inputs.checkValue(Option::ShowSource) == 1)
            return text.texts ? !results.containsPair(path, *text.texts, text.k) : !results.containsPair(path, text.text);
        return text.texts ? !results.containsFirstText(*text.texts, text.k) : !ListContainsText(results, text.text);
    });
    if (isNew)
        addResultRow(context, guard, firstLine + 12, path, text);
}

void addBlankRow(ExtractionContext& context, Guarded& guard, int firstLine, const QString& path)
{
    if (guard.test(firstLine, [&] { return context.inputs.checkValue(Option::ShowSource) == 1; }))
        guard.step(firstLine + 2, [&] { context.results.addRow(path, QStringView()); });
    else
        guard.step(firstLine + 6, [&] { context.results.addRow(QStringView()); });
}

QString fileEntry(const ReportList& files, qsizetype position)
{
    if (position < 1 || position > files.rowCount())
        throw Failure(QStringLiteral("Index out of bounds"));
    return files.firstText(position - 1).toString();
}

void readAheadFrom(
    ReadAhead& ahead, const ReportList& files, qsizetype position, qsizetype fileCount, const ReadPlan& plan)
{
    ahead.startFrom(position, std::min(fileCount, files.rowCount()),
        [&files](qsizetype entry) { return files.firstText(entry - 1).toString(); }, plan);
}

double progressShare(qsizetype position, qsizetype count)
{
    if (count == 0)
        throw Failure(QStringLiteral("Division by zero"));
    return double(position) / double(count) * 100.0;
}

} // namespace strandel
