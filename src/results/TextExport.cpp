#include "results/TextExport.h"

#include "platform/Background.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace strandel {

namespace {

// The greatest length of each column's texts over all rows, and of its header when asked.
// The row count is read again for every row: a command run meanwhile may shorten the list.
std::vector<qsizetype> columnWidths(const ReportList& list, bool countHeaders, EventLoop& events)
{
    std::vector<qsizetype> widths;
    for (int column = 1; column <= list.headerCount(); ++column) {
        qsizetype width = countHeaders ? list.header(column).caption.size() : 0;
        for (qsizetype row = 0; row < list.rowCount(); ++row) {
            events.yield();
            width = std::max(width, list.cellText(row, column).size());
        }
        widths.push_back(width);
    }
    return widths;
}

QString headerCaption(const ReportList& list, int column)
{
    return column <= list.headerCount() ? list.header(column).caption : QString();
}

// Collects the file's UTF-8 bytes and hands them to the device in large pieces. A regular file
// (or a new one) is written through a save file that replaces the target only when complete; a
// device or pipe is written to directly, since nothing can be put in its place.
class BufferedFileWriter {
public:
    explicit BufferedFileWriter(const QString& path)
        : path_(path)
    {
        buffer_.reserve(2 * kFlushSize);
    }

    void create()
    {
        const QFileInfo target(path_);
        if (target.exists() && !target.isFile() && !target.isDir()) {
            auto direct = std::make_unique<QFile>(path_);
            if (!direct->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                throw Failure(direct->errorString());
            device_ = std::move(direct);
            return;
        }
        auto safe = std::make_unique<QSaveFile>(path_);
        if (!safe->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw Failure(safe->errorString());
        device_ = std::move(safe);
    }

    void appendCell(QStringView text, qsizetype width)
    {
        const qsizetype used = buffer_.size();
        buffer_.resize(used + encoder_.requiredSpace(text.size()) + std::max<qsizetype>(width - text.size(), 0) + 1);
        char* end = encoder_.appendToBuffer(buffer_.data() + used, text);
        for (qsizetype fill = text.size(); fill < width; ++fill)
            *end++ = ' ';
        *end++ = '\t';
        buffer_.truncate(end - buffer_.constData());
    }

    // A list's text is copied as the UTF-8 it is kept in; only its padding needs its length.
    void appendCell(const RowText& text, qsizetype width)
    {
        const std::optional<std::string_view> utf8 = text.utf8();
        if (!utf8)
            return appendCell(text.toString(), width);
        const qsizetype fill = std::max<qsizetype>(width - text.size(), 0);
        const qsizetype used = buffer_.size();
        buffer_.resize(used + qsizetype(utf8->size()) + fill + 1);
        char* end = std::copy(utf8->begin(), utf8->end(), buffer_.data() + used);
        end = std::fill_n(end, fill, ' ');
        *end = '\t';
    }

    void endLine()
    {
        buffer_.append("\r\n", 2);
        if (buffer_.size() >= kFlushSize)
            flush();
    }

    void commit()
    {
        flush();
        if (auto* safe = dynamic_cast<QSaveFile*>(device_.get())) {
            if (!safe->commit())
                throw Failure(safe->errorString());
            return;
        }
        device_->close();
        if (device_->error() != QFileDevice::NoError)
            throw Failure(device_->errorString());
    }

private:
    static constexpr qsizetype kFlushSize = 1 << 20;

    void flush()
    {
        if (!buffer_.isEmpty() && device_->write(buffer_) != buffer_.size())
            throw Failure(device_->errorString());
        buffer_.resize(0);
    }

    QString path_;
    std::unique_ptr<QFileDevice> device_;
    QByteArray buffer_;
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

void appendCell(QString& text, const RowText& cell, qsizetype width)
{
    const qsizetype start = text.size();
    cell.appendTo(text);
    const qsizetype length = text.size() - start;
    if (width > length)
        text.resize(text.size() + width - length, QLatin1Char(' '));
    text.append(QLatin1Char('\t'));
}

} // namespace

bool SaveListviewProperlySpaced(
    const ReportList& list, const QString& path, ProgressDisplay* progress, EventLoop& events, FailureSink& errorReport)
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
    // A failed creation or write is reported once; the steps after it could only fail again.
    const auto failed = [&](int line, auto&& statement) {
        bool done = false;
        guard.step(line, [&] {
            statement();
            done = true;
        });
        if (!done)
            resetProgress();
        return !done;
    };

    showProgress(102, 1);
    std::vector<qsizetype> widths;
    guard.step(110, [&] { widths = columnWidths(list, true, events); });
    showProgress(112, 10);

    BufferedFileWriter file(path);
    if (failed(120, [&] { file.create(); }))
        return false;
    for (size_t column = 0; column < widths.size(); ++column) {
        guard.step(122, [&] {
            events.yield();
            file.appendCell(headerCaption(list, int(column) + 1), widths[column]);
        });
    }
    if (failed(124, [&] { file.endLine(); }))
        return false;
    showProgress(126, 20);

    for (qsizetype row = 0; row < list.rowCount(); ++row) {
        guard.step(134, [&] { events.yield(); });
        for (size_t column = 0; column < widths.size(); ++column) {
            guard.step(136, [&] {
                events.yield();
                if (row < list.rowCount())
                    file.appendCell(list.cellText(row, int(column) + 1), widths[column]);
            });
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
            return false;
    }
    if (failed(148, [&] { runAlongsideEvents(events, [&] { file.commit(); }); }))
        return false;
    if (progress) {
        guard.step(150, [&] { progress->setValue(100); });
        guard.step(152, [&] { progress->setText(kWritingDone); });
    }
    resetProgress();
    return true;
}

CopyOutcome CopyListviewToClipboard(const ReportList& list, Clipboard& clipboard, EventLoop& events)
{
    if (list.isEmpty())
        return CopyOutcome::NothingToCopy;
    const std::vector<qsizetype> widths = columnWidths(list, false, events);
    QString text;
    for (qsizetype row = 0; row < list.rowCount(); ++row) {
        events.yield();
        const qsizetype lineStart = text.size();
        for (size_t column = 0; column < widths.size(); ++column) {
            events.yield();
            if (row < list.rowCount())
                appendCell(text, list.cellText(row, int(column) + 1), widths[column]);
        }
        if (text.size() > lineStart)
            text.chop(1);
        qsizetype end = text.size();
        while (end > lineStart && text.at(end - 1) == QLatin1Char(' '))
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
