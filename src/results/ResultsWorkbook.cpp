/*
 * Writes a results list as an .xlsx file through libxlsxwriter, which is loaded with dlopen on
 * first use. ResultsWorkbook builds each cell's text in utf8_ (beginCell, then appendToCell, then
 * writeCell), keeps per-column longest lengths for fitting, and streams rows in order.
 * writeResultsSheet drives it under numbered Guarded steps: headers first, then rows, then
 * fitting. After close, workbook_ is null and any further call throws. WorkbookFile builds the
 * workbook in a private temporary folder, closes it, copies it to the user's target through
 * SaveTarget, and always removes the folder.
 */
#include "results/ResultsWorkbook.h"
#include "platform/Paths.h"

#include "platform/Background.h"
#include "platform/Guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <dlfcn.h>
#include <unistd.h>

namespace strandel {

namespace {

// The workbook library, loaded the first time a workbook is written rather than when the program
// starts: it and the zip and crypto libraries it needs are a third of strandel-cli's start-up.
struct WorkbookLibrary {
    // Filled by dlsym. failure stays empty only when the library opened and every symbol was
    // found.
    decltype(&workbook_new_opt) newWorkbook = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&workbook_close) close = nullptr;
    decltype(&lxw_workbook_free) free = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&worksheet_set_column) setColumn = nullptr;
    decltype(&lxw_strerror) describe = nullptr;
    QString failure;
};

// Only the first missing symbol's dlerror text is kept, so the message names the earliest failure.
template <class Function>
void bind(void* handle, const char* name, Function& function, QString& failure)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function && failure.isEmpty())
        failure = QString::fromLocal8Bit(::dlerror());
}

const WorkbookLibrary& workbookLibrary()
{
    // A static local is initialised once, so a failed load is cached and every later call throws
    // the same Failure without trying dlopen again.
    static const WorkbookLibrary library = [] {
        WorkbookLibrary loaded;
        // Never unloaded: the functions stay valid for the program's life.
        void* handle = ::dlopen(STRANDEL_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loaded.failure = QString::fromLocal8Bit(::dlerror());
            return loaded;
        }
        bind(handle, "workbook_new_opt", loaded.newWorkbook, loaded.failure);
        bind(handle, "workbook_add_worksheet", loaded.addWorksheet, loaded.failure);
        bind(handle, "workbook_close", loaded.close, loaded.failure);
        bind(handle, "lxw_workbook_free", loaded.free, loaded.failure);
        bind(handle, "worksheet_write_string", loaded.writeString, loaded.failure);
        bind(handle, "worksheet_write_number", loaded.writeNumber, loaded.failure);
        bind(handle, "worksheet_set_column", loaded.setColumn, loaded.failure);
        bind(handle, "lxw_strerror", loaded.describe, loaded.failure);
        return loaded;
    }();
    if (!library.failure.isEmpty())
        throw Failure(QStringLiteral("The workbook library could not be loaded: ") + library.failure);
    return library;
}

// Turns a library error code into a Failure carrying the library's own description of it.
void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw Failure(QString::fromUtf8(workbookLibrary().describe(error)));
}

// The widest column a sheet allows, in characters.
constexpr double kWidestColumn = 255;

} // namespace

// path_ holds the native-encoded bytes whose pointer is handed to the library.
ResultsWorkbook::ResultsWorkbook(const QString& path)
    : path_(nativePath(path))
{
    // constant_memory makes the library write rows to disk as they come, which is why rows must be
    // written in order; use_zip64 allows archives beyond the 4 GB zip limit.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    const WorkbookLibrary& library = workbookLibrary();
    workbook_ = library.newWorkbook(path_.constData(), &options);
    if (!workbook_)
        throw Failure(QStringLiteral("The workbook could not be created"));
    sheet_ = library.addWorksheet(workbook_, nullptr);
    // The workbook is closed and workbook_ cleared, so the destructor does not touch it again.
    if (!sheet_) {
        library.close(workbook_);
        workbook_ = nullptr;
        throw Failure(QStringLiteral("The worksheet could not be added"));
    }
}

// Freeing without closing drops the sheet unwritten.
ResultsWorkbook::~ResultsWorkbook()
{
    // Closing would write and compress the sheet so far, on the window's thread.
    if (workbook_)
        workbookLibrary().free(workbook_);
}

void ResultsWorkbook::setCell(qsizetype row, int column, QStringView text, EqualsSigns equals)
{
    // requiredSpace is an upper bound, so the buffer is cut back to the bytes the encoder actually
    // wrote.
    QByteArray utf8(encoder_.requiredSpace(text.size()), Qt::Uninitialized);
    utf8.truncate(encoder_.appendToBuffer(utf8.data(), text) - utf8.constData());
    beginCell();
    appendToCell(std::string_view(utf8.constData(), size_t(utf8.size())), equals);
    writeCell(row, column, text.size());
}

void ResultsWorkbook::setCell(qsizetype row, int column, const RowText& text, EqualsSigns equals)
{
    beginCell();
    // A piece at a time, so that a huge text is read only as far as the cell takes it.
    constexpr std::size_t kPieceBytes = 64 * 1024;
    // Each piece advances at by its own byte size. The loop stops early once appendToCell reports
    // the cell full.
    for (std::size_t at = 0; at < text.byteSize();) {
        const RowText piece = text.piece(at, kPieceBytes);
        at += piece.byteSize();
        // A piece already held as UTF-8 is used as is; otherwise its UTF-16 text is encoded first.
        const std::optional<std::string_view> utf8 = piece.utf8();
        if (utf8) {
            if (!appendToCell(*utf8, equals))
                break;
            continue;
        }
        const QString units = piece.toString();
        QByteArray encoded(encoder_.requiredSpace(units.size()), Qt::Uninitialized);
        encoded.truncate(encoder_.appendToBuffer(encoded.data(), units) - encoded.constData());
        if (!appendToCell(std::string_view(encoded.constData(), size_t(encoded.size())), equals))
            break;
    }
    // Fitting counts at most the widest column: a longer text need not be measured to its end.
    const bool longerThanWidest = text.byteSize() > std::size_t(3 * kWidestColumn);
    writeCell(row, column, longerThanWidest ? qsizetype(kWidestColumn) : text.size());
}

void ResultsWorkbook::beginCell()
{
    utf8_.resize(0);
    cellUnits_ = 0;
    cellReplaced_ = false;
    cellCut_ = false;
}

// A character's length comes from its lead byte. An "=" being removed is skipped before it is
// counted. The limit is checked before appending, so a character is never split. For example, with
// cellUnits_ at 32766, a 4-byte character needs 2 units, making 32768, so the cell is cut at 32766
// and false is returned.
bool ResultsWorkbook::appendToCell(std::string_view utf8, EqualsSigns equals)
{
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::string_view character = utf8.substr(at, length);
        at += length;
        if (equals == EqualsSigns::Remove && lead == '=')
            continue;
        const qsizetype units = length == 4 ? 2 : 1;
        if (cellUnits_ + units > kCellUnits) {
            cellCut_ = true;
            return false;
        }
        cellUnits_ += units;
        // Single-byte controls other than tab, LF and CR, and the two non-characters, become the
        // replacement character that the header names. Each still counts its units.
        const bool control = lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r';
        const bool nonCharacter = character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF";
        if (control || nonCharacter) {
            cellReplaced_ = true;
            utf8_.append(kReplacement, 3);
        } else {
            utf8_.append(character.data(), qsizetype(character.size()));
        }
    }
    return true;
}

// Rows and columns are numbered from 1. Row 0, a row past kSheetRows, or a column past the
// library's limit throws before anything is written.
void ResultsWorkbook::checkCellPlace(qsizetype row, int column) const
{
    if (!workbook_)
        throw Failure(QStringLiteral("The workbook is closed"));
    if (row < 1 || row > kSheetRows || column < 1 || column > LXW_COL_MAX)
        throw Failure(QStringLiteral("The cell lies outside the sheet"));
}

// The vector grows zero-filled up to the column. For example, column 3 on an empty vector gives
// size 3, and index 2 is updated.
void ResultsWorkbook::noteLength(int column, qsizetype length)
{
    if (longest_.size() < size_t(column))
        longest_.resize(size_t(column), 0);
    longest_[size_t(column - 1)] = std::max(longest_[size_t(column - 1)], length);
}

// Converts to the library's 0-based numbering. A cell counts once as replaced or shortened,
// however many characters were affected.
void ResultsWorkbook::writeCell(qsizetype row, int column, qsizetype length)
{
    checkCellPlace(row, column);
    check(workbookLibrary().writeString(sheet_, lxw_row_t(row - 1), lxw_col_t(column - 1), utf8_.constData(), nullptr));
    replacedCells_ += cellReplaced_ ? 1 : 0;
    shortenedCells_ += cellCut_ ? 1 : 0;
    noteLength(column, length);
}

void ResultsWorkbook::setNumber(qsizetype row, int column, qint64 value)
{
    checkCellPlace(row, column);
    check(workbookLibrary().writeNumber(sheet_, lxw_row_t(row - 1), lxw_col_t(column - 1), double(value), nullptr));
    // A number is measured as its decimal text; 1234 counts as 4.
    noteLength(column, QString::number(value).size());
}

void ResultsWorkbook::fitColumn(int column)
{
    if (!workbook_)
        throw Failure(QStringLiteral("The workbook is closed"));
    const qsizetype longest = size_t(column) <= longest_.size() ? longest_[size_t(column - 1)] : 0;
    // One character of margin, capped at 255. A longest of 10 gives width 11, and a column never
    // written gets width 1.
    const double width = std::min(kWidestColumn, double(longest) + 1);
    check(workbookLibrary().setColumn(sheet_, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr));
}

void ResultsWorkbook::fitAllColumns()
{
    for (size_t column = 1; column <= longest_.size(); ++column)
        fitColumn(int(column));
}

void ResultsWorkbook::close(EventLoop& events)
{
    if (!workbook_)
        throw Failure(QStringLiteral("The workbook is closed"));
    // workbook_ is cleared before closing, so whatever close does, the destructor will not free it
    // and later calls throw "closed".
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr;
    lxw_error error = LXW_NO_ERROR;
    const WorkbookLibrary& library = workbookLibrary();
    // Runs the slow write and compression off the window's thread. The error is captured by
    // reference and checked once the work returns.
    runAlongsideEvents(events, [&] { error = library.close(workbook); });
    check(error);
    events.yield();
}

ResultsWorkbook& existingWorkbook(ResultsWorkbook* workbook)
{
    if (!workbook)
        throw Failure(QStringLiteral("Object variable not set"));
    return *workbook;
}

// List row r goes to sheet row r + 2, since row 1 holds the headers. With 1,048,577 list rows,
// rows 0 to 1,048,574 fill sheet rows 2 to 1,048,576, and the last 2 are counted as left out.
qsizetype writeResultsSheet(Guarded& guard, const ReportList& results, ResultsWorkbook* workbook, EventLoop& events)
{
    const int columns = results.columnCount();
    for (int column = 1; column <= columns; ++column) {
        guard.step(110, [&] { events.yield(); });
        guard.step(112, [&] { existingWorkbook(workbook).setCell(1, column, results.columnCaption(column)); });
        guard.step(114, [&] { existingWorkbook(workbook).fitColumn(column); });
    }

    qsizetype sheetRow = 2;
    qsizetype rowsLeftOut = 0;
    for (qsizetype row = 0; row < results.rowCount(); ++row) {
        guard.step(116, [&] { events.yield(); });
        // Rows past the sheet are still walked, so that each one is counted and the events still
        // get their turn.
        if (sheetRow > ResultsWorkbook::kSheetRows) {
            ++rowsLeftOut;
            continue;
        }
        for (int column = 1; column <= columns; ++column) {
            guard.step(118, [&] { events.yield(); });
            // The yield above may let the list shrink, so the count is read again.
            if (row >= results.rowCount())
                break;
            // Only the texts after the first column lose their "=" signs; a line is a number.
            const int textColumn = results.headerColumnOf(column);
            // Column 0 from headerColumnOf is the line column. The stored line is written plus
            // one; kNoLine leaves the cell empty.
            if (textColumn == 0) {
                guard.step(120, [&] {
                    const qint64 line = results.line(row);
                    if (line != ReportList::kNoLine)
                        existingWorkbook(workbook).setNumber(sheetRow, column, line + 1);
                });
                continue;
            }
            // Only the first text column keeps its "=" signs.
            const auto equals
                = textColumn == 1 ? ResultsWorkbook::EqualsSigns::Keep : ResultsWorkbook::EqualsSigns::Remove;
            guard.step(120, [&] { existingWorkbook(workbook).setCell(sheetRow, column, results.cellText(row, column), equals); });
        }
        ++sheetRow;
    }
    guard.step(122, [&] { existingWorkbook(workbook).fitAllColumns(); });
    return rowsLeftOut;
}

namespace {
const QString kWorkbookFolderPrefix = QStringLiteral("strandel-");
const QString kWorkbookName = QStringLiteral("Results.xlsx");
} // namespace

QString ResultsWorkbook::newWorkbookPath()
{
    // The XXXXXX part is replaced with random characters, which gives the name removeOldWorkbooks
    // later matches.
    QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + kWorkbookFolderPrefix + QStringLiteral("XXXXXX"));
    if (!folder.isValid())
        throw Failure(folder.errorString());
    // Without this, the folder would be deleted when folder goes out of scope, before anything is
    // written into it.
    folder.setAutoRemove(false);
    return folder.filePath(kWorkbookName);
}

void ResultsWorkbook::removeNewWorkbook(const QString& workbookPath)
{
    const QFileInfo workbook(workbookPath);
    // The file goes first, because rmdir only removes an empty folder.
    QFile::remove(workbook.filePath());
    QDir().rmdir(workbook.path());
}

void ResultsWorkbook::removeOldWorkbooks(const QString& tempFolder, const QDateTime& now)
{
    // A folder is only considered when its name matches exactly and it belongs to the effective
    // user.
    static const QRegularExpression madeByUs(QStringLiteral("^strandel-[A-Za-z0-9]{6}$"));
    const QDateTime dayBefore = now.addDays(-1);
    const QFileInfoList folders = QDir(tempFolder).entryInfoList(
        {kWorkbookFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        if (!madeByUs.match(folder.fileName()).hasMatch() || folder.ownerId() != ::geteuid())
            continue;
        QDir inside(folder.absoluteFilePath());
        const QFileInfoList entries = inside.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // A folder holding anything other than the single workbook is left alone.
        if (entries.size() > 1 || (entries.size() == 1 && entries[0].fileName() != kWorkbookName))
            continue;
        // Age comes from the workbook, or from the folder when it is empty. With now at noon, a
        // workbook written at 11:00 the day before is removed; one written at 13:00 is kept.
        const QDateTime written = entries.isEmpty() ? folder.lastModified() : entries[0].lastModified();
        if (written >= dayBefore)
            continue;
        // The folder is removed only once it is empty or its workbook was removed.
        if (entries.isEmpty() || inside.remove(kWorkbookName))
            QDir(tempFolder).rmdir(folder.fileName());
    }
}

WorkbookFile::WorkbookFile(EventLoop& events, FailureSink& errorReport, SaveFileSystem& files)
    : events_(events)
    , errorReport_(errorReport)
    , files_(files)
{
}

WorkbookFile::~WorkbookFile()
{
    discard();
}

SaveOutcome WorkbookFile::save(const ReportList& results, const QString& target)
{
    // Every step is reported as part of "Main.SaveWorkbookFile". If a stop ends the save,
    // discardWhenStopped removes whatever was made.
    Guarded guard(errorReport_, QStringLiteral("Main"), QStringLiteral("SaveWorkbookFile"));
    const WhenStopped discardWhenStopped([this] { discard(); });
    std::unique_ptr<ResultsWorkbook> workbook;
    guard.step(100, [&] {
        built_ = ResultsWorkbook::newWorkbookPath();
        workbook = std::make_unique<ResultsWorkbook>(built_);
    });
    // Without a workbook every later statement could only fail again.
    if (!workbook) {
        discard();
        return {};
    }
    // The counts are taken before closing, so they are available even if the close step fails.
    rowsLeftOut_ = writeResultsSheet(guard, results, workbook.get(), events_);
    shortenedCells_ = workbook->shortenedCells();
    replacedCells_ = workbook->cellsWithReplacedCharacters();
    bool closed = false;
    guard.step(124, [&] {
        workbook->close(events_);
        closed = true;
    });
    SaveOutcome outcome;
    if (closed) {
        // A fresh SaveTarget is made for each save. Step 126 copies the closed file into place.
        target_.emplace(files_, events_);
        outcome = copyFileToTarget(guard, 126, built_, target, *target_);
    }
    // Runs on every path, so the private folder never outlives the save.
    discard();
    return outcome;
}

// built_ is exchanged to empty, so a second call, such as the one from the destructor, does
// nothing.
void WorkbookFile::discard()
{
    if (target_)
        target_->discard();
    target_.reset();
    if (!built_.isEmpty())
        ResultsWorkbook::removeNewWorkbook(std::exchange(built_, QString()));
}

} // namespace strandel
