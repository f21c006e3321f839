#include "engine/FileRun.h"

#include "engine/ResultRows.h"
#include "engine/SearchWorkers.h"
#include "platform/Paths.h"
#include "reading/TextPieces.h"

namespace strandel {

namespace {

// Units emitted at once between two yields, where the options let them through as they are:
// a fraction of a millisecond of work.
constexpr qsizetype kUnitsAtOnce = 4096;

// What the readers give a file that the workers could not open, searched here: the readers'
// lines (or pieces) as the search sees a file.
FoundRows searchReaderResult(const ReadResult& read, const FileSearch& search, const QString& path)
{
    FoundRows found;
    keepWrittenPrefix(search, path, found);
    const TextSpans& data = read.data;
    if (search.searchesWholeText()) {
        std::string text;
        for (qsizetype i = 0; i < data.count(); ++i)
            appendGeneralizedUtf8(data.at(i), text);
        search.searchText(text, LineRule::Stream, found);
        found.lineCount = FileSearch::linesIn({text, LineRule::Stream, 0, true, text.empty()});
        return found;
    }
    // One line at a time, as a piece of its own that ends a file: no line a reader gives holds
    // a CR LF, so under that rule each is exactly one line, an empty one too.
    std::string line;
    for (qsizetype i = 0; i < data.count(); ++i) {
        line.clear();
        appendGeneralizedUtf8(data.at(i), line);
        search.searchPiece({line, LineRule::CrLf, i, true, false}, found);
    }
    found.lineCount = data.count();
    return found;
}

} // namespace

void FileRun::forEachFile(qsizetype fileCount, RunCommand& command)
{
    ExtractionContext& c = context_;
    Guarded& guard = guard_;
    const FileLoopSteps& s = steps_;
    const auto stepIfAny = [&](int line, const auto& statement) {
        if (line != 0)
            guard.step(line, statement);
    };
    const auto pathAt = [&c](qsizetype entry) { return c.files.firstText(entry - 1).toString(); };
    const auto queueFrom = [&](SearchWorkers& workers, qsizetype position) {
        workers.queueFrom(position, std::min(fileCount, c.files.rowCount()), pathAt, command.currentSearch());
    };
    const auto whileWaiting = [&] { c.events.yield(); };
    // The inputs change only in a yield; the search is asked again only then.
    quint64 inputsSeen = c.inputs.inputsVersion();
    std::shared_ptr<const FileSearch> search = command.currentSearch();
    const auto searchNow = [&] {
        if (c.inputs.inputsVersion() != inputsSeen) {
            inputsSeen = c.inputs.inputsVersion();
            std::shared_ptr<const FileSearch> current = command.currentSearch();
            if (!current->sameAs(*search))
                search = std::move(current);
        }
        return search;
    };

    SearchWorkers workers(&c.events);
    RunFile file;
    queueFrom(workers, 1);
    RunPosition& position = c.position;
    for (qsizetype i = 1; i <= fileCount; ++i) {
        guard.step(s.path, [&] { file.path = fileEntry(c.files, i); });
        position = {file.path, i, fileCount, c.rows().rowCount(), 0, 0};
        c.rows().fileBegins(i, file.path);
        guard.step(s.progress, [&] { c.progress.setValue(progressShare_(i, c.files.rowCount())); });
        guard.step(s.caption, [&] { c.progress.setText(kProcessingPrefix + FileNameFromPath(file.path)); });
        stepIfAny(s.headerCaption, [&] { c.results.setHeaderCaption(1, kLookingAtPrefix + file.path); });
        stepIfAny(s.yieldFile, [&] { c.events.yield(); });
        guard.step(s.pointerBusy, [&] { pointer_.setPointer(Pointer::Busy); });
        file.nothingFound = true;
        std::optional<TakenFile> taken;
        std::optional<TakenRange> readItself;
        guard.step(s.read, [&] {
            taken = workers.take(i, file.path, searchNow(), whileWaiting);
            if (!taken->failed) {
                c.readers.UnicodeBomFound = taken->unicodeMark;
                c.readers.Utf8BomFound = taken->utf8Mark;
                return;
            }
            // A file that cannot be opened is read here by the readers, for their reports.
            const ReadResult read = search->searchesWholeText() ? c.readers.ReadFileToStringNoLine(file.path)
                                                                 : c.readers.ReadFileToStringLine(file.path);
            if (!read.failures.empty())
                c.rows().fileFailed(file.path, read.failures);
            for (const ReportedFailure& failure : read.failures)
                c.errorReport.report(failure);
            readItself.emplace();
            readItself->found = searchReaderResult(read, *search, file.path);
            readItself->search = search;
        });
        queueFrom(workers, i + 1);
        if (!taken) {
            taken.emplace();
            taken->failed = true;
        }
        // A whole-text search takes the inputs of the file's start: a change applies from the
        // next file on.
        if (!taken->failed && search->searchesWholeText() && taken->task) {
            std::optional<TakenRange> first = workers.nextRange(*taken, whileWaiting);
            if (first && !first->search->sameAs(*search)) {
                workers.searchAgainFrom(*taken, 0, search);
                first = workers.nextRange(*taken, whileWaiting);
            }
            readItself = std::move(first);
        }
        qint64 nextLine = 0; // the line after the last unit taken
        for (;;) {
            std::optional<TakenRange> range;
            if (readItself) {
                range = std::move(readItself);
                readItself.reset();
            } else if (!taken->failed && taken->task) {
                range = workers.nextRange(*taken, whileWaiting);
            }
            if (!range)
                break;
            position.fileBytes = taken->fileBytes;
            if (range->failure) {
                const ReportedFailure failure{guard.literal(), s.read, *range->failure};
                c.rows().fileFailed(file.path, {failure});
                c.errorReport.report(failure);
            }
            FoundRows& found = range->found;
            bool searchedAgain = false;
            for (qsizetype k = 0; k < found.count();) {
                if (s.yieldUnit != 0)
                    guard.step(s.yieldUnit, [&] { c.events.yield(); });
                else
                    c.events.yield();
                if (!search->searchesWholeText() && !searchNow()->sameAs(*range->search) && taken->task) {
                    workers.searchAgainFrom(*taken, nextLine, search);
                    queueFrom(workers, i + 1);
                    searchedAgain = true;
                    break;
                }
                // Yields that would run no event are left out: the units up to the next one that
                // might are emitted at once.
                qsizetype emitted = c.events.eventsDue()
                    ? 0
                    : command.emitUnits(file, found, k, std::min(found.count(), k + kUnitsAtOnce), range->firstLine);
                if (emitted == 0) {
                    if (k + kDuplicateTestsAhead < found.count())
                        c.rows().expectDuplicateTest(found, k + kDuplicateTestsAhead);
                    command.emitUnit(file, found, k, range->firstLine + found.lines[size_t(k)]);
                    emitted = 1;
                }
                k += emitted;
                nextLine = range->firstLine + found.lines[size_t(k - 1)] + 1;
            }
            if (searchedAgain)
                continue;
            if (found.searchStopped) {
                // The units before the stop stand; the file gets one report, naming it, and the
                // run goes on with the next file.
                const ReportedFailure stopped{guard.literal(), s.read, *found.searchStopped};
                c.rows().fileFailed(file.path, {stopped});
                c.errorReport.report({stopped.procedureLiteral, stopped.line,
                    *found.searchStopped + QStringLiteral(" (") + file.path + QLatin1Char(')')});
                break;
            }
            position.bytesDone = range->rawEnd;
            // A change made after the last unit applies to the lines after it.
            if (!search->searchesWholeText() && taken->task && !taken->failed) {
                c.events.yield();
                if (!searchNow()->sameAs(*range->search) && nextLine < range->firstLine + found.lineCount) {
                    workers.searchAgainFrom(*taken, nextLine, search);
                    queueFrom(workers, i + 1);
                    continue;
                }
            }
            nextLine = range->firstLine + found.lineCount;
            workers.recycle(std::move(*range));
        }
        if (taken->task)
            workers.release(*taken);
        if (s.blankCheck != 0
            && guard.test(s.blankCheck,
                [&] { return c.inputs.checkValue(Option::BlankRowIfNothingFound) == 1 && file.nothingFound; }))
            addBlankRow(c, guard, s.blankRow, file.path);
        stepIfAny(s.pointerDefault, [&] { pointer_.setPointer(Pointer::Default); });
        stepIfAny(s.progressZero, [&] { c.progress.setValue(0); });
        stepIfAny(s.progressIdle, [&] { c.progress.setText(kProgressIdle); });
    }
    position = {};
}

} // namespace strandel
