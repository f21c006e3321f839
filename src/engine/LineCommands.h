#pragma once

#include "engine/ExtractionContext.h"
#include "engine/FileRun.h"
#include "engine/FileSearch.h"

#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace strandel {

// A command whose every unit is a row as found (a selected line, a match of a pattern), as the
// file loop runs it: its search as the fields and options stand (made again by makeSearch when
// they change), and the emit step for every unit.
class LineRun : public RunCommand {
public:
    LineRun(ExtractionContext& context, Guarded& guard, int emitStep,
        const std::function<std::shared_ptr<FileSearch>()>& makeSearch);

    std::shared_ptr<const FileSearch> currentSearch() override;
    void emitUnit(RunFile& file, FoundRows& found, qsizetype k, qint64 line) override;
    qsizetype emitUnits(RunFile& file, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine) override;

private:
    ExtractionContext& context_;
    Guarded& guard_;
    const int emitStep_;
    const std::function<std::shared_ptr<FileSearch>()>& makeSearch_;
    std::shared_ptr<const FileSearch> search_;
    quint64 inputsSeen_ = 0;
};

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
