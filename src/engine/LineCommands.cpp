#include "engine/LineCommands.h"

#include "engine/ReadAhead.h"
#include "engine/ResultRows.h"
#include "platform/Paths.h"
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

// How much text a line command takes between two yields: little enough to search in well under
// a millisecond.
constexpr qsizetype kStretchChars = 1 << 16;

Qt::CaseSensitivity compareMode(const MainWindowInputs& inputs)
{
    return inputs.checkValue(Option::IgnoreCase) == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// Every line a selector selects in a file, found by a reading worker.
class SelectedLines : public FileSearch {
public:
    explicit SelectedLines(std::shared_ptr<const LineSelector> selector)
        : selector_(std::move(selector))
    {
    }

    FoundInFile search(const TextSpans& lines) const override
    {
        FoundInFile found;
        const qsizetype count = lines.count();
        for (qsizetype next = selector_->nextSelected(lines, 0, count); next < count;
             next = selector_->nextSelected(lines, next + 1, count))
            found.lines.push_back(next);
        return found;
    }

private:
    std::shared_ptr<const LineSelector> selector_;
};

std::shared_ptr<const FileSearch> searchWith(const std::shared_ptr<const LineSelector>& selector)
{
    return std::make_shared<SelectedLines>(selector);
}

} // namespace

void LineCommands::run(const Command& command)
{
    const Labels& labels = command.labels;
    ExtractionContext& c = context_;
    Guarded guard(c.errorReport, QStringLiteral("Form1"), command.procedure);

    if (RunInProgress)
        return;
    guard.step(labels.setFlag, [&] { RunInProgress = true; });
    if (command.clearBeforeChecks)
        guard.step(labels.clearRows, [&] { c.results.clearRows(); });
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
    QString path;
    ReadAhead ahead(ReadAhead::Kind::Lines);
    // Declared after the read-ahead, so that its text is back in the pool before the read-ahead clears it.
    ReadResult read;
    qsizetype j = 0;
    // The end of the stretch under way: after a selected line the search goes on to its end.
    qsizetype stretchEnd = 0;

    quint64 inputsSeen = c.inputs.inputsVersion();
    std::shared_ptr<const LineSelector> selector = command.makeSelector();
    std::shared_ptr<const FileSearch> search = searchWith(selector);
    std::optional<LineScreen> screen = selector->screen();
    // Called before line j of the current file is tested. A change of the inputs that changes
    // what is selected makes a new search; what the workers found with the old one is not used.
    const auto refreshSelector = [&] {
        if (c.inputs.inputsVersion() == inputsSeen)
            return;
        inputsSeen = c.inputs.inputsVersion();
        std::shared_ptr<const LineSelector> current = command.makeSelector();
        if (current->selectsAs(*selector))
            return;
        selector = std::move(current);
        search = searchWith(selector);
        if (selector->screen() == screen)
            return;
        screen = selector->screen();
        // The lines the old screen left out may hold the new text: the file is read again whole
        // and the run goes on from the line after the last one taken.
        if (read.keptLineNumbers) {
            const qsizetype line = j > 0 ? (*read.keptLineNumbers)[size_t(j - 1)] + 1 : 0;
            read = c.readers.ReadFileToStringLine(path);
            for (const ReportedFailure& failure : read.failures)
                c.errorReport.report(failure);
            j = std::min(line, read.data.count());
            stretchEnd = 0;
        }
    };

    const auto plan = [&] { return ReadPlan{selector->linesNeeded(), screen, search}; };
    readAheadFrom(ahead, c.files, 1, fileCount, plan());
    for (qsizetype i = 1; i <= fileCount; ++i) {
        guard.step(labels.path, [&] { path = fileEntry(c.files, i); });
        guard.step(labels.progress, [&] { c.progress.setValue(progressShare(i, c.files.rowCount())); });
        guard.step(labels.caption, [&] { c.progress.setText(kProcessingPrefix + FileNameFromPath(path)); });
        guard.step(labels.yieldFile, [&] { c.events.yield(); });
        guard.step(labels.hourglass, [&] { c.pointer.setPointer(Pointer::Busy); });
        bool nothingFound = true;
        std::optional<FoundInFile> found;
        guard.step(labels.read, [&] {
            TakenFile taken = ahead.take(path, plan(), c.readers, [&] { c.events.yield(); });
            read = std::move(taken.read);
            found = std::move(taken.found);
        });
        readAheadFrom(ahead, c.files, i + 1, fileCount, plan());
        for (const ReportedFailure& failure : read.failures)
            c.errorReport.report(failure);
        const TextSpans& lines = read.data;
        j = 0;
        stretchEnd = 0;
        // The lines a worker selected with the current search are taken one after another, with
        // a yield before each; when a change of the inputs makes a new search, the rest of the
        // file is searched here, from the line after the last one taken.
        // Set when the events of a yield just ran and the next line has not been tested since.
        bool yielded = false;
        if (found) {
            const std::shared_ptr<const FileSearch> foundBy = search;
            for (const qsizetype next : found->lines) {
                guard.step(labels.yieldLine, [&] { c.events.yield(); });
                refreshSelector();
                if (search != foundBy) {
                    yielded = true;
                    break;
                }
                emitResult(c, guard, labels.emitStep, path, lines.at(next));
                nothingFound = false;
                j = next + 1;
            }
            if (search == foundBy)
                j = lines.count();
        }
        // Lines are taken a stretch at a time, with a yield before each stretch and after each
        // selected line: events run no later than with a yield per line, and the fields and
        // options they change apply from the next line on.
        while (j < lines.count()) {
            if (!yielded)
                guard.step(labels.yieldLine, [&] { c.events.yield(); });
            yielded = false;
            refreshSelector();
            const qsizetype count = lines.count();
            if (j >= count)
                break;
            if (j >= stretchEnd)
                stretchEnd = std::max(j + 1, lines.firstStartingAfter(lines.span(j).start + kStretchChars, j, count));
            const qsizetype next
                = guard.value(labels.test, j, [&] { return selector->nextSelected(lines, j, stretchEnd); });
            if (next >= stretchEnd) {
                j = stretchEnd;
                continue;
            }
            emitResult(c, guard, labels.emitStep, path, lines.at(next));
            nothingFound = false;
            j = next + 1;
        }
        if (command.blankRowStep
            && guard.test(labels.blankCheck, [&] { return c.inputs.checkValue(Option::BlankRowIfNothingFound) == 1 && nothingFound; }))
            addBlankRow(c, guard, labels.blankRow, path);
    }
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
        .makeSelector = [] { return selectEveryLine(); }});
}

void LineCommands::startContainingRun()
{
    run({.procedure = QStringLiteral("PushButton2_Click"),
        .labels = kTextFilter,
        .input = Field::ContainingText,
        .clearBeforeChecks = false,
        .blankRowStep = true,
        .prepare = {},
        .makeSelector = [this] {
            return selectLinesWithText(context_.inputs.fieldText(Field::ContainingText), compareMode(context_.inputs), true);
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
        .makeSelector = [this] {
            return selectLinesWithText(context_.inputs.fieldText(Field::NotContainingText), compareMode(context_.inputs), false);
        }});
}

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
    numberList_.clear();
    run({.procedure = QStringLiteral("PushButton7_Click"),
        .labels = kByNumber,
        .input = Field::LineNumbers,
        .clearBeforeChecks = false,
        .blankRowStep = false,
        .prepare = [this](Guarded& guard) { readLineNumbers(guard); },
        .makeSelector = [this] { return selectLinesNumbered(numberList_); }});
}

} // namespace strandel
