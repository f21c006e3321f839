#pragma once

#include "platform/Desktop.h"
#include "rows/ReportList.h"
#include "rows/RowText.h"
#include "results/SaveTarget.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include <optional>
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
    // A number cell (a row's line).
    void setNumber(qsizetype row, int column, qint64 value);
    // Cells whose text had characters replaced, and cells whose text was cut.
    qsizetype cellsWithReplacedCharacters() const { return replacedCells_; }
    qsizetype shortenedCells() const { return shortenedCells_; }
    // Fits a column (or all of them) to the longest text written into it so far.
    void fitColumn(int column);
    void fitAllColumns();
    // Writes the workbook out. The writing runs on a worker thread while the event loop keeps
    // running, since a sheet of a million rows takes seconds to compress. A stop asked for
    // meanwhile ends the work once it is written. Whatever happens, the file stays where it is:
    // the path may be a file the caller did not make, and removing it is the caller's choice.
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
    void checkCellPlace(qsizetype row, int column) const;
    void noteLength(int column, qsizetype length);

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
// fitted after its header; the rows from row 2 on, "=" removed from the texts after the first
// column (the line column, when shown, holds numbers and an empty cell for a row without a
// line); then every column fitted. Rows the sheet cannot hold are left out; returns how many. The row count
// is read again for every row, so a list shortened meanwhile ends the sheet early.
qsizetype writeResultsSheet(Guarded& guard, const ReportList& results, ResultsWorkbook* workbook, EventLoop& events);

// The sheet of writeResultsSheet saved as a workbook file at a path the user chose, as the text
// save writes its file (SaveTarget): a file is replaced whole, keeping its mode, owner and group; a
// link keeps pointing to the file it names; a FIFO or a device gets the workbook's bytes from the
// first on. The workbook is made in a private folder first, since the library writes it by seeking
// in a file of its own, and that folder is gone when the save ends, whatever happened (a stop too).
// The statements of "Main.SaveWorkbookFile": 100 (the workbook made), 110 to 122 (the sheet), 124
// (written) and 126 (copied to the target).
class WorkbookFile {
public:
    WorkbookFile(EventLoop& events, FailureSink& errorReport, SaveFileSystem& files = SaveFileSystem::real());
    ~WorkbookFile();
    WorkbookFile(const WorkbookFile&) = delete;
    WorkbookFile& operator=(const WorkbookFile&) = delete;

    SaveOutcome save(const ReportList& results, const QString& target);
    // What the last save had to leave out or change (see ResultsWorkbook and writeResultsSheet).
    qsizetype rowsLeftOut() const { return rowsLeftOut_; }
    qsizetype shortenedCells() const { return shortenedCells_; }
    qsizetype cellsWithReplacedCharacters() const { return replacedCells_; }
    // Removes what a save under way made: its private folder and a new file beside the target.
    void discard();

private:
    EventLoop& events_;
    FailureSink& errorReport_;
    SaveFileSystem& files_;
    QString built_;
    std::optional<SaveTarget> target_;
    qsizetype rowsLeftOut_ = 0;
    qsizetype shortenedCells_ = 0;
    qsizetype replacedCells_ = 0;
};

} // namespace strandel
