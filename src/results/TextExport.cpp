#include "results/TextExport.h"

#include "platform/Background.h"
#include "platform/Paths.h"
#include "results/SaveTarget.h"

#include <QStringEncoder>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace strandel {

namespace {

// Long work on a huge cell goes a piece at a time with a yield between pieces, so that no cell
// holds the event loop, however long.
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;
// The file's bytes go to the writing thread in buffers of about this size.
constexpr qsizetype kHandOverBytes = qsizetype(4) << 20;

// Calls use(piece) for each piece of a cell of the list, in order. Returns false when the rows
// were cleared meanwhile: the cell's bytes are gone then, and the rest of it is not read.
template <typename Use>
bool forEachPiece(const ReportList& list, const RowText& text, EventLoop& events, Use&& use)
{
    if (text.byteSize() <= kPieceBytes) {
        use(text);
        return true;
    }
    const std::uint64_t clears = list.clearCount();
    for (std::size_t at = 0; at < text.byteSize();) {
        events.yield();
        if (list.clearCount() != clears)
            return false;
        const RowText piece = text.piece(at, kPieceBytes);
        use(piece);
        at += piece.byteSize();
    }
    return true;
}

qint64 utf8Size(const RowText& text)
{
    if (const std::optional<std::string_view> utf8 = text.utf8())
        return qint64(utf8->size());
    // Kept as UTF-16 for an unpaired surrogate, which is written as U+FFFD (three bytes).
    const QString units = text.toString();
    qint64 bytes = 0;
    for (qsizetype i = 0; i < units.size(); ++i) {
        const char16_t unit = units.at(i).unicode();
        if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < units.size() && units.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

// What the layouts need to know of the columns: each one's width (the greatest length of its
// texts over all rows, and of its header when asked) and the sums that give the size of the
// text before it is built.
struct ColumnMeasures {
    std::vector<qsizetype> widths;
    std::vector<qint64> units;
    std::vector<qint64> bytes;
    qint64 rows = 0;
};

// The row count is read again for every row: a command run meanwhile may shorten the list.
ColumnMeasures measureColumns(const ReportList& list, bool countHeaders, EventLoop& events)
{
    ColumnMeasures measures;
    const int columns = list.headerCount();
    measures.widths.assign(size_t(columns), 0);
    measures.units.assign(size_t(columns), 0);
    measures.bytes.assign(size_t(columns), 0);
    for (int column = 1; column <= columns; ++column) {
        if (countHeaders)
            measures.widths[size_t(column - 1)] = list.header(column).caption.size();
    }
    for (qsizetype row = 0; row < list.rowCount(); ++row) {
        for (int column = 1; column <= columns; ++column) {
            events.yield();
            if (row >= list.rowCount())
                break;
            qint64 units = 0;
            qint64 bytes = 0;
            forEachPiece(list, list.cellText(row, column), events, [&](const RowText& piece) {
                units += piece.size();
                bytes += utf8Size(piece);
            });
            const auto at = size_t(column - 1);
            measures.widths[at] = std::max(measures.widths[at], qsizetype(units));
            measures.units[at] += units;
            measures.bytes[at] += bytes;
        }
        ++measures.rows;
    }
    return measures;
}

QString headerCaption(const ReportList& list, int column)
{
    return column <= list.headerCount() ? list.header(column).caption : QString();
}

// The size of the saved file: every cell padded to its column's width and followed by a tab,
// CR LF after every line, the header line first.
qint64 savedFileSize(const ReportList& list, const ColumnMeasures& measures)
{
    qint64 size = 2 + 2 * measures.rows;
    for (size_t column = 0; column < measures.widths.size(); ++column) {
        const QString caption = headerCaption(list, int(column) + 1);
        const qint64 width = measures.widths[column];
        size += caption.toUtf8().size() + (width - caption.size()) + 1;
        size += measures.bytes[column] + measures.rows * width - measures.units[column] + measures.rows;
    }
    return size;
}

// Builds the saved file's UTF-8 bytes into the target's buffer and hands them over as it fills.
class AlignedTextWriter {
public:
    AlignedTextWriter(const ReportList& list, SaveTarget& target, EventLoop& events)
        : list_(list)
        , target_(target)
        , events_(events)
    {
    }

    void appendCell(QStringView text, qsizetype width)
    {
        appendText(text);
        appendFill(width - text.size());
    }

    // A list's text is copied as the UTF-8 it is kept in; only its padding needs its length.
    void appendCell(const RowText& text, qsizetype width)
    {
        qsizetype length = 0;
        forEachPiece(list_, text, events_, [&](const RowText& piece) {
            length += piece.size();
            if (const std::optional<std::string_view> utf8 = piece.utf8())
                target_.buffer().append(utf8->data(), qsizetype(utf8->size()));
            else
                appendText(piece.toString());
            handOverWhenFull();
        });
        appendFill(width - length);
    }

    void endLine()
    {
        target_.buffer().append("\r\n", 2);
        handOverWhenFull();
    }

private:
    void appendText(QStringView text)
    {
        QByteArray& buffer = target_.buffer();
        const qsizetype used = buffer.size();
        buffer.resize(used + encoder_.requiredSpace(text.size()));
        buffer.truncate(encoder_.appendToBuffer(buffer.data() + used, text) - buffer.constData());
    }

    // The padding and the tab; a huge padding goes into the buffer a piece at a time.
    void appendFill(qsizetype fill)
    {
        while (fill > 0) {
            const qsizetype piece = std::min<qsizetype>(fill, kHandOverBytes);
            QByteArray& buffer = target_.buffer();
            buffer.resize(buffer.size() + piece, ' ');
            fill -= piece;
            handOverWhenFull();
        }
        target_.buffer().append('\t');
    }

    void handOverWhenFull()
    {
        if (target_.buffer().size() >= kHandOverBytes)
            target_.handOver();
    }

    const ReportList& list_;
    SaveTarget& target_;
    EventLoop& events_;
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

} // namespace

SaveOutcome SaveListviewProperlySpaced(const ReportList& list, const QString& path, ProgressDisplay* progress,
    EventLoop& events, FailureSink& errorReport, SaveFileSystem& files)
{
    Guarded guard(errorReport, QStringLiteral("Main"), QStringLiteral("SaveListviewProperlySpaced"));
    QString fileName;
    guard.step(100, [&] { fileName = FileNameFromPath(path); });
    const auto showProgress = [&](int line, double value) {
        if (!progress)
            return;
        guard.step(line, [&] { events.yield(); });
        guard.step(line + 2, [&] { progress->setValue(value); });
        guard.step(line + 4, [&] { progress->setText(kWritingFilePrefix + fileName); });
        guard.step(line + 6, [&] { events.yield(); });
    };
    const auto resetProgress = [&] {
        if (!progress)
            return;
        guard.step(160, [&] { progress->setValue(0); });
        guard.step(162, [&] { progress->setText(kProgressBarIdle); });
    };
    SaveTarget target(files, events);
    SaveOutcome outcome;
    // A failed creation or write is reported once; the steps after it could only fail again.
    // A file written in place may have lost its old content by then, and the user is told so.
    const auto failed = [&](int line, auto&& statement) {
        bool done = false;
        guard.step(line, [&] {
            statement();
            done = true;
        });
        if (!done) {
            if (target.kind() == SaveTarget::Kind::InPlace)
                outcome.notice = writtenInPlaceMessage(path);
            target.discard();
            resetProgress();
        }
        return !done;
    };

    showProgress(102, 1);
    ColumnMeasures measures;
    guard.step(110, [&] { measures = measureColumns(list, true, events); });
    const std::vector<qsizetype>& widths = measures.widths;
    showProgress(112, 10);

    std::optional<QString> refused;
    if (failed(120, [&] { refused = target.open(path, savedFileSize(list, measures)); }))
        return outcome;
    if (refused) {
        outcome.notice = *refused;
        resetProgress();
        return outcome;
    }
    AlignedTextWriter file(list, target, events);
    for (size_t column = 0; column < widths.size(); ++column) {
        guard.step(122, [&] {
            events.yield();
            file.appendCell(headerCaption(list, int(column) + 1), widths[column]);
        });
    }
    if (failed(124, [&] { file.endLine(); }))
        return outcome;
    showProgress(126, 20);

    for (qsizetype row = 0; row < list.rowCount(); ++row) {
        guard.step(134, [&] { events.yield(); });
        for (size_t column = 0; column < widths.size(); ++column) {
            if (failed(136, [&] {
                    events.yield();
                    if (row < list.rowCount())
                        file.appendCell(list.cellText(row, int(column) + 1), widths[column]);
                }))
                return outcome;
        }
        if (progress) {
            const qsizetype number = row + 1;
            guard.step(138, [&] { events.yield(); });
            guard.step(140, [&] {
                const qsizetype count = list.rowCount();
                progress->setValue((double(number) + double(count / 2000)) / double(count) * 100);
            });
            if (number % 1000 == 0) {
                guard.step(142, [&] {
                    progress->setText(kWritingFilePrefix + fileName + QStringLiteral(" (") + QString::number(number)
                        + QLatin1Char(')'));
                });
            }
            guard.step(144, [&] { events.yield(); });
        }
        if (failed(146, [&] { file.endLine(); }))
            return outcome;
    }
    if (failed(148, [&] { target.commit(); }))
        return outcome;
    if (progress) {
        guard.step(150, [&] { progress->setValue(100); });
        guard.step(152, [&] { progress->setText(kWritingDone); });
    }
    resetProgress();
    outcome.written = true;
    return outcome;
}

CopyOutcome CopyListviewToClipboard(const ReportList& list, Clipboard& clipboard, EventLoop& events)
{
    if (list.isEmpty())
        return CopyOutcome::NothingToCopy;
    const ColumnMeasures measures = measureColumns(list, false, events);
    const std::vector<qsizetype>& widths = measures.widths;
    // The text is built in room taken once: every line's padded cells and tabs, its last cell
    // (whose padding the line would lose again with its trailing spaces, so it gets none) and CR LF.
    QString text;
    if (!widths.empty()) {
        qint64 room = measures.units.back() + 2 * measures.rows;
        for (size_t column = 0; column + 1 < widths.size(); ++column)
            room += (qint64(widths[column]) + 1) * measures.rows;
        text.reserve(qsizetype(room));
    }
    const auto appendSpaces = [&](qsizetype count) {
        while (count > 0) {
            const qsizetype piece = std::min<qsizetype>(count, qsizetype(kPieceBytes));
            text.resize(text.size() + piece, QLatin1Char(' '));
            count -= piece;
            if (count > 0)
                events.yield();
        }
    };
    for (qsizetype row = 0; row < list.rowCount(); ++row) {
        events.yield();
        qsizetype lastCellStart = text.size();
        for (size_t column = 0; column < widths.size(); ++column) {
            events.yield();
            if (row >= list.rowCount())
                break;
            lastCellStart = text.size();
            forEachPiece(list, list.cellText(row, int(column) + 1), events,
                [&](const RowText& piece) { piece.appendTo(text); });
            if (column + 1 < widths.size()) {
                appendSpaces(widths[column] - (text.size() - lastCellStart));
                text.append(QLatin1Char('\t'));
            }
        }
        // The line loses its trailing spaces: those of its last cell, since a tab ends the others.
        qsizetype end = text.size();
        while (end > lastCellStart && text.at(end - 1) == QLatin1Char(' '))
            --end;
        text.truncate(end);
        text.append(QLatin1String("\r\n"));
    }
    ClearClipboard(clipboard);
    const bool copied = SetClipboardText(clipboard, text);
    // Giving the memory of millions of rows back to the system takes a while: it is done beside
    // the event loop.
    runAlongsideEvents(events, [&text] { text = QString(); });
    return copied ? CopyOutcome::Copied : CopyOutcome::ClipboardUnavailable;
}

bool ClearClipboard(Clipboard& clipboard)
{
    for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
        if (clipboard.clear())
            return true;
    }
    return false;
}

bool SetClipboardText(Clipboard& clipboard, const QString& text)
{
    for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
        if (clipboard.setText(text))
            return true;
    }
    return false;
}

} // namespace strandel
