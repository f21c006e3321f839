#include "results/ResultsWorkbook.h"

#include "platform/Background.h"
#include "platform/Guard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstring>

namespace strandel {

namespace {

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw Failure(QString::fromUtf8(lxw_strerror(error)));
}

// The widest column a sheet allows, in characters.
constexpr double kWidestColumn = 255;

} // namespace

ResultsWorkbook::ResultsWorkbook(const QString& path)
    : path_(QFile::encodeName(path))
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    workbook_ = workbook_new_opt(path_.constData(), &options);
    if (!workbook_)
        throw Failure(QStringLiteral("The workbook could not be created"));
    sheet_ = workbook_add_worksheet(workbook_, nullptr);
    if (!sheet_) {
        workbook_close(workbook_);
        workbook_ = nullptr;
        throw Failure(QStringLiteral("The worksheet could not be added"));
    }
}

ResultsWorkbook::~ResultsWorkbook()
{
    if (workbook_)
        workbook_close(workbook_);
}

void ResultsWorkbook::setCell(qsizetype row, int column, QStringView text, EqualsSigns equals)
{
    utf8_.resize(encoder_.requiredSpace(text.size()) + 1);
    writeCell(row, column, encoder_.appendToBuffer(utf8_.data(), text), text.size(), equals);
}

void ResultsWorkbook::setCell(qsizetype row, int column, const RowText& text, EqualsSigns equals)
{
    const std::optional<std::string_view> utf8 = text.utf8();
    if (!utf8)
        return setCell(row, column, text.toString(), equals);
    utf8_.resize(qsizetype(utf8->size()) + 1);
    std::memcpy(utf8_.data(), utf8->data(), utf8->size());
    writeCell(row, column, utf8_.data() + utf8->size(), text.size(), equals);
}

void ResultsWorkbook::writeCell(qsizetype row, int column, char* end, qsizetype length, EqualsSigns equals)
{
    if (!workbook_)
        throw Failure(QStringLiteral("The workbook is closed"));
    if (row < 1 || row > kSheetRows || column < 1 || column > LXW_COL_MAX)
        throw Failure(QStringLiteral("The cell lies outside the sheet"));
    if (equals == EqualsSigns::Remove)
        end = std::remove(utf8_.data(), end, '=');
    *end = '\0';
    check(worksheet_write_string(sheet_, lxw_row_t(row - 1), lxw_col_t(column - 1), utf8_.constData(), nullptr));
    if (longest_.size() < size_t(column))
        longest_.resize(size_t(column), 0);
    longest_[size_t(column - 1)] = std::max(longest_[size_t(column - 1)], length);
}

void ResultsWorkbook::fitColumn(int column)
{
    if (!workbook_)
        throw Failure(QStringLiteral("The workbook is closed"));
    const qsizetype longest = size_t(column) <= longest_.size() ? longest_[size_t(column - 1)] : 0;
    const double width = std::min(kWidestColumn, double(longest) + 1);
    check(worksheet_set_column(sheet_, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr));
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
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr;
    lxw_error error = LXW_NO_ERROR;
    runAlongsideEvents(events, [&] { error = workbook_close(workbook); });
    check(error);
}

ResultsWorkbook& existingWorkbook(ResultsWorkbook* workbook)
{
    if (!workbook)
        throw Failure(QStringLiteral("Object variable not set"));
    return *workbook;
}

qsizetype writeResultsSheet(Guarded& guard, const ReportList& results, ResultsWorkbook* workbook, EventLoop& events)
{
    const int columns = results.headerCount();
    for (int column = 1; column <= columns; ++column) {
        guard.step(110, [&] { events.yield(); });
        guard.step(112, [&] { existingWorkbook(workbook).setCell(1, column, results.header(column).caption); });
        guard.step(114, [&] { existingWorkbook(workbook).fitColumn(column); });
    }

    qsizetype sheetRow = 2;
    qsizetype rowsLeftOut = 0;
    for (qsizetype row = 0; row < results.rowCount(); ++row) {
        guard.step(116, [&] { events.yield(); });
        if (sheetRow > ResultsWorkbook::kSheetRows) {
            ++rowsLeftOut;
            continue;
        }
        for (int column = 1; column <= columns; ++column) {
            guard.step(118, [&] { events.yield(); });
            if (row >= results.rowCount())
                break;
            // Only the columns after the first lose their "=" signs.
            const auto equals = column == 1 ? ResultsWorkbook::EqualsSigns::Keep : ResultsWorkbook::EqualsSigns::Remove;
            guard.step(120, [&] { existingWorkbook(workbook).setCell(sheetRow, column, results.cellText(row, column), equals); });
        }
        ++sheetRow;
    }
    guard.step(122, [&] { existingWorkbook(workbook).fitAllColumns(); });
    return rowsLeftOut;
}

QString ResultsWorkbook::newWorkbookPath()
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/strandel-XXXXXX"));
    if (!folder.isValid())
        throw Failure(folder.errorString());
    folder.setAutoRemove(false);
    return folder.filePath(QStringLiteral("Results.xlsx"));
}

} // namespace strandel
