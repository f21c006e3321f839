#pragma once

#include "cli/CommandLineOptions.h"
#include "rows/ReportList.h"

#include <QByteArray>
#include <QString>

#include <chrono>

namespace strandel {

// Passes the rows of the results list to standard output as they are added: each row one line of
// UTF-8 ending in LF (or NUL), the path and a tab before the text when the rows have two columns.
// The bytes are copied from the list's own UTF-8 into large writes. Only whole rows are written.
// With a count or file listing, each file's rows are counted instead, and its line written once
// the next file begins. The rows of a file that could not be read are left out.
class StandardOutputRows {
public:
    // dropWritten: no rule of the run reads the rows already added (no duplicate test), so rows
    // written are taken out of the list and their memory serves the next ones.
    StandardOutputRows(ReportList& results, bool twoColumns, bool dropWritten, CliRequest::Listing listing, char rowEnd);

    // Each count after its path, as when there is more than one input.
    void setCountsNamed(bool named) { countsNamed_ = named; }

    // Called at every yield: writes the new rows once enough of them wait, or some have waited a while.
    void pulse();
    // The run takes up another file: the rows added so far belong to the one before.
    void fileBegins(const QString& path);
    // The file taken up last could not be read.
    void fileFailed() { fileFailed_ = true; }
    // Writes every row added so far, and the line of the last file.
    void writeAll();
    // Rows passed on in all (written or counted).
    qsizetype rowsWritten() const { return rowsWritten_; }
    // Standard output refused a write, which was told on standard error; nothing more is written.
    bool failed() const { return failed_; }

private:
    void takeNewRows();
    void endFile();
    void flush();

    ReportList& results_;
    const bool twoColumns_;
    const bool dropWritten_;
    const CliRequest::Listing listing_;
    const char rowEnd_;
    bool countsNamed_ = false;
    qsizetype taken_ = 0; // rows of the list already in the buffer or written
    qsizetype rowsWritten_ = 0;
    QByteArray fileBytes_; // the path with the bytes it has on the system
    bool fileTaken_ = false;
    bool fileFailed_ = false;
    qsizetype fileRows_ = 0;
    bool failed_ = false;
    QByteArray buffer_;
    unsigned pulses_ = 0;
    std::chrono::steady_clock::time_point lastWrite_ = std::chrono::steady_clock::now();
};

} // namespace strandel
