/*
 * Starts a pattern run. It reads the pattern and scope from the dialog and compiles the pattern
 * once, both to refuse a faulty pattern and to get the column names. It then either shows one
 * message or clears the results, lays out the columns and hands every file to a LineRun through
 * FileRun. RunInProgress keeps a second start from running while a run is under way.
 */
#include "engine/PatternCommand.h"

#include "engine/FileRun.h"
#include "engine/LineCommands.h"
#include "engine/ResultRows.h"

#include <optional>

namespace strandel {

namespace {

const QString kNoFiles = QStringLiteral("No files added.");

} // namespace

QString invalidPatternMessage(const PatternError& error)
{
    return QStringLiteral("This pattern cannot be used: %1 at position %2.").arg(error.message).arg(error.position);
}

void PatternCommand::startPatternRun()
{
    ExtractionContext& c = context_;
    Guarded guard(c.errorReport, QStringLiteral("PatternDialog"), QStringLiteral("StartExtracting"));

    // A start during a run returns here and leaves that run's flag and results alone.
    if (RunInProgress)
        return;
    guard.step(102, [&] { RunInProgress = true; });
    const WhenStopped clearFlagWhenStopped([this] { RunInProgress = false; });
    QString pattern;
    bool acrossLines = false;
    guard.step(104, [&] {
        pattern = inputs_.patternText();
        acrossLines = inputs_.acrossLines();
    });
    const PatternScope scope = acrossLines ? PatternScope::WholeText : PatternScope::EachLine;
    QStringList columns;
    std::optional<PatternError> fault;
    // The checks are made in order: an empty pattern is reported first, then a compile fault, then
    // an empty file list.
    const bool empty = guard.test(106, [&] { return pattern.isEmpty(); });
    if (!empty) {
        // Compiled once here to refuse a faulty pattern and to name the columns; a change of case
        // during the run changes neither.
        guard.step(108, [&] {
            const PatternSearch check(pattern, compareMode(c.inputs), scope);
            fault = check.error();
            // Only a pattern with groups names columns. Without groups, columns stays empty and
            // setColumnLayout picks its one-column or source-plus-results layout.
            if (!fault && check.hasGroups())
                columns = check.columnNames();
        });
    }
    if (empty) {
        guard.step(220, [&] { c.boxes.message(kFillOutPattern); });
    } else if (fault) {
        guard.step(222, [&] { c.boxes.message(invalidPatternMessage(*fault)); });
    } else if (guard.test(110, [&] { return c.files.rowCount() == 0; })) {
        guard.step(224, [&] { c.boxes.message(kNoFiles); });
    } else {
        guard.step(112, [&] { c.results.clearRows(); });
        setColumnLayout(c, guard, 114, columns);
        const qsizetype fileCount = guard.value(136, qsizetype(0), [&] { return c.files.rowCount(); });
        static const FileLoopSteps steps{.path = 138,
            .progress = 140,
            .caption = 142,
            .yieldFile = 144,
            .pointerBusy = 146,
            .read = 148,
            .yieldUnit = 152,
            .blankCheck = 180,
            .blankRow = 182,
            .pointerDefault = 200,
            .progressZero = 202,
            .progressIdle = 204};
        // The line run calls this whenever it needs a search, so a change of case during the run
        // takes effect. The pattern and scope stay the ones read at the start.
        const std::function<std::shared_ptr<FileSearch>()> makeSearch
            = [&] { return searchPatternMatches(pattern, compareMode(c.inputs), scope); };
        LineRun patternRun(c, guard, 154, makeSearch);
        FileRun(c, guard, steps, pointer_, progressShare).forEachFile(fileCount, patternRun);
    }
    // Clears the flag at the normal end of a run as well.
    guard.step(226, [&] { RunInProgress = false; });
}

} // namespace strandel
