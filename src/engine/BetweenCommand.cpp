#include "engine/BetweenCommand.h"

#include "engine/FileRun.h"
#include "engine/ResultRows.h"
#include "reading/TextPieces.h"

#include <algorithm>
#include <optional>

namespace strandel {

namespace {

const QString kNoFiles = QStringLiteral("No files added.");

QString withCrLf(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Where each UTF-16 unit of text starts in its generalized UTF-8, and the end.
std::vector<qsizetype> unitOffsets(QStringView text, std::string& utf8)
{
    std::vector<qsizetype> byteToUnit;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const size_t before = utf8.size();
        appendGeneralizedUtf8(text.sliced(i, pair ? 2 : 1), utf8);
        byteToUnit.resize(utf8.size(), i);
        (void)before;
        if (pair)
            ++i;
    }
    byteToUnit.push_back(text.size());
    return byteToUnit;
}

} // namespace

std::vector<QStringView> GetPiecesBetween(
    QStringView text, const QString& x, const QString& y, Qt::CaseSensitivity caseOfX)
{
    std::string utf8;
    const std::vector<qsizetype> unitAt = unitOffsets(text, utf8);
    std::vector<QStringView> pieces;
    for (const RawPiece& raw : piecesBetween(utf8, x, y, caseOfX)) {
        const qsizetype from = unitAt[raw.at];
        pieces.push_back(text.sliced(from, unitAt[raw.at + raw.length] - from));
    }
    return pieces;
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

// The run of the dialog as the file loop runs it: the workers find the raw pieces with X, Y and
// the case mode as they stand at a file's start; the include options, and X and Y they drop and
// add, are read for every piece.
class BetweenCommand::BetweenRun : public RunCommand {
public:
    BetweenRun(BetweenCommand& command, Guarded& guard)
        : command_(command)
        , guard_(guard)
    {
    }

    std::shared_ptr<const FileSearch> currentSearch() override
    {
        const DialogValues& values = command_.dialogValues();
        const Qt::CaseSensitivity mode = compareMode(command_.context_.inputs);
        std::shared_ptr<FileSearch> made = searchPiecesBetween(values.x, values.y, mode);
        made->hashesTexts = command_.context_.inputs.checkValue(Option::RemoveDuplicates) == 1;
        if (!search_ || !made->sameAs(*search_))
            search_ = std::move(made);
        return search_;
    }

    void emitUnit(RunFile& file, FoundRows& found, qsizetype k, qint64 line) override
    {
        ExtractionContext& c = command_.context_;
        const auto pair = [&](const QString& text) {
            const DialogValues& values = command_.dialogValues();
            const bool converted = found.crLfText && (values.x.contains(QLatin1Char('\n')) || values.y.contains(QLatin1Char('\n')));
            return converted ? withCrLf(text) : text;
        };
        const bool includeStart = !guard_.test(154, [&] { return command_.dialogValues().includeStart == 0; });
        const bool includeEnd = guard_.test(158, [&] { return command_.dialogValues().includeEnd == 1; });
        if (includeStart && !includeEnd) {
            // The raw piece as the worker kept it; never empty.
            emitResult(c, guard_, 164, file.path, ResultText(QStringView(), found.texts, k), line);
            guard_.step(184, [&] { file.nothingFound = false; });
            return;
        }
        // X is dropped from the kept piece in place, and Y is joined to it in UTF-8, so that the
        // row skips the round trip through UTF-16; a text that cannot (a lone surrogate in the
        // piece or in Y) takes that trip.
        bool inPlace = true;
        bool xDropped = false;
        if (!includeStart) {
            qsizetype xUnits = 0;
            guard_.step(156, [&] { xUnits = pair(command_.dialogValues().x).size(); });
            xDropped = found.texts.dropLeadingUnits(k, xUnits);
            inPlace = xDropped;
        }
        KeptTexts* rowTexts = &found.texts;
        qsizetype row = k;
        if (inPlace && includeEnd) {
            std::optional<QString> y;
            guard_.step(160, [&] { y = pair(command_.dialogValues().y); });
            inPlace = y && joinWith(found.texts.text(k), *y);
            rowTexts = &joined_;
            row = joined_.count() - 1;
        }
        if (inPlace) {
            if (guard_.test(162, [&] { return rowTexts->text(row).bytes().empty(); }))
                return;
            emitResult(c, guard_, 164, file.path, ResultText(QStringView(), *rowTexts, row), line);
            guard_.step(184, [&] { file.nothingFound = false; });
            return;
        }
        QString piece = found.texts.text(k).toString();
        if (!includeStart && !xDropped)
            guard_.step(156, [&] { piece.remove(0, pair(command_.dialogValues().x).size()); });
        if (includeEnd)
            guard_.step(160, [&] { piece += pair(command_.dialogValues().y); });
        if (guard_.test(162, [&] { return piece.isEmpty(); }))
            return;
        emitResult(c, guard_, 164, file.path, ResultText(QStringView(piece)), line);
        guard_.step(184, [&] { file.nothingFound = false; });
    }

private:
    // Keeps piece followed by y as one text of joined_, false for a text in the UTF-16 form or a
    // y with a lone surrogate.
    bool joinWith(const RowText& piece, const QString& y)
    {
        if (piece.form() == TextForm::Utf16 || piece.form() == TextForm::Columns)
            return false;
        if (y != yOfBytes_) {
            if (!QStringView(y).isValidUtf16())
                return false;
            yOfBytes_ = y;
            yBytes_ = y.toStdString();
        }
        // Renewed every thousand texts, which fit the first small chunk: the list copies each as
        // it is added, and the chunk and the entries are used again instead of growing.
        constexpr qsizetype kMostJoined = 1 << 10;
        if (joined_.count() >= kMostJoined)
            joined_ = KeptTexts();
        joinedBytes_.assign(piece.bytes());
        joinedBytes_ += yBytes_;
        joined_.addUtf8(joinedBytes_, false);
        return true;
    }

    BetweenCommand& command_;
    Guarded& guard_;
    std::shared_ptr<const FileSearch> search_;
    QString yOfBytes_;
    std::string yBytes_;
    std::string joinedBytes_;
    KeptTexts joined_;
};

void BetweenCommand::startBetweenRun()
{
    ExtractionContext& c = context_;
    Guarded guard(c.errorReport, QStringLiteral("Form2"), QStringLiteral("PushButton4_Click"));

    if (RunInProgress)
        return;
    guard.step(104, [&] { RunInProgress = true; });
    const WhenStopped endRunWhenStopped([this] { RunInProgress = false; });
    valuesRead_ = false;
    if (guard.test(106, [&] { return dialogValues().x.isEmpty() || dialogValues().y.isEmpty(); })) {
        guard.step(210, [&] { c.boxes.message(kFillOutBetweenTexts); });
    } else if (guard.test(108, [&] { return c.files.rowCount() == 0; })) {
        guard.step(208, [&] { c.boxes.message(kNoFiles); });
    } else {
        guard.step(110, [&] { c.results.clearRows(); });
        setColumnLayout(c, guard, 112);
        const qsizetype fileCount = guard.value(128, qsizetype(0), [&] { return c.files.rowCount(); });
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
        BetweenRun betweenRun(*this, guard);
        FileRun(c, guard, steps, pointer_, progressShare).forEachFile(fileCount, betweenRun);
    }
    guard.step(212, [&] { RunInProgress = false; });
}

} // namespace strandel
