#pragma once

#include "rows/ReportList.h"

#include <QByteArray>

#include <chrono>

namespace strandel {

// Passes the rows of the results list to standard output as they are added: each row one line of
// UTF-8 ending in LF, the path and a tab before the text when the rows have two columns. The
// bytes are copied from the list's own UTF-8 into large writes. Only whole rows are written.
class StandardOutputRows {
public:
    // dropWritten: no rule of the run reads the rows already added (no duplicate test), so rows
    // written are taken out of the list and their memory serves the next ones.
    StandardOutputRows(ReportList& results, bool twoColumns, bool dropWritten);

    // Called at every yield: writes the new rows once enough of them wait, or some have waited a while.
    void pulse();
    // Writes every row added so far.
    void writeAll();
    // Rows written in all.
    qsizetype rowsWritten() const { return rowsWritten_; }
    // Standard output refused a write, which was told on standard error; nothing more is written.
    bool failed() const { return failed_; }

private:
    void takeNewRows();
    void flush();

    ReportList& results_;
    const bool twoColumns_;
    const bool dropWritten_;
    qsizetype taken_ = 0; // rows of the list already in the buffer or written
    qsizetype rowsWritten_ = 0;
    bool failed_ = false;
    QByteArray buffer_;
    unsigned pulses_ = 0;
    std::chrono::steady_clock::time_point lastWrite_ = std::chrono::steady_clock::now();
};

} // namespace strandel
