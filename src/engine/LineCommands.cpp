#include "engine/LineCommands.h"

#include "engine/FileRun.h"
#include "engine/ReadAhead.h"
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

    FoundInFile search(const TextSpans& lines) const override { return searchLines(lines, 0, lines.count()); }

    bool searchesLineByLine() const override { return true; }

    FoundInFile searchLines(const TextSpans& lines, qsizetype from, qsizetype to) const override
    {
        FoundInFile found;
        for (qsizetype next = selector_->nextSelected(lines, from, to); next < to;
             next = selector_->nextSelected(lines, next + 1, to)) {
            found.lines.push_back(next);
            found.texts.add(lines.at(next));
        }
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
    const WhenStopped clearFlagWhenStopped([this] { RunInProgress = false; });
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
    quint64 inputsSeen = c.inputs.inputsVersion();
    std::shared_ptr<const LineSelector> selector = command.makeSelector();
    std::shared_ptr<const FileSearch> search = searchWith(selector);
    std::optional<LineScreen> screen = selector->screen();
    // The next line of the current file to test, and the end of the stretch under way: after a
    // selected line the search goes on to the stretch's end.
    qsizetype j = 0;
    qsizetype stretchEnd = 0;
    // Called before line j of the file is tested. A change of the inputs that changes what is
    // selected makes a new search; what the workers found with the old one is not used.
    const auto refreshSelector = [&](RunFile& file) {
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
        if (file.read.keptLineNumbers) {
            const qsizetype line = j > 0 ? (*file.read.keptLineNumbers)[size_t(j - 1)] + 1 : 0;
            file.read = c.readers.ReadFileToStringLine(file.path);
            for (const ReportedFailure& failure : file.read.failures)
                c.errorReport.report(failure);
            j = std::min(line, file.read.data.count());
            stretchEnd = 0;
        }
    };

    const FileLoopSteps steps{.path = labels.path,
        .progress = labels.progress,
        .caption = labels.caption,
        .yieldFile = labels.yieldFile,
        .pointerBusy = labels.hourglass,
        .read = labels.read,
        .blankCheck = command.blankRowStep ? labels.blankCheck : 0,
        .blankRow = labels.blankRow};
    FileRun run(c, guard, steps, c.pointer, ReadAhead::Kind::Lines, progressShare);
    const auto plan = [&] { return ReadPlan{selector->linesNeeded(), screen, search}; };
    run.forEachFile(fileCount, plan, [&](RunFile& file) {
        const TextSpans& lines = file.read.data;
        j = 0;
        stretchEnd = 0;
        // Set when the events of a yield just ran and the next line has not been tested since.
        bool yielded = false;
        // The lines a worker selected with the current search are taken one after another, with
        // a yield before each; when a change of the inputs makes a new search, the rest of the
        // file is searched here, from the line after the last one taken.
        if (file.found && file.foundBy == search) {
            const std::vector<qsizetype>& selected = file.found->lines;
            for (size_t k = 0; k < selected.size(); ++k) {
                guard.step(labels.yieldLine, [&] { c.events.yield(); });
                refreshSelector(file);
                if (search != file.foundBy) {
                    yielded = true;
                    break;
                }
                const qsizetype next = selected[k];
                emitResult(c, guard, labels.emitStep, file.path, ResultText(lines.at(next), file.found->texts, qsizetype(k)));
                file.nothingFound = false;
                j = next + 1;
            }
            // A change made after the last selected line applies to the lines after it (a
            // screened read holds only the lines that may be selected, so more may follow).
            if (search == file.foundBy && (j < lines.count() || file.read.keptLineNumbers)) {
                guard.step(labels.yieldLine, [&] { c.events.yield(); });
                refreshSelector(file);
                yielded = true;
            }
            if (search == file.foundBy)
                j = lines.count();
        }
        // Lines are taken a stretch at a time, with a yield before each stretch and after each
        // selected line: events run no later than with a yield per line, and the fields and
        // options they change apply from the next line on.
        while (j < lines.count()) {
            if (!yielded)
                guard.step(labels.yieldLine, [&] { c.events.yield(); });
            yielded = false;
            refreshSelector(file);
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
            emitResult(c, guard, labels.emitStep, file.path, lines.at(next));
            file.nothingFound = false;
            j = next + 1;
        }
    });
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
