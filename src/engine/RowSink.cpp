#include "engine/RowSink.h"

namespace strandel {

void ResultsListSink::addRow(const QString* path, const ResultText& text, qint64)
{
    if (path) {
        if (text.texts)
            results_.addRow(*path, *text.texts, text.k);
        else
            results_.addRow(*path, text.text);
    } else if (text.texts) {
        results_.addRow(*text.texts, text.k);
    } else {
        results_.addRow(text.text);
    }
}

void ResultsListSink::addRows(const QString* path, FoundRows& found, qsizetype from, qsizetype to, qint64)
{
    results_.addRows(found.texts, from, to, path);
}

bool ResultsListSink::containsFirstText(const ResultText& text) const
{
    return text.texts ? results_.containsFirstText(*text.texts, text.k) : results_.containsFirstText(text.text);
}

bool ResultsListSink::containsPair(const QString& path, const ResultText& text) const
{
    return text.texts ? results_.containsPair(path, *text.texts, text.k) : results_.containsPair(path, text.text);
}

} // namespace strandel
