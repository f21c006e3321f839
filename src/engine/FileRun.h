#pragma once

#include "engine/ExtractionContext.h"
#include "engine/FileSearch.h"

#include <memory>

namespace strandel {

inline const QString kLookingAtPrefix = QStringLiteral("Results - Looking at: ");

// The statement numbers of a run's file loop, each command's own; 0 for a statement the command
// does not have. The statements run in this order for every file.
struct FileLoopSteps {
    int path = 0;
    int progress = 0;
    int caption = 0;
    int headerCaption = 0; // the file in the results list's first column header
    int yieldFile = 0;
    int pointerBusy = 0;
    int read = 0;
    int yieldUnit = 0; // the yield before each unit found in the file (0: a yield of its own)
    // After the search of the file:
    int blankCheck = 0; // the blank-row step: its test, then addBlankRow's statements
    int blankRow = 0;
    int pointerDefault = 0; // the pointer and the progress bar put back after every file
    int progressZero = 0;
    int progressIdle = 0;
};

// One file of a run, as the command's emit step sees it.
struct RunFile {
    QString path;
    // Cleared by the emit step when the file gave a result (the blank-row step reads it).
    bool nothingFound = true;
};

// What a command hands the file loop: its search as the inputs stand, and its emit step.
class RunCommand {
public:
    virtual ~RunCommand() = default;
    // The search the inputs give now; compared by value with the one a file was searched with.
    virtual std::shared_ptr<const FileSearch> currentSearch() = 0;
    // The emit step for unit k of what was found in the file; line is the index of its line
    // among the file's lines.
    virtual void emitUnit(RunFile& file, FoundRows& found, qsizetype k, qint64 line) = 0;
    // The emit steps of units [from, to) at once, where the options let every one of them through
    // as it is; returns how many it emitted (0 when it cannot, and the loop emits one by one).
    // No event runs in between, so this is the same as one emit step after the other.
    // firstLine is the line where the range of found begins.
    virtual qsizetype emitUnits(RunFile&, FoundRows&, qsizetype /*from*/, qsizetype /*to*/, qint64 /*firstLine*/) { return 0; }
};

// The file loop that every extraction run shares: for each file of the file list, in order, the
// path, the progress bar and its caption, the yield, the busy pointer, the file as the workers
// read and searched it (the file's error reports when it could not be read), the command's emit
// step for every unit found, with a yield before each, and the blank-row step.
//
// This loop alone decides whether what a worker found is still current: a unit is emitted only
// while the search it was found with equals the command's current search. When a change of the
// inputs changes the search, the rest of the file is searched again from the line after the last
// unit taken (a whole-text search applies the change from the next file on), and the files
// after it with the new search.
class FileRun {
public:
    using ProgressShare = double (*)(qsizetype position, qsizetype count);

    FileRun(ExtractionContext& context, Guarded& guard, const FileLoopSteps& steps, PointerControl& pointer,
        ProgressShare progressShare)
        : context_(context)
        , guard_(guard)
        , steps_(steps)
        , pointer_(pointer)
        , progressShare_(progressShare)
    {
    }

    void forEachFile(qsizetype fileCount, RunCommand& command);

private:
    ExtractionContext& context_;
    Guarded& guard_;
    const FileLoopSteps& steps_;
    PointerControl& pointer_;
    ProgressShare progressShare_;
};

} // namespace strandel
