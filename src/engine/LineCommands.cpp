/*
 * Runs the four line-extraction commands through one shared frame. run checks the flag, the input
 * field and the file list, clears the results, sets the column layout, and then hands each file to
 * FileRun with a LineRun, which supplies the search and turns found units into rows. Each guarded
 * step carries a label from the command's Labels table, so an error report names the step that
 * failed. LineRun builds its search again only when the inputs' version changes, and it keeps the
 * earlier search when the new one finds the same lines. The by-number command reads its list in
 * prepare, before the file loop makes the search from it.
 */
#include "engine/LineCommands.h"

#include "engine/FileRun.h"
#include "engine/ResultRows.h"
#include "platform/VbNumber.h"

#include <algorithm>
#include <memory>

namespace strandel {

namespace {

const QString kFillOutText = QStringLiteral("Fill out text to use to extract lines.");
const QString kNoFiles = QStringLiteral("No files added.");

// Labels not used by a command are 0.
const LineCommands::Labels kAllLines{.setFlag = 102,
    .inputCheck = 0,
    .filesCheck = 106,
    .clearRows = 104,
    .layout = 108,
    .fileLoop = 124,
    .path = 126,
    .progress = 128,
    .caption = 130,
    .yieldFile = 132,
    .hourglass = 134,
    .read = 136,
    .yieldLine = 140,
    .test = 0,
    .emitStep = 144,
    .blankCheck = 0,
    .blankRow = 0,
    .pointerDefault = 168,
    .progressZero = 170,
    .progressIdle = 172,
    .noInputMessage = 0,
    .noFilesMessage = 174,
    .clearFlag = 176};

// Shared by the containing and not-containing commands, which run the same steps and differ only
// in the field they read and the containing flag.
const LineCommands::Labels kTextFilter{.setFlag = 102,
    .inputCheck = 104,
    .filesCheck = 106,
    .clearRows = 108,
    .layout = 110,
    .fileLoop = 126,
    .path = 128,
    .progress = 130,
    .caption = 132,
    .yieldFile = 134,
    .hourglass = 136,
    .read = 140,
    .yieldLine = 144,
    .test = 148,
    .emitStep = 150,
    .blankCheck = 174,
    .blankRow = 176,
    .pointerDefault = 186,
    .progressZero = 188,
    .progressIdle = 190,
    .noInputMessage = 194,
    .noFilesMessage = 192,
    .clearFlag = 196};

// readLineNumbers uses its own fixed labels (128, 130, 134) between layout and fileLoop, inside
// the gap this table leaves.
const LineCommands::Labels kByNumber{.setFlag = 104,
    .inputCheck = 106,
    .filesCheck = 108,
    .clearRows = 110,
    .layout = 112,
    .fileLoop = 138,
    .path = 140,
    .progress = 142,
    .caption = 144,
    .yieldFile = 146,
    .hourglass = 148,
    .read = 150,
    .yieldLine = 154,
    .test = 170,
    .emitStep = 172,
    .blankCheck = 0,
    .blankRow = 0,
    .pointerDefault = 198,
    .progressZero = 200,
    .progressIdle = 202,
    .noInputMessage = 206,
    .noFilesMessage = 204,
    .clearFlag = 208};

} // namespace

// makeSearch_ is held by reference, so the Command's function must outlive this LineRun; run keeps
// both alive until the file loop returns.
LineRun::LineRun(ExtractionContext& context, Guarded& guard, int emitStep,
    const std::function<std::shared_ptr<FileSearch>()>& makeSearch)
    : context_(context)
    , guard_(guard)
    , emitStep_(emitStep)
    , makeSearch_(makeSearch)
{
}

std::shared_ptr<const FileSearch> LineRun::currentSearch()
{
    // The search is built on first use and again only after the inputs' version moves, so
    // unchanged fields cost no new search per file.
    if (!search_ || context_.inputs.inputsVersion() != inputsSeen_) {
        inputsSeen_ = context_.inputs.inputsVersion();
        std::shared_ptr<FileSearch> made = makeSearch_();
        // The duplicate hash is needed only when RemoveDuplicates is 1.
        made->hashesTexts = context_.inputs.checkValue(Option::RemoveDuplicates) == 1;
        // Rows are kept as written bytes only when RemoveDuplicates is 0, in the form the sink
        // gives for the current ShowSource choice.
        if (context_.inputs.checkValue(Option::RemoveDuplicates) == 0)
            made->writtenRows = context_.rows().writtenRows(context_.inputs.checkValue(Option::ShowSource) == 1);
        // Keeping the earlier object while it finds the same lines lets what workers found with it
        // still count, since the run uses a worker's finds only while its search equals the
        // current one.
        if (!search_ || !made->sameAs(*search_))
            search_ = std::move(made);
    }
    return search_;
}

void LineRun::emitUnit(RunFile& file, FoundRows& found, qsizetype k, qint64 line)
{
    if (found.keptWritten()) {
        emitUnits(file, found, k, k + 1, line - found.lines[size_t(k)]);
        return;
    }
    // A text unit takes one emit step of its own and marks the file as having found something.
    emitResult(context_, guard_, emitStep_, file.path, ResultText(QStringView(), found.texts, k), line);
    file.nothingFound = false;
}

qsizetype LineRun::emitUnits(RunFile& file, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine)
{
    // The emit step's tests, the layout's test and the rows, for all units at once: without the
    // duplicate test every unit becomes a row as it is; with it, in one column, each unit whose
    // text no row holds.
    if (found.keptWritten()) {
        // The search kept the lines as the sink writes them, under options that let them
        // through as they are.
        guard_.step(emitStep_ + 8, [&] { context_.rows().addWrittenRows(found, from, to, firstLine); });
        file.nothingFound = false;
        return to - from;
    }
    const bool twoColumns = context_.inputs.checkValue(Option::ShowSource) == 1;
    // With duplicate removal and the source column together, nothing is taken in bulk: returning 0
    // leaves every unit for emitUnit.
    if (context_.inputs.checkValue(Option::RemoveDuplicates) != 0) {
        if (twoColumns)
            return 0;
        qsizetype taken = 0;
        // addUnitsNotHeld returns how many units became rows, which can be fewer than to - from
        // when rows already hold their text.
        guard_.step(emitStep_ + 18, [&] { taken = addUnitsNotHeld(context_, found, from, to, firstLine); });
        file.nothingFound = false;
        return taken;
    }
    // The step label is emitStep + 4 with the source column and emitStep + 8 without it; the path
    // is passed only for two columns.
    guard_.step(emitStep_ + (twoColumns ? 4 : 8),
        [&] { context_.rows().addRows(twoColumns ? &file.path : nullptr, found, from, to, firstLine); });
    file.nothingFound = false;
    return to - from;
}

void LineCommands::run(const Command& command)
{
    const Labels& labels = command.labels;
    ExtractionContext& c = context_;
    Guarded guard(c.errorReport, QStringLiteral("Form1"), command.procedure);

    // A second start during a run returns at once and takes no labeled step.
    if (RunInProgress)
        return;
    guard.step(labels.setFlag, [&] { RunInProgress = true; });
    const WhenStopped clearFlagWhenStopped([this] { RunInProgress = false; });
    // Only the all-lines command clears before the checks, so a failed file check still empties
    // its list; the others clear after both checks pass.
    if (command.clearBeforeChecks)
        guard.step(labels.clearRows, [&] { c.results.clearRows(); });
    // Only commands with an input field check it; when the field is empty, the message is shown
    // and the flag is cleared in their own labeled steps.
    if (command.input && guard.test(labels.inputCheck, [&] { return c.inputs.fieldText(*command.input).isEmpty(); })) {
        guard.step(labels.noInputMessage, [&] { c.boxes.message(kFillOutText); });
        guard.step(labels.clearFlag, [&] { RunInProgress = false; });
        return;
    }
    if (guard.test(labels.filesCheck, [&] { return c.files.rowCount() == 0; })) {
        guard.step(labels.noFilesMessage, [&] { c.boxes.message(kNoFiles); });
        guard.step(labels.clearFlag, [&] { RunInProgress = false; });
        return;
    }
    if (!command.clearBeforeChecks)
        guard.step(labels.clearRows, [&] { c.results.clearRows(); });
    setColumnLayout(c, guard, labels.layout);
    if (command.prepare)
        command.prepare(guard);

    const qsizetype fileCount = guard.value(labels.fileLoop, qsizetype(0), [&] { return c.files.rowCount(); });
    const FileLoopSteps steps{.path = labels.path,
        .progress = labels.progress,
        .caption = labels.caption,
        .yieldFile = labels.yieldFile,
        .pointerBusy = labels.hourglass,
        .read = labels.read,
        .yieldUnit = labels.yieldLine,
        .blankCheck = command.blankRowStep ? labels.blankCheck : 0,
        .blankRow = labels.blankRow};
    LineRun lineRun(c, guard, labels.emitStep, command.makeSearch);
    // FileRun drives every file, asking lineRun for the current search and handing back found
    // units to emit.
    FileRun(c, guard, steps, c.pointer, progressShare).forEachFile(fileCount, lineRun);
    // After the loop, the pointer, the progress bar and the flag are reset, each in its own
    // labeled step.
    guard.step(labels.pointerDefault, [&] { c.pointer.setPointer(Pointer::Default); });
    guard.step(labels.progressZero, [&] { c.progress.setValue(0); });
    guard.step(labels.progressIdle, [&] { c.progress.setText(kProgressIdle); });
    guard.step(labels.clearFlag, [&] { RunInProgress = false; });
}

void LineCommands::startAllLinesRun()
{
    run({.procedure = QStringLiteral("PushButton13_Click"),
        .labels = kAllLines,
        .input = std::nullopt,
        .clearBeforeChecks = true,
        .blankRowStep = false,
        .prepare = {},
        .makeSearch = [] { return searchEveryLine(); }});
}

void LineCommands::startContainingRun()
{
    run({.procedure = QStringLiteral("PushButton2_Click"),
        .labels = kTextFilter,
        .input = Field::ContainingText,
        .clearBeforeChecks = false,
        .blankRowStep = true,
        .prepare = {},
        .makeSearch = [this] {
            return searchLinesWithText(context_.inputs.fieldText(Field::ContainingText), compareMode(context_.inputs), true);
        }});
}

void LineCommands::startNotContainingRun()
{
    run({.procedure = QStringLiteral("PushButton8_Click"),
        .labels = kTextFilter,
        .input = Field::NotContainingText,
        .clearBeforeChecks = false,
        .blankRowStep = true,
        .prepare = {},
        .makeSearch = [this] {
            return searchLinesWithText(context_.inputs.fieldText(Field::NotContainingText), compareMode(context_.inputs), false);
        }});
}

// Splits the field at every comma and keeps one value per entry in typed order, with duplicates
// included; when toWholeNumber16 does not finish, converted stays false and leadingNumberValue
// gives the entry's value instead.
void LineCommands::readLineNumbers(Guarded& guard)
{
    QStringList entries;
    guard.step(128, [&] { context_.pointer.setPointer(Pointer::Busy); });
    guard.step(130, [&] { entries = context_.inputs.fieldText(Field::LineNumbers).split(QLatin1Char(',')); });
    numberList_.clear();
    for (const QString& entry : entries) {
        double value = 0;
        bool converted = false;
        guard.step(134, [&] {
            value = toWholeNumber16(entry);
            converted = true;
        });
        if (!converted)
            value = leadingNumberValue(entry);
        numberList_.push_back(value);
    }
}

void LineCommands::startByNumberRun()
{
    // Emptied first so that a run stopped by the checks, before prepare, leaves no earlier numbers
    // behind.
    numberList_.clear();
    run({.procedure = QStringLiteral("PushButton7_Click"),
        .labels = kByNumber,
        .input = Field::LineNumbers,
        .clearBeforeChecks = false,
        .blankRowStep = false,
        .prepare = [this](Guarded& guard) { readLineNumbers(guard); },
        .makeSearch = [this] { return searchLinesNumbered(numberList_); }});
}

} // namespace strandel
