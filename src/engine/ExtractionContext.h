#pragma once

#include "platform/Desktop.h"
#include "rows/ReportList.h"
#include "reading/TextReaders.h"

#include <QString>

#include <functional>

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
// how far into that file's text the last row taken from it reaches. Read on the run's own thread,
// in its yields.
struct RunPosition {
    QString path;
    qsizetype file = 0; // 0: no file loop under way
    qsizetype files = 0;
    qsizetype rowsBeforeFile = 0;
    QStringView text; // the current file's text, once read
    qsizetype textDone = 0;

    // A row was taken from taken, a part of the current file's text.
    void tookText(QStringView taken)
    {
        const auto begin = reinterpret_cast<quintptr>(text.data());
        const auto end = reinterpret_cast<quintptr>(taken.data() + taken.size());
        if (!text.isEmpty() && end > begin && end <= begin + quintptr(text.size()) * sizeof(QChar))
            textDone = qsizetype((end - begin) / sizeof(QChar));
    }
};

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
};

} // namespace strandel
