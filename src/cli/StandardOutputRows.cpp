/*
 * Copies the new rows of the results list into one byte buffer and passes it to standard output
 * with raw write calls. pulse decides when the waiting rows are taken and flushed. fileBegins and
 * writeAll first add the line that closes the previous file in count and file listings, and
 * writeAll then flushes what is left. taken_ marks how far the list has been copied; with
 * dropWritten the list is cleared after each take, so taken_ goes back to 0. After one failed
 * write, failed_ makes every later flush drop its buffer.
 */
#include "cli/StandardOutputRows.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include <unistd.h>

namespace strandel {

namespace {

// Rows that may wait before they are written, and how long a row waits at most.
constexpr qsizetype kRowsPerWrite = 16384;
// The buffer is flushed from inside takeNewRows once it holds at least this much, which is 1 MiB.
constexpr qsizetype kBytesPerWrite = 1 << 20;
constexpr auto kLongestWait = std::chrono::milliseconds(200);

void append(QByteArray& buffer, const RowText& text)
{
    // Rows already held as UTF-8 are copied byte for byte; any other form is converted through
    // QString.
    if (const std::optional<std::string_view> utf8 = text.utf8())
        buffer.append(utf8->data(), qsizetype(utf8->size()));
    else
        buffer.append(text.toString().toUtf8());
}

} // namespace

StandardOutputRows::StandardOutputRows(ReportList& results, bool twoColumns, bool dropWritten,
    CliRequest::Listing listing, char rowEnd)
    : results_(results)
    , twoColumns_(twoColumns)
    , dropWritten_(dropWritten)
    , listing_(listing)
    , rowEnd_(rowEnd)
{
    // Twice the flush threshold, so a buffer just under 1 MiB can take another row without
    // growing.
    buffer_.reserve(2 * kBytesPerWrite);
}

void StandardOutputRows::pulse()
{
    const qsizetype waiting = results_.rowCount() - taken_;
    if (waiting <= 0)
        return;
    // The clock is read only now and then: a run yields once per line.
    if (waiting < kRowsPerWrite && (++pulses_ % 1024 != 0 || std::chrono::steady_clock::now() - lastWrite_ < kLongestWait))
        return;
    // Reached with at least 16384 rows waiting, or on every 1024th pulse once 200 ms have passed
    // since the last flush.
    takeNewRows();
    flush();
}

void StandardOutputRows::fileBegins(const QString& path)
{
    // The rows added so far belong to the previous file, so they are taken before its line is
    // closed and fileRows_ is reset.
    takeNewRows();
    endFile();
    fileBytes_ = nativePath(path);
    fileTaken_ = true;
    fileFailed_ = false;
    fileRows_ = 0;
}

void StandardOutputRows::writeAll()
{
    takeNewRows();
    endFile();
    // A later writeAll or fileBegins then adds no second line for the same file.
    fileTaken_ = false;
    flush();
}

void StandardOutputRows::endFile()
{
    // A plain row listing has no per-file line, and a file that could not be read gets none.
    if (!fileTaken_ || fileFailed_ || listing_ == CliRequest::Listing::Rows)
        return;
    if (listing_ == CliRequest::Listing::FilesWithRows) {
        if (fileRows_ > 0)
            buffer_.append(fileBytes_).append(rowEnd_);
        return;
    }
    // For example, three rows give "a.txt:3" when counts are named and "3" otherwise, each
    // followed by rowEnd_.
    if (countsNamed_)
        buffer_.append(fileBytes_).append(':');
    buffer_.append(QByteArray::number(fileRows_)).append(rowEnd_);
}

void StandardOutputRows::takeNewRows()
{
    const qsizetype count = results_.rowCount();
    // In count and file listings, and for a failed file, no row is copied, but taken_ still moves
    // past the rows.
    const bool written = listing_ == CliRequest::Listing::Rows && !fileFailed_;
    for (qsizetype row = taken_; row < count && written; ++row) {
        if (twoColumns_) {
            // The file's path as the system knows it, where the list holds it as shown text.
            if (fileTaken_)
                buffer_.append(fileBytes_);
            else
                append(buffer_, results_.firstText(row));
            buffer_.append('\t');
            append(buffer_, results_.secondText(row));
        } else {
            append(buffer_, results_.firstText(row));
        }
        buffer_.append(rowEnd_);
        // Checked only after rowEnd_, so a flush inside the loop never splits a row.
        if (buffer_.size() >= kBytesPerWrite)
            flush();
    }
    if (!fileFailed_) {
        rowsWritten_ += count - taken_;
        fileRows_ += count - taken_;
    }
    taken_ = count;
    // Once cleared, the list's next rowCount counts only the rows added after this take.
    if (dropWritten_ && count > 0) {
        results_.clearRows();
        taken_ = 0;
    }
}

void StandardOutputRows::flush()
{
    // After a failure, buffered rows are discarded rather than written.
    if (failed_) {
        buffer_.resize(0);
        return;
    }
    qsizetype done = 0;
    while (done < buffer_.size()) {
        const ssize_t written = ::write(STDOUT_FILENO, buffer_.constData() + done, size_t(buffer_.size() - done));
        // An interrupted write is tried again from the same offset.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Nothing more can be written; what was written holds whole rows up to here.
            failed_ = true;
            const QByteArray text = "strandel-cli: standard output: " + QByteArray(std::strerror(errno)) + '\n';
            [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
            break;
        }
        done += written;
    }
    buffer_.resize(0);
    // Reset even when the buffer was empty; pulse measures its 200 ms from here.
    lastWrite_ = std::chrono::steady_clock::now();
}

} // namespace strandel
