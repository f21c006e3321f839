#pragma once

#include "cli/CommandLineOptions.h"
#include "cli/HeadlessDesktop.h"
#include "engine/RowSink.h"
#include "platform/Desktop.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace strandel {

// How standard output shows the rows: each row one line of UTF-8 ending in LF (or NUL); the
// path and a tab before it with the source column, the line number (from 1) and a tab with
// line numbers. With a count or file listing, each file's rows are counted instead, and its
// line written once the next file begins.
struct OutputLayout {
    bool sourceColumn = false;
    bool lineNumbers = false;
    CliRequest::Listing listing = CliRequest::Listing::Rows;
    char rowEnd = '\n';
    bool countsNamed = false; // each count after its path, as when there is more than one input
};

// strandel-cli's sink. A file that could not be read is one line on standard error, and none of
// its rows reaches standard output. Rows go straight to standard output in large writes when it
// gets them; they are kept in the results list only where something reads them later: the
// duplicate test, or --save and --xlsx, which export the list. Standard output refusing a write
// is told once on standard error and stops the run.
class CommandLineRows : public RowSink {
public:
    CommandLineRows(ReportList& results, bool keepRows, std::optional<OutputLayout> output, StandardErrorLines& errors,
        EventLoop& events);

    void fileBegins(qsizetype position, const QString& path) override;
    void fileFailed(const QString& path, const std::vector<ReportedFailure>& failures) override;
    void addRow(const QString* path, const ResultText& text, qint64 line) override;
    void addRows(const QString* path, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine) override;
    std::shared_ptr<const WrittenRowForm> writtenRows(bool sourceColumn) const override;
    void addWrittenRows(FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine) override;
    bool containsFirstText(const ResultText& text) const override { return list_.containsFirstText(text); }
    bool containsPair(const QString& path, const ResultText& text) const override { return list_.containsPair(path, text); }
    qsizetype rowCount() const override { return rows_; }
    void expectDuplicateTest(const FoundRows& found, qsizetype k) const override
    {
        if (keepRows_)
            list_.expectDuplicateTest(found, k);
    }

    void setCountsNamed(bool named) { layout_.countsNamed = named; }
    // Called at every yield: rows that have waited a while are written.
    void pulse();
    // Writes what waits, and the line of the last file.
    void finish();
    // Rows passed on in all: written or counted, or kept for an export.
    qsizetype rowsPassed() const { return passed_; }
    // Standard output refused a write; nothing more is written.
    bool failed() const { return failed_; }

private:
    void write(const RowText& text, qint64 line);
    void endFile();
    void flush();
    // Writes the pieces to standard output, in order, unless it refused a write before.
    void writeOut(std::span<const std::string_view> pieces);

    ResultsListSink list_;
    const bool keepRows_;
    const bool toOutput_;
    OutputLayout layout_;
    StandardErrorLines& errors_;
    EventLoop& events_;
    qsizetype rows_ = 0; // every row the run gave
    qsizetype passed_ = 0;
    QByteArray fileBytes_; // the file's path as shown, with the bytes it has on the system
    bool fileTaken_ = false;
    bool fileFailed_ = false;
    qsizetype fileRows_ = 0;
    bool failed_ = false;
    // How rows are written, where no row is read back or numbered.
    std::shared_ptr<const WrittenRowForm> writtenForm_;
    // Rows that wait to be written, in this order: whole ranges of written rows taken as they lie,
    // then the buffer's (which is moved behind them before a range is taken).
    QByteArray buffer_;
    std::vector<WrittenBytes> taken_;
    qsizetype takenBytes_ = 0;
    unsigned pulses_ = 0;
    std::chrono::steady_clock::time_point lastWrite_ = std::chrono::steady_clock::now();
};

} // namespace strandel
