#include "engine/BetweenCommand.h"

#include "engine/FileRun.h"
#include "engine/ReadAhead.h"
#include "engine/ResultRows.h"
#include "platform/Background.h"

#include <algorithm>

namespace strandel {

namespace {

const QString kNoFiles = QStringLiteral("No files added.");

// A text this long takes the search some milliseconds.
constexpr qsizetype kLongText = qsizetype(1) << 20;

QString withCrLf(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

Qt::CaseSensitivity compareMode(const MainWindowInputs& inputs)
{
    return inputs.checkValue(Option::IgnoreCase) == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

} // namespace

// The raw pieces of a file's whole text, found by a reading worker with X, Y and the case mode
// of X as they stood when the search was made.
class BetweenCommand::PiecesBetween : public FileSearch {
public:
    PiecesBetween(const QString& x, const QString& y, Qt::CaseSensitivity mode)
        : search_(x, y)
        , mode_(mode)
    {
    }

    bool searchesFor(const QString& x, const QString& y, Qt::CaseSensitivity mode) const
    {
        return search_.typedX() == x && search_.typedY() == y && mode_ == mode;
    }

    FoundInFile search(const TextSpans& data) const override
    {
        FoundInFile found;
        const Qt::CaseSensitivity mode = mode_;
        found.pieces = search_.pieces(data.text(), [mode] { return mode; });
        return found;
    }

private:
    const BetweenSearch search_;
    const Qt::CaseSensitivity mode_;
};

BetweenSearch::Pair::Pair(QString x_, QString y_)
    : x(std::move(x_))
    , y(std::move(y_))
    , yFinder(y, Qt::CaseSensitive)
    , xExact(x, Qt::CaseSensitive)
    , xAnyCase(x, Qt::CaseInsensitive)
{
}

BetweenSearch::BetweenSearch(const QString& x, const QString& y)
    : lf_(x, y)
{
    if (x.contains(QLatin1Char('\n')) || y.contains(QLatin1Char('\n')))
        crLf_.emplace(withCrLf(x), withCrLf(y));
}

bool firstLineEndsInCrLf(QStringView text)
{
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    return lineFeed > 0 && text[lineFeed - 1] == QLatin1Char('\r');
}

std::vector<QStringView> BetweenSearch::pieces(
    QStringView text, const std::function<Qt::CaseSensitivity()>& caseOfX) const
{
    std::vector<QStringView> found;
    const Pair& pair = pairFor(crLf_ && firstLineEndsInCrLf(text));
    // An empty Y cuts nothing: the whole text is the last segment, which is never searched.
    if (pair.y.isEmpty())
        return found;
    qsizetype segmentStart = 0;
    for (;;) {
        const qsizetype yAt = pair.yFinder.indexIn(text, segmentStart);
        if (yAt < 0)
            break;
        // Each segment is searched on its own, so a missing X never costs more than its segment.
        const QStringView segment = text.sliced(segmentStart, yAt - segmentStart);
        const TextFinder& xFinder = caseOfX() == Qt::CaseInsensitive ? pair.xAnyCase : pair.xExact;
        const qsizetype xAt = xFinder.indexIn(segment);
        if (xAt >= 0)
            found.push_back(segment.sliced(xAt));
        segmentStart = yAt + pair.y.size();
    }
    return found;
}

std::vector<QStringView> GetPiecesBetween(
    QStringView text, const QString& x, const QString& y, Qt::CaseSensitivity caseOfX)
{
    return BetweenSearch(x, y).pieces(text, [caseOfX] { return caseOfX; });
}

const BetweenCommand::DialogValues& BetweenCommand::dialogValues()
{
    if (!valuesRead_ || inputs_.inputsVersion() != valuesVersion_) {
        valuesVersion_ = inputs_.inputsVersion();
        valuesRead_ = true;
        values_ = {inputs_.startText(), inputs_.endText(), inputs_.includeStartValue(), inputs_.includeEndValue()};
    }
    return values_;
}

void BetweenCommand::searchText(Guarded& guard, RunFile& file)
{
    const QString& path = file.path;
    const QStringView text = file.read.data.text();
    ExtractionContext& c = context_;
    const auto currentSearch = [&]() -> const BetweenSearch& {
        const DialogValues& values = dialogValues();
        if (!search_ || search_->typedX() != values.x || search_->typedY() != values.y)
            search_.emplace(values.x, values.y);
        return *search_;
    };
    // Worked out once per file: a file may hold a million pieces.
    const bool crLfText = firstLineEndsInCrLf(text);
    std::vector<QStringView> pieces;
    guard.step(148, [&] {
        const DialogValues& values = dialogValues();
        if (file.found
            && static_cast<const PiecesBetween&>(*file.foundBy).searchesFor(values.x, values.y, compareMode(c.inputs))) {
            pieces = std::move(file.found->pieces);
            return;
        }
        if (text.size() < kLongText) {
            pieces = currentSearch().pieces(text, [&] { return compareMode(c.inputs); });
            return;
        }
        // A long text is searched beside the event loop, with its own copy of the search and the
        // case option as it stands: no event runs inside the search of a short text either.
        const BetweenSearch search = currentSearch();
        const Qt::CaseSensitivity mode = compareMode(c.inputs);
        runAlongsideEvents(c.events, [&] { pieces = search.pieces(text, [mode] { return mode; }); });
    });
    QString joined;
    for (const QStringView raw : pieces) {
        QStringView piece = raw;
        if (guard.test(154, [&] { return dialogValues().includeStart == 0; })) {
            guard.step(156, [&] {
                const qsizetype startLength = currentSearch().pairFor(crLfText).x.size();
                piece = piece.sliced(std::min(startLength, piece.size()));
            });
        }
        if (guard.test(158, [&] { return dialogValues().includeEnd == 1; })) {
            guard.step(160, [&] {
                joined = piece.toString() + currentSearch().pairFor(crLfText).y;
                piece = joined;
            });
        }
        if (guard.test(162, [&] { return piece.isEmpty(); }))
            continue;
        emitResult(c, guard, 164, path, piece);
        guard.step(184, [&] { file.nothingFound = false; });
    }
}

void BetweenCommand::startBetweenRun()
{
    ExtractionContext& c = context_;
    Guarded guard(c.errorReport, QStringLiteral("Form2"), QStringLiteral("PushButton4_Click"));

    if (RunInProgress)
        return;
    guard.step(104, [&] { RunInProgress = true; });
    const WhenStopped endRunWhenStopped([this] {
        search_.reset();
        workerSearch_.reset();
        RunInProgress = false;
    });
    valuesRead_ = false;
    if (guard.test(106, [&] { return dialogValues().x.isEmpty() || dialogValues().y.isEmpty(); })) {
        guard.step(210, [&] { c.boxes.message(kFillOutBetweenTexts); });
    } else if (guard.test(108, [&] { return c.files.rowCount() == 0; })) {
        guard.step(208, [&] { c.boxes.message(kNoFiles); });
    } else {
        guard.step(110, [&] { c.results.clearRows(); });
        setColumnLayout(c, guard, 112);
        const qsizetype fileCount = guard.value(128, qsizetype(0), [&] { return c.files.rowCount(); });
        // Files are searched by the workers with X, Y and the case mode as they stand.
        const auto plan = [&] {
            const DialogValues& values = dialogValues();
            const Qt::CaseSensitivity mode = compareMode(c.inputs);
            if (!workerSearch_ || !workerSearch_->searchesFor(values.x, values.y, mode))
                workerSearch_ = std::make_shared<PiecesBetween>(values.x, values.y, mode);
            return ReadPlan{kNoLineLimit, {}, workerSearch_};
        };
        static const FileLoopSteps steps{.path = 130,
            .progress = 132,
            .caption = 134,
            .yieldFile = 136,
            .pointerBusy = 138,
            .read = 142,
            .blankCheck = 190,
            .blankRow = 192,
            .pointerDefault = 200,
            .progressZero = 202,
            .progressIdle = 204};
        FileRun run(c, guard, steps, pointer_, ReadAhead::Kind::Pieces, progressShare);
        // The pieces of the reader lie one after another in one text, which is searched whole,
        // so that a pair is found wherever the reader's pieces happen to be cut.
        run.forEachFile(fileCount, plan, [&](RunFile& file) { searchText(guard, file); });
    }
    search_.reset();
    workerSearch_.reset();
    guard.step(212, [&] { RunInProgress = false; });
}

} // namespace strandel
