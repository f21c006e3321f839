#pragma once

#include "engine/ExtractionContext.h"
#include "engine/LineCommands.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QMap>

namespace strandel::testing {

class FakeInputs : public MainWindowInputs {
public:
    int checkValue(Option option) const override { return checks.value(option, 0); }
    QString fieldText(Field field) const override { return fields.value(field); }
    quint64 inputsVersion() const override { return version; }

    void setCheck(Option option, int value)
    {
        checks[option] = value;
        ++version;
    }
    void setField(Field field, const QString& text)
    {
        fields[field] = text;
        ++version;
    }

    QMap<Option, int> checks;
    QMap<Field, QString> fields;
    quint64 version = 0;
};

// The main window as a run sees it, with recording fakes, and a folder for the input files.
struct ExtractionFixture {
    ExtractionFixture();

    // Writes a file and appends its path to the file list.
    QString addFile(const QString& name, const QByteArray& bytes);
    // The results as "first|second" (two-column rows) or "text" (one-column rows).
    QStringList resultRows() const;
    QStringList headers() const;
    // The line of each result row as the window shows it: from 1, "" for a row without one.
    QStringList resultLines() const;
    // Each row as "line:" and its resultRows form, with the fixture's folder left out of the
    // paths: the rows of runs in two fixtures compare equal.
    QStringList resultRowsWithLines() const;

    TempFolder folder;
    ReportList files;
    ReportList results;
    FakeInputs inputs;
    FakeProgress progress;
    FakePointer pointer;
    FakeEventLoop events;
    FakeMessageBoxes boxes;
    ErrorReporter errorReport{boxes};
    TextReaders readers;
    ExtractionContext context{files, results, inputs, progress, pointer, events, boxes, errorReport, readers};
    LineCommands commands{context};
};

}  // namespace strandel::testing
