#pragma once

#include "engine/ExtractionContext.h"
#include "engine/FileSearch.h"

#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace strandel {

// The four extraction commands of the main window. They share one frame and one RunInProgress
// flag; they differ in the field they read, the line they select, when the results list is
// emptied, the blank-row step and the line labels of their error reports.
class LineCommands {
public:
    explicit LineCommands(ExtractionContext& context)
        : context_(context)
    {
    }

    void startAllLinesRun(); // "Extract All Lines"
    void startContainingRun(); // lines containing the containing text
    void startNotContainingRun(); // lines not containing the not-containing text
    void startByNumberRun(); // the lines whose numbers are typed

    bool runInProgress() const { return RunInProgress; }

    // The line labels that differ between the commands.
    struct Labels {
        int setFlag, inputCheck, filesCheck, clearRows, layout, fileLoop, path, progress, caption, yieldFile, hourglass,
            read, yieldLine, test, emitStep, blankCheck, blankRow, pointerDefault, progressZero, progressIdle,
            noInputMessage, noFilesMessage, clearFlag;
    };

private:
    struct Command {
        QString procedure;
        const Labels& labels;
        std::optional<Field> input;
        bool clearBeforeChecks = false;
        bool blankRowStep = false;
        std::function<void(Guarded&)> prepare;
        // Made from the current fields and options, and made again whenever they change during
        // the run.
        std::function<std::shared_ptr<FileSearch>()> makeSearch;
    };

    void run(const Command& command);
    void readLineNumbers(Guarded& guard);

    ExtractionContext& context_;
    bool RunInProgress = false;
    // The value of each entry of the number list, in the order typed.
    std::vector<double> numberList_;
};

} // namespace strandel
