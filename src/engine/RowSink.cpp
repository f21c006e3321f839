/*
 * Rows go into the results list, each tagged with the given path or the file begun last, plus its
 * line, which is dropped once that file's read failed; the duplicate tests also ask the list, by
 * kept index when a worker kept the text.
 */
#include "engine/RowSink.h"

namespace strandel {

void ResultsListSink::fileBegins(qsizetype, const QString& path)
{
    filePath_ = path;
    // Cleared for each file: otherwise a failure would strip the lines from later files' rows.
    fileFailed_ = false;
}

void ResultsListSink::fileFailed(const QString&, const std::vector<ReportedFailure>&)
{
    fileFailed_ = true;
}

void ResultsListSink::addRow(const QString* path, const ResultText& text, qint64 line)
{
    const ReportList::RowSource source = sourceOf(path, line);
    if (text.texts)
        results_.addRow(source, *text.texts, text.k);
    else
        results_.addRow(source, text.text);
}

void ResultsListSink::addRows(const QString* path, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine)
{
    results_.addRows(sourceOf(path, firstLine), found.texts, from, to, found.lines);
}

bool ResultsListSink::containsFirstText(const ResultText& text) const
{
    // A kept text is looked up by its index k, so the list need not compare the view itself.
    return text.texts ? results_.containsFirstText(*text.texts, text.k) : results_.containsFirstText(text.text);
}

bool ResultsListSink::containsPair(const QString& path, const ResultText& text) const
{
    return text.texts ? results_.containsPair(path, *text.texts, text.k) : results_.containsPair(path, text.text);
}

} // namespace strandel
