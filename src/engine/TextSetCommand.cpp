#include "engine/TextSetCommand.h"

#include "engine/ResultRows.h"
#include "reading/TextPieces.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace strandel {

namespace {

const QString kNoFiles = QStringLiteral("No files added.");

// The bytes a worker searched for a kept line: its UTF-8, or a line kept as UTF-16 (one holding a
// lone surrogate) in the generalized UTF-8 that the reading gave.
std::string searchedBytes(const RowText& line)
{
    if (const std::optional<std::string_view> utf8 = line.utf8())
        return std::string(*utf8);
    std::string bytes;
    appendGeneralizedUtf8(line.toString(), bytes);
    return bytes;
}

// The whole-number part of the share of files begun, computed exactly (7 of 100 files is 7).
double wholeProgressShare(qsizetype position, qsizetype count)
{
    if (count == 0)
        throw Failure(QStringLiteral("Division by zero"));
    return double(position * 100 / count);
}

} // namespace

void TextSetCommand::setResultsEnabled(bool enabled)
{
    if (context_.setResultsEnabled)
        context_.setResultsEnabled(enabled);
}

void TextSetCommand::addPair(Guarded& guard, const QString& path, const ResultText& line, qint64 lineIndex, KeyLookup& lastLookup)
{
    ExtractionContext& c = context_;
    // "Remove duplicate results" ticked lets every pair through; clear, a pair is added only when
    // no row's first column holds its key (the line, or in two columns the path, a space and the line).
    bool lookedUp = false;
    bool present = false;
    bool oneColumn = false;
    const bool isNew = guard.test(154, [&] {
        if (c.inputs.checkValue(Option::RemoveDuplicates) == 1)
            return true;
        if (lastLookup.known && lastLookup.rows == c.rows().rowCount()
            && lastLookup.inputsVersion == c.inputs.inputsVersion()) {
            present = lastLookup.present;
        } else if (c.inputs.checkValue(Option::ShowSource) == 1) {
            QString key = path;
            key += QLatin1Char(' ');
            key += line.text;
            present = c.rows().containsFirstText(ResultText(key));
        } else {
            present = c.rows().containsFirstText(line);
        }
        lookedUp = true;
        return !present;
    });
    bool added = !isNew;
    if (isNew) {
        if (guard.test(158, [&] { return c.inputs.checkValue(Option::ShowSource) == 1; })) {
            guard.step(160, [&] {
                c.rows().addRow(&path, line, lineIndex);
                added = true;
            });
        } else {
            guard.step(164, [&] {
                c.rows().addRow(nullptr, line, lineIndex);
                added = oneColumn = true;
            });
        }
    }
    lastLookup = {lookedUp && added, present || oneColumn, c.rows().rowCount(), c.inputs.inputsVersion()};
}

// The text-set run as the file loop runs it: the workers find the lines holding texts of the set
// in the comparison mode that holds; each pair of such a line and a text it holds is a candidate
// row, tried in list order with the results list locked for the line.
class TextSetCommand::TextSetRun : public RunCommand {
public:
    TextSetRun(TextSetCommand& command, Guarded& guard, const QStringList& items)
        : command_(command)
        , guard_(guard)
        , items_(items)
    {
    }

    Qt::CaseSensitivity caseMode()
    {
        ExtractionContext& c = command_.context_;
        if (!modeRead_ || c.inputs.inputsVersion() != modeVersion_) {
            modeVersion_ = c.inputs.inputsVersion();
            mode_ = compareMode(c.inputs);
            modeRead_ = true;
        }
        return mode_;
    }

    std::shared_ptr<const FileSearch> currentSearch() override
    {
        const Qt::CaseSensitivity mode = caseMode();
        // The duplicate rule in one column needs only a line's first pair: the workers then look
        // for the first text of a line alone.
        const bool collectsItems = !firstPairDecidesAsFarAsKnown();
        if (!search_ || mode != searchMode_) {
            std::shared_ptr<FileSearch> made = searchTextsOfSet(items_, mode);
            // The duplicate test looks up each line (with the box clear, as it usually is): the
            // workers hash it, not the run's thread.
            made->hashesTexts = true;
            made->collectsItems = collectsItems;
            search_ = std::move(made);
            searchMode_ = mode;
        } else if (search_->collectsItems != collectsItems) {
            search_ = searchTextsOfSetCollecting(*search_, collectsItems);
        }
        return search_;
    }

    void emitUnit(RunFile& file, FoundRows& found, qsizetype k, qint64 lineIndex) override
    {
        ExtractionContext& c = command_.context_;
        guard_.step(144, [&] { command_.setResultsEnabled(false); });
        std::vector<int> items(found.items.begin() + found.itemStarts[size_t(k)],
            found.items.begin() + found.itemStarts[size_t(k) + 1]);
        // A line found by a search that kept no items (the duplicate rule held when it was made).
        if (items.empty())
            guard_.step(152, [&] { findItemsOfSet(*currentSearch(), searchedBytes(found.texts.text(k)), items); });
        // The two-column key holds the line as text.
        const QString line = c.inputs.checkValue(Option::ShowSource) == 1 ? found.texts.text(k).toString() : QString();
        const ResultText text(line, found.texts, k);
        Qt::CaseSensitivity mode = caseMode();
        quint64 inputsSeen = c.inputs.inputsVersion();
        KeyLookup lastLookup;
        for (qsizetype f = 0; f < qsizetype(items.size()); ++f) {
            const int item = items[size_t(f)];
            command_.addPair(guard_, file.path, text, lineIndex, lastLookup);
            // An error report during a pair runs events, so "Turn off case sensitivity" may
            // change there; the items after it then follow the new mode.
            if (c.inputs.inputsVersion() == inputsSeen)
                continue;
            inputsSeen = c.inputs.inputsVersion();
            if (caseMode() == mode)
                continue;
            mode = caseMode();
            guard_.step(152, [&] { findItemsOfSet(*currentSearch(), searchedBytes(found.texts.text(k)), items); });
            f = std::upper_bound(items.begin(), items.end(), item) - items.begin() - 1;
        }
        guard_.step(180, [&] { command_.setResultsEnabled(true); });
    }

    qsizetype emitUnits(RunFile&, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine) override
    {
        // With the duplicate rule in one column, a line's first pair makes its row unless a row
        // holds the line, and its other pairs find it held: one test for each line, for all
        // lines at once. The list is locked and unlocked around them, as around each line.
        ExtractionContext& c = command_.context_;
        if (!firstPairDecides())
            return 0;
        guard_.step(144, [&] { command_.setResultsEnabled(false); });
        qsizetype taken = 0;
        guard_.step(164, [&] { taken = addUnitsNotHeld(c, found, from, to, firstLine); });
        guard_.step(180, [&] { command_.setResultsEnabled(true); });
        return taken;
    }

private:
    // With the duplicate rule in one column, a line's first pair decides its row.
    bool firstPairDecides() const
    {
        const ExtractionContext& c = command_.context_;
        return c.inputs.checkValue(Option::RemoveDuplicates) != 1 && c.inputs.checkValue(Option::ShowSource) != 1;
    }

    // What the workers' search is told: a control that fails to read here fails again in the
    // guarded step that reads it for a pair, and is reported there; the workers collect the items.
    bool firstPairDecidesAsFarAsKnown() const
    {
        try {
            return firstPairDecides();
        } catch (const Failure&) {
            return false;
        }
    }

    TextSetCommand& command_;
    Guarded& guard_;
    const QStringList& items_;
    std::shared_ptr<const FileSearch> search_;
    Qt::CaseSensitivity searchMode_ = Qt::CaseSensitive;
    Qt::CaseSensitivity mode_ = Qt::CaseSensitive;
    quint64 modeVersion_ = 0;
    bool modeRead_ = false;
};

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
    const qsizetype fileCount = guard.value(126, qsizetype(0), [&] { return c.files.rowCount(); });
    static const FileLoopSteps steps{.path = 128,
        .progress = 130,
        .caption = 132,
        .headerCaption = 134,
        .pointerBusy = 136,
        .read = 138,
        .yieldUnit = 142};
    TextSetRun textSetRun(*this, guard, items);
    FileRun(c, guard, steps, dialogPointer_, wholeProgressShare).forEachFile(fileCount, textSetRun);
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
