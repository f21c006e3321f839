#pragma once

#include "engine/ExtractionContext.h"
#include "rows/KeptTexts.h"

namespace strandel {

// Column layouts of the results list. The statements run from firstLine on: remove the headers,
// test the option, then two headers with their widths or one. A command whose rows have columns
// of their own names them in extractedColumns (a pattern's groups): the source column, when
// shown, is followed by one header each, sharing the width the results column has otherwise
// (statements firstLine + 16 and + 18 for each). With no names the layout is the usual one.
void setColumnLayout(ExtractionContext& context, Guarded& guard, int firstLine, const QStringList& extractedColumns = {});

// The emit step: turns one extracted text of the file listed as path, found at line (the index of
// its line among the file's lines), into at most one row. Its ten statements are numbered from
// firstLine on.
void emitResult(ExtractionContext& context, Guarded& guard, int firstLine, const QString& path, const ResultText& text, qint64 line);

// How far ahead of the unit tested the sink hears of a duplicate test to come: enough units for
// the memory of its look-up to arrive in time.
constexpr qsizetype kDuplicateTestsAhead = 16;

// The emit step's duplicate test and one-column row for units from `from` on, before `to`, at
// once (no event runs in between): unit k becomes a row unless some row's first column holds its
// text already, an earlier unit's row included. The line of unit k is firstLine + found.lines[k].
// Stops early once events are due; returns how many units it took.
qsizetype addUnitsNotHeld(ExtractionContext& context, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine);

// The blank-row step for a file that yielded nothing; statements from firstLine on.
void addBlankRow(ExtractionContext& context, Guarded& guard, int firstLine, const QString& path);

// The entry text of file i (1-based), failing as the list view does for a position out of range.
QString fileEntry(const ReportList& files, qsizetype position);

// The share of files begun: position / entry count * 100.
double progressShare(qsizetype position, qsizetype count);

inline const QString kProgressIdle = QStringLiteral("Progress Bar");
inline const QString kProcessingPrefix = QStringLiteral("Processing: ");

} // namespace strandel
