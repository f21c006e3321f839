#pragma once

#include "platform/Desktop.h"
#include "rows/ReportList.h"
#include "rows/RowText.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;

namespace strandel {

// A new .xlsx workbook with one sheet whose cells are all texts. Rows must be written in order
// (the sheet streams them to disk, so a million rows cost little memory). Failures throw Failure.
class ResultsWorkbook {
public:
    // The most rows a sheet holds, header row included.
    static constexpr qsizetype kSheetRows = 1048576;
    // The most UTF-16 code units a cell holds.
    static constexpr qsizetype kCellUnits = 32767;

    explicit ResultsWorkbook(const QString& path);
    // A workbook not closed is dropped unwritten: a stopped or failed export writes nothing.
    ~ResultsWorkbook();
    ResultsWorkbook(const ResultsWorkbook&) = delete;
    ResultsWorkbook& operator=(const ResultsWorkbook&) = delete;

    enum class EqualsSigns { Keep, Remove };
    // Row and column numbered from 1, as the sheet shows them. A character a workbook cannot
    // hold (NUL and the other control characters but tab, LF and CR; U+FFFE, U+FFFF) becomes
    // U+FFFD, and a text longer than a cell holds keeps its first kCellUnits units; both are
    // counted. Only as much of a text is read as the cell takes, however long the text.
    void setCell(qsizetype row, int column, QStringView text, EqualsSigns equals = EqualsSigns::Keep);
    // A list's text, written from its UTF-8 as it is.
    void setCell(qsizetype row, int column, const RowText& text, EqualsSigns equals);
    // Cells whose text had characters replaced, and cells whose text was cut.
    qsizetype cellsWithReplacedCharacters() const { return replacedCells_; }
    qsizetype shortenedCells() const { return shortenedCells_; }
    // Fits a column (or all of them) to the longest text written into it so far.
    void fitColumn(int column);
    void fitAllColumns();
    // Writes the workbook out. The writing runs on a worker thread while the event loop keeps
    // running, since a sheet of a million rows takes seconds to compress. A workbook whose writing
    // failed is removed; a stop asked for meanwhile ends the work once it is written.
    void close(EventLoop& events);

    // A new private folder for a workbook that another program opens after we are done.
    static QString newWorkbookPath();
    // Removes a workbook of newWorkbookPath, if written, and its private folder.
    static void removeNewWorkbook(const QString& workbookPath);
    // Removes the folders that newWorkbookPath made in tempFolder for workbooks last written
    // more than a day before now; a folder holding anything else is left alone.
    static void removeOldWorkbooks(const QString& tempFolder, const QDateTime& now);

private:
    // Starts a cell's text in utf8_.
    void beginCell();
    // Appends UTF-8 text (whole characters) to the cell; false once the cell is full.
    bool appendToCell(std::string_view utf8, EqualsSigns equals);
    // Writes the cell built in utf8_; length is the text's length in UTF-16 units, for fitting.
    void writeCell(qsizetype row, int column, qsizetype length);

    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    QByteArray path_;
    QByteArray utf8_;
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::vector<qsizetype> longest_;
    qsizetype cellUnits_ = 0;
    bool cellReplaced_ = false;
    bool cellCut_ = false;
    qsizetype replacedCells_ = 0;
    qsizetype shortenedCells_ = 0;
};

// The workbook a statement works on; "Object variable not set" when it could not be made.
ResultsWorkbook& existingWorkbook(ResultsWorkbook* workbook);

// The sheet of a results list, statements 110 to 122 of guard: the headers in row 1, each column
// fitted after its header; the rows from row 2 on, "=" removed from the second column on; then
// every column fitted. Rows the sheet cannot hold are left out; returns how many. The row count
// is read again for every row, so a list shortened meanwhile ends the sheet early.
qsizetype writeResultsSheet(Guarded& guard, const ReportList& results, ResultsWorkbook* workbook, EventLoop& events);

} // namespace strandel
