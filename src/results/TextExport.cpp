#include "results/TextExport.h"

#include "platform/Background.h"
#include "platform/Paths.h"
#include "results/SaveTarget.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

namespace strandel {

namespace {

// Long work on a huge cell goes a piece at a time with a yield between pieces, so that no cell
// holds the event loop, however long.
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;
// The file's bytes go to the writing thread in buffers of about this size.
constexpr qsizetype kHandOverBytes = qsizetype(1) << 20;
// Rows are measured and built a block at a time, with events let run between blocks rather than
// between rows or cells: a block ends after kBlockRows rows or once about kPieceBytes of text has
// been walked or built, a millisecond of work or less.
constexpr qsizetype kBlockRows = 8192;
// The copy's text grows into fresh memory, which can cost many times that: its blocks also end
// once events are due, looked at every kRowsBetweenLooks rows.
constexpr qsizetype kRowsBetweenLooks = 256;

// True while the copy's block of rows that ends at blockEnd goes on to row. A block always takes
// its first row, so that the work goes on whatever the events.
bool copyBlockGoesOn(qsizetype row, qsizetype blockEnd, const EventLoop& events)
{
    const qsizetype taken = row - (blockEnd - kBlockRows);
    return row < blockEnd && (taken == 0 || taken % kRowsBetweenLooks != 0 || !events.eventsDue());
}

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

// How the UTF-16 lengths of a column's texts are summed: exactly, or from below, where a text of
// UTF-8 no longer in bytes than the widest text so far is not walked (it cannot be wider) and
// counts as a third of its bytes, the fewest units such text may have. The widths are exact
// either way.
enum class UnitSums { Exact, AtLeast };

// What the layouts need to know of the columns: each one's width (the greatest length of its
// texts over all rows, and of its header when asked) and the sums that give the size of the
// text before it is built.
struct ColumnMeasures {
    std::vector<qsizetype> widths;
    std::vector<qint64> units;
    std::vector<qint64> bytes;
    qint64 rows = 0;
    bool unitsExact = true;
};

// A cell's length in UTF-16 units and its size in UTF-8. Those of an ASCII text are its size;
// another text is walked, a long one a piece at a time with events let run between the pieces.
struct CellMeasure {
    qint64 units = 0;
    qint64 bytes = 0;
};

CellMeasure measureCell(const ReportList& list, const RowText& text, EventLoop& events)
{
    if (text.form() == TextForm::Ascii)
        return {qint64(text.byteSize()), qint64(text.byteSize())};
    CellMeasure measure;
    forEachPiece(list, text, events, [&](const RowText& piece) {
        measure.units += piece.size();
        measure.bytes += utf8Size(piece);
    });
    return measure;
}

// The row count is read again for every row and, after a long cell, for every cell: a command run
// meanwhile may shorten the list.
ColumnMeasures measureColumns(const ReportList& list, bool countHeaders, EventLoop& events, UnitSums sums)
{
    ColumnMeasures measures;
    const int columns = list.columnCount();
    measures.widths.assign(size_t(columns), 0);
    measures.units.assign(size_t(columns), 0);
    measures.bytes.assign(size_t(columns), 0);
    for (int column = 1; column <= columns; ++column) {
        if (countHeaders)
            measures.widths[size_t(column - 1)] = list.columnCaption(column).size();
    }
    for (qsizetype row = 0; row < list.rowCount();) {
        events.yield();
        std::size_t walked = 0;
        for (const qsizetype blockEnd = row + kBlockRows; row < blockEnd && row < list.rowCount() && walked < kPieceBytes;
             ++row) {
            for (int column = 1; column <= columns && row < list.rowCount(); ++column) {
                const RowText text = list.cellText(row, column);
                const auto at = size_t(column - 1);
                if (sums == UnitSums::AtLeast && text.form() == TextForm::Utf8
                    && qsizetype(text.byteSize()) <= measures.widths[at]) {
                    measures.units[at] += qint64(text.byteSize() + 2) / 3;
                    measures.bytes[at] += qint64(text.byteSize());
                    measures.unitsExact = false;
                    continue;
                }
                const CellMeasure cell = measureCell(list, text, events);
                walked += text.form() == TextForm::Ascii ? 0 : text.byteSize();
                measures.widths[at] = std::max(measures.widths[at], qsizetype(cell.units));
                measures.units[at] += cell.units;
                measures.bytes[at] += cell.bytes;
            }
            ++measures.rows;
        }
    }
    return measures;
}

QString headerCaption(const ReportList& list, int column)
{
    return column <= list.columnCount() ? list.columnCaption(column) : QString();
}

// The size of the saved file: every cell padded to its column's width and followed by a tab,
// CR LF after every line, the header line first. From unit sums taken from below, a size the
// file does not exceed.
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

    // A whole line at once, when each of its cells is short and kept as UTF-8, which is the rule:
    // its size is summed first and the bytes written in room taken once. Returns the bytes
    // written, or 0 (having written nothing) for a line that goes cell by cell. Lets no events run.
    qsizetype appendShortLine(qsizetype row, const std::vector<qsizetype>& widths)
    {
        const auto columns = int(widths.size());
        qsizetype size = 2;
        for (int column = 0; column < columns; ++column) {
            const RowText text = list_.cellText(row, column + 1);
            if (text.form() == TextForm::Utf16 || text.byteSize() > kPieceBytes)
                return 0;
            size += qsizetype(text.byteSize()) + std::max<qsizetype>(0, widths[size_t(column)] - text.size()) + 1;
            if (size > qsizetype(kPieceBytes))
                return 0;
        }
        QByteArray& buffer = target_.buffer();
        const qsizetype used = buffer.size();
        buffer.resize(used + size);
        char* out = buffer.data() + used;
        for (int column = 0; column < columns; ++column) {
            const RowText text = list_.cellText(row, column + 1);
            std::memcpy(out, text.bytes().data(), text.byteSize());
            out += text.byteSize();
            const qsizetype fill = std::max<qsizetype>(0, widths[size_t(column)] - text.size());
            std::memset(out, ' ', size_t(fill));
            out += fill;
            *out++ = '\t';
        }
        *out++ = '\r';
        *out = '\n';
        return size;
    }

    void handOverWhenFull()
    {
        if (target_.buffer().size() >= kHandOverBytes)
            target_.handOver();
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
    guard.step(110, [&] { measures = measureColumns(list, true, events, UnitSums::AtLeast); });
    const std::vector<qsizetype>& widths = measures.widths;
    showProgress(112, 10);

    std::optional<QString> refused;
    // The exact size is measured only for a file that might not fit.
    const auto exactSize = [&] {
        return measures.unitsExact ? savedFileSize(list, measures)
                                   : savedFileSize(list, measureColumns(list, true, events, UnitSums::Exact));
    };
    if (failed(120, [&] { refused = target.open(path, savedFileSize(list, measures), exactSize); }))
        return outcome;
    if (refused) {
        outcome.notice = *refused;
        resetProgress();
        return outcome;
    }
    // Written in place, the target lost its old content when the writing began: a stop leaves
    // it incomplete, and the user is told so in place of "Done.".
    try {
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

        // The rows go a block at a time (see kBlockRows): the statements that the steps define for
        // every row run once per block, the progress value set for the block's last row. A failure
        // inside a block is reported with the statement it belongs to: the cells' (136) or the
        // line's write (146).
        for (qsizetype row = 0; row < list.rowCount();) {
            guard.step(134, [&] { events.yield(); });
            const qsizetype blockStart = row;
            int statement = 136;
            std::exception_ptr failure;
            try {
                qsizetype built = 0;
                for (const qsizetype blockEnd = row + kBlockRows; row < blockEnd && row < list.rowCount()
                     && built < qsizetype(kPieceBytes);
                     ++row) {
                    statement = 136;
                    qsizetype size = file.appendShortLine(row, widths);
                    if (size == 0) {
                        for (size_t column = 0; column < widths.size() && row < list.rowCount(); ++column)
                            file.appendCell(list.cellText(row, int(column) + 1), widths[column]);
                        statement = 146;
                        file.endLine();
                        // A line of long or unusual cells ends its block.
                        size = qsizetype(kPieceBytes);
                    }
                    built += size;
                    statement = 146;
                    file.handOverWhenFull();
                }
            } catch (const StopRequested&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && failed(statement, [&] { std::rethrow_exception(failure); }))
                return outcome;
            if (progress) {
                const qsizetype number = row;
                guard.step(138, [&] { events.yield(); });
                guard.step(140, [&] {
                    const qsizetype count = list.rowCount();
                    progress->setValue((double(number) + double(count / 2000)) / double(count) * 100);
                });
                // The text names the last multiple of 1000 that the block reached.
                if (number / 1000 > blockStart / 1000) {
                    guard.step(142, [&] {
                        progress->setText(kWritingFilePrefix + fileName + QStringLiteral(" (")
                            + QString::number(number / 1000 * 1000) + QLatin1Char(')'));
                    });
                }
                guard.step(144, [&] { events.yield(); });
            }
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
    } catch (const StopRequested&) {
        if (target.kind() != SaveTarget::Kind::InPlace)
            throw;
        target.discard();
        resetProgress();
        outcome.notice = stoppedInPlaceMessage(path);
        return outcome;
    }
}

CopyOutcome CopyListviewToClipboard(const ReportList& list, Clipboard& clipboard, EventLoop& events)
{
    if (list.isEmpty())
        return CopyOutcome::NothingToCopy;
    const ColumnMeasures measures = measureColumns(list, false, events, UnitSums::Exact);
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
    // Giving the memory of millions of rows back to the system takes a while: it is done beside
    // the event loop, after a stop as well.
    const auto releaseText = [&events, &text] { runAlongsideEvents(events, [&text] { text = QString(); }); };
    const WhenStopped releaseWhenStopped(releaseText);
    const auto appendSpaces = [&](qsizetype count) {
        while (count > 0) {
            const qsizetype piece = std::min<qsizetype>(count, qsizetype(kPieceBytes));
            text.resize(text.size() + piece, QLatin1Char(' '));
            count -= piece;
            if (count > 0)
                events.yield();
        }
    };
    // A block of rows at a time, as the save goes (see kBlockRows).
    for (qsizetype row = 0; row < list.rowCount();) {
        events.yield();
        const qsizetype blockStart = text.size();
        for (const qsizetype blockEnd = row + kBlockRows; copyBlockGoesOn(row, blockEnd, events)
             && row < list.rowCount() && text.size() - blockStart < qsizetype(kPieceBytes);
             ++row) {
            qsizetype lastCellStart = text.size();
            for (size_t column = 0; column < widths.size() && row < list.rowCount(); ++column) {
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
    }
    ClearClipboard(clipboard);
    const bool copied = SetClipboardText(clipboard, text);
    releaseText();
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
