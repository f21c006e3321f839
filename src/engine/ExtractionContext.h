#pragma once

#include "engine/RowSink.h"
#include "platform/Desktop.h"
#include "rows/ReportList.h"
#include "reading/TextReaders.h"

#include <QString>

#include <functional>
#include <vector>

namespace strandel {

// The main window's option boxes and text fields, read at the moment of use.
// The options and fields by their role; the controls behind them are Check1, Check2, Check3,
// Check14 and Text1, Text2, Text5 of the main window.
enum class Option { RemoveDuplicates, IgnoreCase, BlankRowIfNothingFound, ShowSource };
enum class Field { ContainingText, NotContainingText, LineNumbers };

class MainWindowInputs {
public:
    virtual ~MainWindowInputs() = default;
    // 1 when ticked, 0 when clear.
    virtual int checkValue(Option option) const = 0;
    virtual QString fieldText(Field field) const = 0;
    // Counts every change of an option or a field, so that a run knows when to read them again.
    virtual quint64 inputsVersion() const = 0;
};

// Where the run under way stands, kept by the file loop for the window to show: the file it works
// on (its 1-based position among the entries the run goes through), the rows listed before it, and
// how many of the file's bytes the rows taken so far come from (a large file is taken a range of
// whole lines at a time). Read on the run's own thread, in its yields.
struct RunPosition {
    QString path;
    qsizetype file = 0; // 0: no file loop under way
    qsizetype files = 0;
    qsizetype rowsBeforeFile = 0;
    qint64 fileBytes = 0; // 0 until the file is open
    qint64 bytesDone = 0;
};

// How the texts of a run are compared, as "Turn off case sensitivity" stands.
inline Qt::CaseSensitivity compareMode(const MainWindowInputs& inputs)
{
    return inputs.checkValue(Option::IgnoreCase) == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// What an extraction run reaches of the main window and the desktop.
struct ExtractionContext {
    ReportList& files;
    ReportList& results;
    MainWindowInputs& inputs;
    ProgressDisplay& progress;
    PointerControl& pointer;
    EventLoop& events;
    MessageBoxes& boxes;
    FailureSink& errorReport;
    TextReaders& readers;
    // Enables or disables the results list for the mouse and keyboard (the text-set run locks it
    // while it tests a line).
    std::function<void(bool enabled)> setResultsEnabled = {};
    RunPosition position = {};
    // Where the rows go; the results list unless a sink is given.
    RowSink* sink = nullptr;
    ResultsListSink listSink{results};
    RowSink& rows() { return sink ? *sink : listSink; }
};

} // namespace strandel
