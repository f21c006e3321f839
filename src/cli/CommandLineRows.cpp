#include "cli/CommandLineRows.h"

#include "platform/Paths.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string_view>

#include <climits>
#include <sys/uio.h>
#include <unistd.h>

namespace strandel {

namespace {

// Bytes that wait before they are written, and how long a row waits at most.
constexpr qsizetype kBytesPerWrite = 1 << 20;
// The most one call hands to the system: the kernel's copy into the page cache took a tenth less
// of the processor over every line of the large logs in calls of 256 KB than in calls of the
// ranges' 2 MB, as the save found for its calls.
constexpr size_t kBytesPerCall = size_t(256) << 10;
constexpr auto kLongestWait = std::chrono::milliseconds(200);

void append(QByteArray& buffer, const RowText& text)
{
    if (text.form() == TextForm::Columns) {
        for (int column = 0; column < text.columnCount(); ++column) {
            if (column > 0)
                buffer.append('\t');
            append(buffer, text.column(column));
        }
        return;
    }
    if (const std::optional<std::string_view> utf8 = text.utf8())
        buffer.append(utf8->data(), qsizetype(utf8->size()));
    else
        buffer.append(text.toString().toUtf8());
}

} // namespace

CommandLineRows::CommandLineRows(ReportList& results, bool keepRows, std::optional<OutputLayout> output,
    StandardErrorLines& errors, EventLoop& events)
    : list_(results)
    , keepRows_(keepRows)
    , toOutput_(output.has_value())
    , layout_(output.value_or(OutputLayout{}))
    , errors_(errors)
    , events_(events)
{
    if (toOutput_)
        buffer_.reserve(2 * kBytesPerWrite);
    if (toOutput_ && !keepRows_ && layout_.listing == CliRequest::Listing::Rows && !layout_.lineNumbers) {
        auto form = std::make_shared<WrittenRowForm>();
        form->rowEnd = layout_.rowEnd;
        if (layout_.sourceColumn) {
            // As write() puts it before each row.
            form->sourcePrefix
                = [](const QString& path) { return (nativePath(shownInput(path)) + '\t').toStdString(); };
        }
        writtenForm_ = std::move(form);
    }
}

void CommandLineRows::fileBegins(qsizetype position, const QString& path)
{
    list_.fileBegins(position, path);
    errors_.fileBegins();
    endFile();
    // The name is written only before rows or as the file's line of a listing.
    if (layout_.sourceColumn || layout_.listing != CliRequest::Listing::Rows)
        fileBytes_ = nativePath(shownInput(path));
    fileTaken_ = true;
    fileFailed_ = false;
    fileRows_ = 0;
}

void CommandLineRows::fileFailed(const QString& path, const std::vector<ReportedFailure>& failures)
{
    list_.fileFailed(path, failures);
    errors_.fileFailed(shownInput(path), failures.front().description);
    fileFailed_ = true;
}

void CommandLineRows::addRow(const QString* path, const ResultText& text, qint64 line)
{
    if (keepRows_)
        list_.addRow(path, text, line);
    ++rows_;
    if (!toOutput_ || fileFailed_) {
        passed_ += toOutput_ ? 0 : 1;
        return;
    }
    if (text.texts) {
        write(text.texts->text(text.k), line);
        return;
    }
    const QByteArray utf8 = text.text.toUtf8();
    write(RowText(std::string_view(utf8.constData(), size_t(utf8.size())), TextForm::Utf8), line);
}

void CommandLineRows::addRows(const QString* path, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine)
{
    if (keepRows_)
        list_.addRows(path, found, from, to, firstLine);
    rows_ += to - from;
    if (!toOutput_ || fileFailed_) {
        passed_ += toOutput_ ? 0 : to - from;
        return;
    }
    for (qsizetype k = from; k < to; ++k)
        write(found.texts.text(k), firstLine + found.lines[size_t(k)]);
}

std::shared_ptr<const WrittenRowForm> CommandLineRows::writtenRows(bool sourceColumn) const
{
    return sourceColumn == layout_.sourceColumn ? writtenForm_ : nullptr;
}

void CommandLineRows::addWrittenRows(FoundRows& found, qsizetype from, qsizetype to, qint64 /*firstLine*/)
{
    rows_ += to - from;
    if (fileFailed_ || from == to)
        return;
    fileRows_ += to - from;
    passed_ += to - from;
    if (from == 0 && to == found.count()) {
        // All of a range's rows wait as they lie, with no copy, and go out with the next write.
        if (!buffer_.isEmpty()) {
            appendBytes(taken_.emplace_back(), std::string_view(buffer_.constData(), size_t(buffer_.size())));
            takenBytes_ += buffer_.size();
            buffer_.resize(0);
        }
        takenBytes_ += qsizetype(found.written.size());
        taken_.push_back(std::move(found.written));
        if (takenBytes_ >= kBytesPerWrite)
            flush();
        return;
    }
    const std::string_view bytes = found.writtenBytes(from, to);
    if (taken_.empty() && buffer_.size() + qsizetype(bytes.size()) < kBytesPerWrite) {
        buffer_.append(bytes.data(), qsizetype(bytes.size()));
        return;
    }
    // Large runs of rows go out as they lie, without a copy into the buffer.
    flush();
    const std::string_view pieces[] = {bytes};
    writeOut(pieces);
}

void CommandLineRows::write(const RowText& text, qint64 line)
{
    ++fileRows_;
    ++passed_;
    if (layout_.listing != CliRequest::Listing::Rows)
        return;
    if (layout_.sourceColumn)
        buffer_.append(fileBytes_).append('\t');
    if (layout_.lineNumbers) {
        if (line != kNoLine)
            buffer_.append(QByteArray::number(line + 1));
        buffer_.append('\t');
    }
    append(buffer_, text);
    buffer_.append(layout_.rowEnd);
    if (buffer_.size() >= kBytesPerWrite)
        flush();
}

void CommandLineRows::pulse()
{
    if (buffer_.isEmpty() && taken_.empty())
        return;
    // The clock is read only now and then: a run yields once per line.
    if (++pulses_ % 1024 == 0 && std::chrono::steady_clock::now() - lastWrite_ >= kLongestWait)
        flush();
}

void CommandLineRows::finish()
{
    endFile();
    fileTaken_ = false;
    flush();
}

void CommandLineRows::endFile()
{
    if (!toOutput_ || !fileTaken_ || fileFailed_ || layout_.listing == CliRequest::Listing::Rows)
        return;
    if (layout_.listing == CliRequest::Listing::FilesWithRows) {
        if (fileRows_ > 0)
            buffer_.append(fileBytes_).append(layout_.rowEnd);
        return;
    }
    if (layout_.countsNamed)
        buffer_.append(fileBytes_).append(':');
    buffer_.append(QByteArray::number(fileRows_)).append(layout_.rowEnd);
}

void CommandLineRows::flush()
{
    std::vector<std::string_view> pieces;
    pieces.reserve(taken_.size() + 1);
    for (const WrittenBytes& piece : taken_)
        pieces.emplace_back(piece.data(), piece.size());
    pieces.emplace_back(buffer_.constData(), size_t(buffer_.size()));
    writeOut(pieces);
    taken_.clear();
    takenBytes_ = 0;
    buffer_.resize(0);
}

void CommandLineRows::writeOut(std::span<const std::string_view> pieces)
{
    // Up to IOV_MAX pieces a call; a call that writes part of them goes on from where it stopped.
    std::vector<iovec> parts;
    for (const std::string_view piece : pieces) {
        if (!piece.empty())
            parts.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
    size_t next = 0;
    while (!failed_ && next < parts.size()) {
        // At most kBytesPerCall a call: the last piece taken is cut there for the call.
        int count = 0;
        size_t callBytes = 0;
        while (next + size_t(count) < parts.size() && count < IOV_MAX && callBytes < kBytesPerCall)
            callBytes += parts[next + size_t(count++)].iov_len;
        iovec& last = parts[next + size_t(count) - 1];
        const size_t whole = last.iov_len;
        if (callBytes > kBytesPerCall)
            last.iov_len -= callBytes - kBytesPerCall;
        const ssize_t written = ::writev(STDOUT_FILENO, parts.data() + next, count);
        last.iov_len = whole;
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Nothing more can be written; what was written holds whole rows up to here.
            failed_ = true;
            const QByteArray text = "strandel-cli: standard output: " + QByteArray(std::strerror(errno)) + '\n';
            [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
            events_.requestStop();
            break;
        }
        auto left = size_t(written);
        while (left > 0 && left >= parts[next].iov_len)
            left -= parts[next++].iov_len;
        if (left > 0) {
            parts[next].iov_base = static_cast<char*>(parts[next].iov_base) + left;
            parts[next].iov_len -= left;
        }
    }
    lastWrite_ = std::chrono::steady_clock::now();
}

} // namespace strandel
