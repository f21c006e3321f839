#include "engine/FileRun.h"

#include "engine/ResultRows.h"
#include "platform/Paths.h"

namespace strandel {

void FileRun::forEachFile(
    qsizetype fileCount, const std::function<ReadPlan()>& plan, const std::function<void(RunFile&)>& search)
{
    ExtractionContext& c = context_;
    Guarded& guard = guard_;
    const FileLoopSteps& s = steps_;
    const auto stepIfAny = [&](int line, const auto& statement) {
        if (line != 0)
            guard.step(line, statement);
    };
    ReadAhead ahead(kind_);
    // Declared after the read-ahead, so that its text is back in the pool before the read-ahead clears it.
    RunFile file;
    readAheadFrom(ahead, c.files, 1, fileCount, plan());
    for (qsizetype i = 1; i <= fileCount; ++i) {
        guard.step(s.path, [&] { file.path = fileEntry(c.files, i); });
        if (c.observer)
            c.observer->fileBegins(i, file.path);
        guard.step(s.progress, [&] { c.progress.setValue(progressShare_(i, c.files.rowCount())); });
        guard.step(s.caption, [&] { c.progress.setText(kProcessingPrefix + FileNameFromPath(file.path)); });
        stepIfAny(s.headerCaption, [&] { c.results.setHeaderCaption(1, kLookingAtPrefix + file.path); });
        stepIfAny(s.yieldFile, [&] { c.events.yield(); });
        guard.step(s.pointerBusy, [&] { pointer_.setPointer(Pointer::Busy); });
        file.nothingFound = true;
        file.found.reset();
        guard.step(s.read, [&] {
            const ReadPlan now = plan();
            TakenFile taken = ahead.take(file.path, now, c.readers, [&] { c.events.yield(); });
            file.read = std::move(taken.read);
            file.found = std::move(taken.found);
            file.foundBy = now.search;
        });
        readAheadFrom(ahead, c.files, i + 1, fileCount, plan());
        if (c.observer && !file.read.failures.empty())
            c.observer->fileFailed(file.path, file.read.failures);
        for (const ReportedFailure& failure : file.read.failures)
            c.errorReport.report(failure);
        search(file);
        if (s.blankCheck != 0
            && guard.test(s.blankCheck,
                [&] { return c.inputs.checkValue(Option::BlankRowIfNothingFound) == 1 && file.nothingFound; }))
            addBlankRow(c, guard, s.blankRow, file.path);
        stepIfAny(s.pointerDefault, [&] { pointer_.setPointer(Pointer::Default); });
        stepIfAny(s.progressZero, [&] { c.progress.setValue(0); });
        stepIfAny(s.progressIdle, [&] { c.progress.setText(kProgressIdle); });
        file.read = {};
        file.found.reset();
    }
}

} // namespace strandel
