#pragma once

#include "engine/ExtractionContext.h"
#include "engine/ReadAhead.h"

#include <functional>
#include <memory>
#include <optional>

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
    // After the search of the file:
    int blankCheck = 0; // the blank-row step: its test, then addBlankRow's statements
    int blankRow = 0;
    int pointerDefault = 0; // the pointer and the progress bar put back after every file
    int progressZero = 0;
    int progressIdle = 0;
};

// One file of a run, as the command's search of it sees it.
struct RunFile {
    QString path;
    ReadResult read;
    // What a reading worker found with foundBy, when it is the search the file was taken with.
    std::optional<FoundInFile> found;
    std::shared_ptr<const FileSearch> foundBy;
    // Cleared by the search when the file gave a result (the blank-row step reads it).
    bool nothingFound = true;
};

// The file loop that every extraction run shares: for each file of the file list, in order, the
// path, the progress bar and its caption, the yield, the busy pointer, the read (ahead, with the
// plan as it holds at that moment), the file's error reports, the command's search of the file,
// and the blank-row step.
class FileRun {
public:
    using ProgressShare = double (*)(qsizetype position, qsizetype count);

    FileRun(ExtractionContext& context, Guarded& guard, const FileLoopSteps& steps, PointerControl& pointer,
        ReadAhead::Kind kind, ProgressShare progressShare)
        : context_(context)
        , guard_(guard)
        , steps_(steps)
        , pointer_(pointer)
        , kind_(kind)
        , progressShare_(progressShare)
    {
    }

    // Runs search over each of the first fileCount files. plan gives the read plan as the
    // inputs stand; it is asked again before each file is taken and before files are queued.
    void forEachFile(
        qsizetype fileCount, const std::function<ReadPlan()>& plan, const std::function<void(RunFile&)>& search);

private:
    ExtractionContext& context_;
    Guarded& guard_;
    const FileLoopSteps& steps_;
    PointerControl& pointer_;
    ReadAhead::Kind kind_;
    ProgressShare progressShare_;
};

} // namespace strandel
