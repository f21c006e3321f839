#pragma once

#include "engine/ExtractionContext.h"
#include "rows/KeptTexts.h"

namespace strandel {

// True when the first-column text of some row equals text exactly.
bool ListContainsText(const ReportList& list, QStringView text);

// Column layouts of the results list. The statements run from firstLine on: remove the headers,
// test the option, then two headers with their widths or one.
void setColumnLayout(ExtractionContext& context, Guarded& guard, int firstLine);

// An extracted text, and when a reading worker has kept it already, where: texts->text(k).
struct ResultText {
    ResultText(QStringView text) // NOLINT: a plain text is the usual case
        : text(text)
    {
    }
    ResultText(QStringView text, KeptTexts& texts, qsizetype k)
        : text(text)
        , texts(&texts)
        , k(k)
    {
    }

    QStringView text;
    KeptTexts* texts = nullptr;
    qsizetype k = 0;
};

// The emit step: turns one extracted text of the file listed as path into at most one row.
// Its ten statements are numbered from firstLine on.
void emitResult(ExtractionContext& context, Guarded& guard, int firstLine, const QString& path, const ResultText& text);

// The blank-row step for a file that yielded nothing; statements from firstLine on.
void addBlankRow(ExtractionContext& context, Guarded& guard, int firstLine, const QString& path);

// The entry text of file i (1-based), failing as the list view does for a position out of range.
QString fileEntry(const ReportList& files, qsizetype position);

// The share of files begun: position / entry count * 100.
double progressShare(qsizetype position, qsizetype count);

inline const QString kProgressIdle = QStringLiteral("Progress Bar");
inline const QString kProcessingPrefix = QStringLiteral("Processing: ");

} // namespace strandel
