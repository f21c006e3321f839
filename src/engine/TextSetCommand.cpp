#include "engine/TextSetCommand.h"

#include "engine/ReadAhead.h"
#include "engine/ResultRows.h"
#include "engine/TextSetMatcher.h"
#include "platform/Paths.h"

#include <algorithm>

namespace strandel {

namespace {

const QString kNoFiles = QStringLiteral("No files added.");

// The whole-number part of the share of files begun, computed exactly (7 of 100 files is 7).
double wholeProgressShare(qsizetype position, qsizetype count)
{
    if (count == 0)
        throw Failure(QStringLiteral("Division by zero"));
    return double(position * 100 / count);
}

Qt::CaseSensitivity compareMode(const MainWindowInputs& inputs)
{
    return inputs.checkValue(Option::Check2) == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

} // namespace

void TextSetCommand::setResultsEnabled(bool enabled)
{
    if (context_.setResultsEnabled)
        context_.setResultsEnabled(enabled);
}

void TextSetCommand::addPair(Guarded& guard, const QString& path, QStringView line, KeyLookup& lastLookup)
{
    ExtractionContext& c = context_;
    // "Remove duplicate results" ticked lets every pair through; clear, a pair is added only when
    // no row's first column holds its key (the line, or in two columns the path, a space and the line).
    bool lookedUp = false;
    bool present = false;
    bool oneColumn = false;
    const bool isNew = guard.test(154, [&] {
        if (c.inputs.checkValue(Option::Check1) == 1)
            return true;
        if (lastLookup.known && lastLookup.rows == c.results.rowCount()
            && lastLookup.inputsVersion == c.inputs.inputsVersion()) {
            present = lastLookup.present;
        } else if (c.inputs.checkValue(Option::Check14) == 1) {
            QString key = path;
            key += QLatin1Char(' ');
            key += line;
            present = ListContainsText(c.results, key);
        } else {
            present = ListContainsText(c.results, line);
        }
        lookedUp = true;
        return !present;
    });
    bool added = !isNew;
    if (isNew) {
        if (guard.test(158, [&] { return c.inputs.checkValue(Option::Check14) == 1; })) {
            guard.step(160, [&] {
                c.results.addRow(path, line);
                added = true;
            });
        } else {
            guard.step(164, [&] {
                c.results.addRow(line);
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
    TextSetMatcher matcher(items);
    std::vector<int> found;

    const qsizetype fileCount = guard.value(126, qsizetype(0), [&] { return c.files.rowCount(); });
    QString path;
    ReadAhead ahead(ReadAhead::Kind::Lines);
    // Declared after the read-ahead, so that its text is back in the pool before the read-ahead clears it.
    ReadResult read;
    ahead.startEntry(c.files, 1, fileCount);
    for (qsizetype i = 1; i <= fileCount; ++i) {
        guard.step(128, [&] { path = fileEntry(c.files, i); });
        guard.step(130, [&] { c.progress.setValue(wholeProgressShare(i, c.files.rowCount())); });
        guard.step(132, [&] { c.progress.setText(kProcessingPrefix + FileNameFromPath(path)); });
        guard.step(134, [&] { c.results.setHeaderCaption(1, kLookingAtPrefix + path); });
        guard.step(136, [&] { dialogPointer_.setPointer(Pointer::Busy); });
        guard.step(138, [&] { read = ahead.take(path, kNoLineLimit, c.readers, [&] { c.events.yield(); }); });
        ahead.startEntry(c.files, i + 1, fileCount);
        for (const ReportedFailure& failure : read.failures)
            c.errorReport.report(failure);
        const TextSpans& lines = read.data;
        for (qsizetype j = 0; j < lines.count(); ++j) {
            guard.step(142, [&] { c.events.yield(); });
            guard.step(144, [&] { setResultsEnabled(false); });
            const QStringView line = lines.at(j);
            // The items are tried in list order. An error report during a pair runs events, so
            // "Turn off case sensitivity" may change there; the items after it then follow the new mode.
            Qt::CaseSensitivity mode = compareMode(c.inputs);
            guard.step(152, [&] { matcher.findItems(line, mode, found); });
            quint64 inputsSeen = c.inputs.inputsVersion();
            KeyLookup lastLookup;
            for (qsizetype f = 0; f < qsizetype(found.size()); ++f) {
                const int item = found[size_t(f)];
                addPair(guard, path, line, lastLookup);
                if (c.inputs.inputsVersion() == inputsSeen)
                    continue;
                inputsSeen = c.inputs.inputsVersion();
                if (compareMode(c.inputs) == mode)
                    continue;
                mode = compareMode(c.inputs);
                guard.step(152, [&] { matcher.findItems(line, mode, found); });
                f = std::upper_bound(found.begin(), found.end(), item) - found.begin() - 1;
            }
            guard.step(180, [&] { setResultsEnabled(true); });
        }
    }
    return firstCaption;
}

void TextSetCommand::PushButton4_Click()
{
    ExtractionContext& c = context_;
    Guarded guard(c.errorReport, QStringLiteral("Form3"), QStringLiteral("PushButton4_Click"));

    if (RunInProgress)
        return;
    guard.step(102, [&] { RunInProgress = true; });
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
