#include "engine/TextSetCommand.h"

#include "engine/ResultRows.h"
#include "engine/TextSetMatcher.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace strandel {

namespace {

const QString kNoFiles = QStringLiteral("No files added.");

// How much text the run passes between two yields when a worker found nothing in it.
constexpr qsizetype kStretchChars = 1 << 16;

// The whole-number part of the share of files begun, computed exactly (7 of 100 files is 7).
double wholeProgressShare(qsizetype position, qsizetype count)
{
    if (count == 0)
        throw Failure(QStringLiteral("Division by zero"));
    return double(position * 100 / count);
}

Qt::CaseSensitivity compareMode(const MainWindowInputs& inputs)
{
    return inputs.checkValue(Option::IgnoreCase) == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// The lines of a file that hold texts of the set, with the texts each holds, found by a reading
// worker in one comparison mode. A matcher keeps scratch state of its own, so each worker thread
// builds one for the search it runs.
class TextsOfSet : public FileSearch {
public:
    TextsOfSet(QStringList items, Qt::CaseSensitivity mode)
        : items_(std::move(items))
        , mode_(mode)
        , id_(++lastId)
    {
    }

    Qt::CaseSensitivity mode() const { return mode_; }

    FoundInFile search(const TextSpans& lines) const override { return searchLines(lines, 0, lines.count()); }

    bool searchesLineByLine() const override { return true; }

    FoundInFile searchLines(const TextSpans& lines, qsizetype from, qsizetype to) const override
    {
        thread_local quint64 matcherId = 0;
        thread_local std::unique_ptr<TextSetMatcher> matcher;
        if (matcherId != id_) {
            matcher = std::make_unique<TextSetMatcher>(items_);
            matcherId = id_;
        }
        FoundInFile found;
        std::vector<int> items;
        for (qsizetype j = from; j < to; ++j) {
            matcher->findItems(lines.at(j), mode_, items);
            if (items.empty())
                continue;
            found.lines.push_back(j);
            found.texts.add(lines.at(j));
            found.itemStarts.push_back(qsizetype(found.items.size()));
            found.items.insert(found.items.end(), items.begin(), items.end());
        }
        found.itemStarts.push_back(qsizetype(found.items.size()));
        return found;
    }

private:
    static inline std::atomic<quint64> lastId{0};
    const QStringList items_;
    const Qt::CaseSensitivity mode_;
    const quint64 id_;
};

} // namespace

void TextSetCommand::setResultsEnabled(bool enabled)
{
    if (context_.setResultsEnabled)
        context_.setResultsEnabled(enabled);
}

void TextSetCommand::addPair(Guarded& guard, const QString& path, const ResultText& line, KeyLookup& lastLookup)
{
    ExtractionContext& c = context_;
    c.position.tookText(line.text);
    // "Remove duplicate results" ticked lets every pair through; clear, a pair is added only when
    // no row's first column holds its key (the line, or in two columns the path, a space and the line).
    bool lookedUp = false;
    bool present = false;
    bool oneColumn = false;
    const bool isNew = guard.test(154, [&] {
        if (c.inputs.checkValue(Option::RemoveDuplicates) == 1)
            return true;
        if (lastLookup.known && lastLookup.rows == c.results.rowCount()
            && lastLookup.inputsVersion == c.inputs.inputsVersion()) {
            present = lastLookup.present;
        } else if (c.inputs.checkValue(Option::ShowSource) == 1) {
            QString key = path;
            key += QLatin1Char(' ');
            key += line.text;
            present = ListContainsText(c.results, key);
        } else if (line.texts) {
            present = c.results.containsFirstText(*line.texts, line.k);
        } else {
            present = ListContainsText(c.results, line.text);
        }
        lookedUp = true;
        return !present;
    });
    bool added = !isNew;
    if (isNew) {
        if (guard.test(158, [&] { return c.inputs.checkValue(Option::ShowSource) == 1; })) {
            guard.step(160, [&] {
                if (line.texts)
                    c.results.addRow(path, *line.texts, line.k);
                else
                    c.results.addRow(path, line.text);
                added = true;
            });
        } else {
            guard.step(164, [&] {
                if (line.texts)
                    c.results.addRow(*line.texts, line.k);
                else
                    c.results.addRow(line.text);
                added = oneColumn = true;
            });
        }
    }
    lastLookup = {lookedUp && added, present || oneColumn, c.results.rowCount(), c.inputs.inputsVersion()};
}

QString TextSetCommand::extract(Guarded& guard, const QStringList& items)
{
    ExtractionContext& c = context_;
    setColumnLayout(c, guard, 110);
    const QString firstCaption = c.results.headerCount() > 0 ? c.results.header(1).caption : QString();
    const WhenStopped restoreListWhenStopped([this, &c, &firstCaption] {
        setResultsEnabled(true);
        if (c.results.headerCount() > 0)
            c.results.setHeaderCaption(1, firstCaption);
    });
    TextSetMatcher matcher(items);
    std::vector<int> found;

    const qsizetype fileCount = guard.value(126, qsizetype(0), [&] { return c.files.rowCount(); });
    // The comparison mode, read again only when an option changed.
    quint64 modeVersion = c.inputs.inputsVersion();
    Qt::CaseSensitivity currentMode = compareMode(c.inputs);
    const auto caseMode = [&] {
        if (c.inputs.inputsVersion() != modeVersion) {
            modeVersion = c.inputs.inputsVersion();
            currentMode = compareMode(c.inputs);
        }
        return currentMode;
    };
    // Files are searched by the workers in the comparison mode that holds.
    std::shared_ptr<const TextsOfSet> search = std::make_shared<TextsOfSet>(items, currentMode);
    const auto plan = [&] {
        if (caseMode() != search->mode())
            search = std::make_shared<TextsOfSet>(items, caseMode());
        return ReadPlan{kNoLineLimit, {}, search};
    };
    static const FileLoopSteps steps{
        .path = 128, .progress = 130, .caption = 132, .headerCaption = 134, .pointerBusy = 136, .read = 138};
    FileRun run(c, guard, steps, dialogPointer_, ReadAhead::Kind::Lines, wholeProgressShare);
    run.forEachFile(fileCount, plan, [&](RunFile& file) {
        const TextSpans& lines = file.read.data;
        const auto* foundBy = static_cast<const TextsOfSet*>(file.foundBy.get());
        // The next of the lines the worker found to hold texts of the set.
        size_t nextFound = 0;
        qsizetype stretchEnd = 0;
        for (qsizetype j = 0; j < lines.count();) {
            guard.step(142, [&] { c.events.yield(); });
            // The items are tried in list order. An error report during a pair runs events, so
            // "Turn off case sensitivity" may change there; the items after it then follow the new mode.
            Qt::CaseSensitivity mode = caseMode();
            const bool useWorker = file.found && mode == foundBy->mode();
            if (file.found) {
                while (nextFound < file.found->lines.size() && file.found->lines[nextFound] < j)
                    ++nextFound;
            }
            const bool workerFound
                = file.found && nextFound < file.found->lines.size() && file.found->lines[nextFound] == j;
            // Lines the worker found nothing in are passed a stretch at a time, a yield before each
            // stretch, so that a change of the mode applies from the next stretch on.
            if (useWorker && !workerFound) {
                if (j >= stretchEnd)
                    stretchEnd = lines.firstStartingAfter(lines.span(j).start + kStretchChars, j, lines.count());
                const qsizetype nextLine
                    = nextFound < file.found->lines.size() ? file.found->lines[nextFound] : lines.count();
                j = std::max(j + 1, std::min(nextLine, stretchEnd));
                continue;
            }
            guard.step(144, [&] { setResultsEnabled(false); });
            const QStringView line = lines.at(j);
            if (useWorker) {
                found.assign(file.found->items.begin() + file.found->itemStarts[nextFound],
                    file.found->items.begin() + file.found->itemStarts[nextFound + 1]);
            } else {
                guard.step(152, [&] { matcher.findItems(line, mode, found); });
            }
            const ResultText text = workerFound ? ResultText(line, file.found->texts, qsizetype(nextFound)) : line;
            quint64 inputsSeen = c.inputs.inputsVersion();
            KeyLookup lastLookup;
            for (qsizetype f = 0; f < qsizetype(found.size()); ++f) {
                const int item = found[size_t(f)];
                addPair(guard, file.path, text, lastLookup);
                if (c.inputs.inputsVersion() == inputsSeen)
                    continue;
                inputsSeen = c.inputs.inputsVersion();
                if (caseMode() == mode)
                    continue;
                mode = caseMode();
                guard.step(152, [&] { matcher.findItems(line, mode, found); });
                f = std::upper_bound(found.begin(), found.end(), item) - found.begin() - 1;
            }
            guard.step(180, [&] { setResultsEnabled(true); });
            ++j;
        }
    });
    return firstCaption;
}

void TextSetCommand::startTextSetRun()
{
    ExtractionContext& c = context_;
    Guarded guard(c.errorReport, QStringLiteral("Form3"), QStringLiteral("PushButton4_Click"));

    if (RunInProgress)
        return;
    guard.step(102, [&] { RunInProgress = true; });
    const WhenStopped clearFlagWhenStopped([this] { RunInProgress = false; });
    if (guard.test(104, [&] { return c.files.rowCount() == 0; })) {
        guard.step(198, [&] { c.boxes.message(kNoFiles); });
        guard.step(200, [&] { RunInProgress = false; });
        return;
    }
    // The set as it is now: texts edited while the run yields apply to the next run.
    QStringList items;
    guard.step(106, [&] { items = set_.items(); });
    const bool emptySet = guard.test(108, [&] { return items.isEmpty(); });
    QString firstCaption;
    if (emptySet)
        guard.step(186, [&] { c.boxes.message(kEmptyTextSet); });
    else
        firstCaption = extract(guard, items);
    guard.step(188, [&] { dialogPointer_.setPointer(Pointer::Default); });
    guard.step(190, [&] { c.progress.setValue(0); });
    guard.step(192, [&] { c.progress.setText(kProgressIdle); });
    if (!emptySet)
        guard.step(194, [&] { c.results.setHeaderCaption(1, firstCaption); });
    guard.step(196, [&] { closeDialog_(); });
    guard.step(200, [&] { RunInProgress = false; });
}

} // namespace strandel
