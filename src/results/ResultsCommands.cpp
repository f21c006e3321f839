/*
 * Handlers for the results list's buttons: remove rows whose text contains or lacks an answer,
 * clear the list, drop a double-clicked row, save as text, copy to the clipboard, open in the
 * spreadsheet application, and save as a workbook. Most handlers run each action as a numbered
 * step of a Guarded built from the form name and the handler's procedure name; values come out
 * through guard.value with a fallback, and conditions through guard.test. Long work sets the busy
 * pointer first and resets it before the closing messages. The message builders at the top format
 * the counts that workbook exports report.
 */
#include "results/ResultsCommands.h"

#include "rows/RowFilter.h"
#include "reading/TextReaders.h"
#include "results/ResultsWorkbook.h"
#include "results/TextExport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <memory>
#include <optional>

namespace strandel {

namespace {
// The form name passed to every Guarded, beside the handler's procedure name.
const QString kForm1 = QStringLiteral("Form1");
} // namespace

QString overwriteQuestion(const QString& path)
{
    return QStringLiteral("Are you sure you wish to overwrite ") + path + QStringLiteral(" ?");
}

QString spreadsheetNotStartedMessage(const QString& workbookPath)
{
    // The two carriage returns separate the message's two paragraphs.
    return QStringLiteral("The spreadsheet application could not be started, or it ended at once with a failure.\r\r"
                          "The workbook is saved as %1; open it from there.")
        .arg(workbookPath);
}

QString rowsLeftOutMessage(qsizetype rowsLeftOut)
{
    // One sheet row is the header, so a sheet holding N rows fits N−1 results.
    return QStringLiteral("A sheet holds %1 results below its header row. The last %2 results did not fit and were "
                          "left out of the workbook.")
        .arg(ResultsWorkbook::kSheetRows - 1)
        .arg(rowsLeftOut);
}

namespace {
QString cellCount(qsizetype cells)
{
    // A count of 1 takes the singular, e.g. "1 cell was"; 3 gives "3 cells were".
    return cells == 1 ? QStringLiteral("1 cell was") : QStringLiteral("%1 cells were").arg(cells);
}
} // namespace

QString shortenedCellsMessage(qsizetype cells)
{
    // %1 appears twice and arg fills both; the limit is formatted in the C locale, so it reads the
    // same whatever the user's locale.
    return QStringLiteral("A cell of a workbook holds at most %1 characters. %2 longer than that and kept only the "
                          "first %1.")
        .arg(QLocale::c().toString(ResultsWorkbook::kCellUnits), cellCount(cells));
}

QString replacedCharactersMessage(qsizetype cells)
{
    return QStringLiteral("A workbook cannot hold NUL and some other control characters. %1 changed: each such "
                          "character became \uFFFD.")
        .arg(cellCount(cells));
}

void ResultsCommands::removeResults(const QString& procedure, const QString& prompt, Removal removal)
{
    Guarded guard(c_.errorReport, kForm1, procedure);
    QString answer;
    // An empty answer ends the handler before the pointer is set busy or any row is touched.
    guard.step(100, [&] { answer = c_.boxes.input(prompt, QString()); });
    if (guard.test(102, [&] { return answer.isEmpty(); }))
        return;
    guard.step(104, [&] { c_.pointer.setPointer(Pointer::Busy); });
    if (guard.test(106, [&] { return c_.results.isEmpty(); })) {
        guard.step(108, [&] { c_.boxes.message(kNoResultsToRemove); });
    } else {
        // The first row alone tells the layout, and so the column that holds the extracted text.
        const int subItems = guard.value(110, 0, [&] { return c_.results.subItemCount(0); });
        // Zero sub-items means the text is in the first column, one means the second; any other
        // count removes nothing but still resets the pointer below.
        if (subItems == 0) {
            guard.step(112, [&] {
                if (removal == Removal::Containing)
                    RemoveRowsWhereTextContains(c_.results, c_.events, answer);
                else
                    RemoveRowsWhereTextLacks(c_.results, c_.events, answer);
            });
        } else if (subItems == 1) {
            guard.step(114, [&] {
                if (removal == Removal::Containing)
                    RemoveRowsWhereSecondColumnContains(c_.results, c_.events, answer);
                else
                    RemoveRowsWhereSecondColumnLacks(c_.results, c_.events, answer);
            });
        }
    }
    // Runs on every path past the busy pointer, including an empty list.
    guard.step(116, [&] { c_.pointer.setPointer(Pointer::Default); });
}

void ResultsCommands::removeResultsContaining()
{
    removeResults(QStringLiteral("PushButton19_Click"), kRemoveResultsContainingPrompt, Removal::Containing);
}

void ResultsCommands::removeResultsNotContaining()
{
    removeResults(QStringLiteral("PushButton20_Click"), kRemoveResultsNotContainingPrompt, Removal::NotContaining);
}

void ResultsCommands::clearResults()
{
    Guarded guard(c_.errorReport, kForm1, QStringLiteral("PushButton9_Click"));
    guard.step(100, [&] { c_.results.clearRows(); });
}

void ResultsCommands::ListView2_DblClick(std::optional<qsizetype> selectedRow)
{
    // Ignored while the pointer shows busy or the list is empty; a missing or out-of-range row
    // removes nothing.
    if (c_.pointer.isBusy() || c_.results.isEmpty())
        return;
    if (selectedRow && *selectedRow >= 0 && *selectedRow < c_.results.rowCount())
        c_.results.removeRow(*selectedRow);
}

void ResultsCommands::saveResultsAsText()
{
    Guarded guard(c_.errorReport, kForm1, QStringLiteral("PushButton6_Click"));
    QString path;
    guard.step(100, [&] { path = c_.dialogs.saveFile(kSaveTitle, kSaveFilter); });
    // An empty path is a cancelled dialog.
    if (guard.test(102, [&] { return path.isEmpty(); }))
        return;
    if (guard.test(104, [&] { return FileExists(path); })) {
        const bool replace = guard.value(106, false, [&] { return c_.boxes.askYesNo(overwriteQuestion(path)); });
        // Declining ends the save before the pointer goes busy, leaving the file untouched.
        if (!replace)
            return;
    }
    guard.step(108, [&] { c_.pointer.setPointer(Pointer::Busy); });
    const SaveOutcome outcome = guard.value(110, SaveOutcome(), [&] {
        return SaveListviewProperlySpaced(c_.results, path, &c_.progress, c_.events, c_.errorReport, c_.files);
    });
    // The pointer is reset before any closing box is shown.
    guard.step(112, [&] { c_.pointer.setPointer(Pointer::Default); });
    // A save that failed has been reported already; "Done." would claim the opposite.
    if (outcome.written)
        guard.step(114, [&] { c_.boxes.message(kWritingDone); });
    else if (!outcome.notice.isEmpty())
        guard.step(114, [&] { c_.boxes.message(outcome.notice); });
}

void ResultsCommands::copyResults()
{
    Guarded guard(c_.errorReport, kForm1, QStringLiteral("PushButton18_Click"));
    guard.step(100, [&] { c_.progress.setText(kCopyingProgress); });
    guard.step(102, [&] { c_.pointer.setPointer(Pointer::Busy); });
    // Wrapping the outcome in an optional lets an empty fallback skip the message below.
    const auto outcome = guard.value(104, std::optional<CopyOutcome>(),
        [&] { return std::optional(CopyListviewToClipboard(c_.results, c_.clipboard, c_.events)); });
    // A copy that failed has been reported already; the message would claim the opposite.
    if (outcome) {
        guard.step(106, [&] {
            // A clipboard that could not be reached gets its own message, not the copied one.
            c_.boxes.message(*outcome == CopyOutcome::ClipboardUnavailable ? kClipboardUnavailable : kCopiedMessage);
        });
    }
    // Pointer and progress text are reset whether or not a message was shown.
    guard.step(108, [&] { c_.pointer.setPointer(Pointer::Default); });
    guard.step(110, [&] { c_.progress.setText(kProgressBarIdle); });
}

bool ResultsCommands::SaveResultsAsExcelFileIsExcelInstalled()
{
    // A missing spreadsheet application is told here; openResultsInSpreadsheet then shows a
    // second, feature-specific message.
    const bool installed = c_.shell.spreadsheetInstalled();
    if (!installed)
        c_.boxes.message(kSpreadsheetMissingForSoftware);
    return installed;
}

void ResultsCommands::openResultsInSpreadsheet()
{
    Guarded guard(c_.errorReport, kForm1, QStringLiteral("PushButton12_Click"));
    if (!guard.value(100, true, [&] { return SaveResultsAsExcelFileIsExcelInstalled(); })) {
        guard.step(102, [&] { c_.boxes.message(kSpreadsheetMissingForFeature); });
        return;
    }
    if (guard.test(104, [&] { return c_.results.isEmpty(); }))
        return;
    guard.step(106, [&] { c_.pointer.setPointer(Pointer::Busy); });
    // The workbooks of earlier exports stay for the spreadsheet application to open, a day long.
    ResultsWorkbook::removeOldWorkbooks(QDir::tempPath(), QDateTime::currentDateTime());
    // path stays empty until step 108 succeeds; both removals below check it so nothing is removed
    // before a workbook exists.
    QString path;
    std::unique_ptr<ResultsWorkbook> workbook;
    // A stopped export, or one whose workbook was not written, leaves no workbook and no folder.
    bool written = false;
    // Captures path by reference so the removal sees the path set later in step 108.
    const WhenStopped removeWhenStopped([&path] {
        if (!path.isEmpty())
            ResultsWorkbook::removeNewWorkbook(path);
    });
    guard.step(108, [&] {
        path = ResultsWorkbook::newWorkbookPath();
        workbook = std::make_unique<ResultsWorkbook>(path);
    });
    // workbook may still be null here if step 108 did not create it.
    const qsizetype rowsLeftOut = writeResultsSheet(guard, c_.results, workbook.get(), c_.events);
    guard.step(124, [&] {
        existingWorkbook(workbook.get()).close(c_.events);
        // written is set after close and before the spreadsheet start, so a saved workbook stays
        // even when the application fails to start; the message names its path.
        written = true;
        if (!c_.shell.openInSpreadsheet(path))
            c_.boxes.message(spreadsheetNotStartedMessage(path));
    });
    // A workbook whose close did not complete is removed, leaving no half-written file behind.
    if (!written && !path.isEmpty())
        ResultsWorkbook::removeNewWorkbook(path);
    if (rowsLeftOut > 0)
        guard.step(126, [&] { c_.boxes.message(rowsLeftOutMessage(rowsLeftOut)); });
    // The null checks cover a step 108 that created no workbook.
    if (workbook && workbook->shortenedCells() > 0)
        guard.step(128, [&] { c_.boxes.message(shortenedCellsMessage(workbook->shortenedCells())); });
    if (workbook && workbook->cellsWithReplacedCharacters() > 0)
        guard.step(130, [&] { c_.boxes.message(replacedCharactersMessage(workbook->cellsWithReplacedCharacters())); });
    guard.step(132, [&] { c_.pointer.setPointer(Pointer::Default); });
}

void ResultsCommands::saveResultsAsWorkbookFile()
{
    Guarded guard(c_.errorReport, kForm1, QStringLiteral("SaveResultsAsWorkbookFile"));
    QString path;
    guard.step(100, [&] { path = c_.dialogs.saveFile(kSaveWorkbookTitle, kWorkbookFilter); });
    if (guard.test(102, [&] { return path.isEmpty(); }))
        return;
    guard.step(104, [&] {
        // The suffix is added before the existence check, so the overwrite question names the file
        // actually written.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xlsx");
    });
    if (guard.test(106, [&] { return FileExists(path); })) {
        const bool replace = guard.value(108, false, [&] { return c_.boxes.askYesNo(overwriteQuestion(path)); });
        if (!replace)
            return;
    }
    guard.step(110, [&] { c_.pointer.setPointer(Pointer::Busy); });
    WorkbookFile file(c_.events, c_.errorReport, c_.files);
    // file.save runs outside the guard; the counts it keeps are read right after.
    const SaveOutcome outcome = file.save(c_.results, path);
    guard.step(112, [&] { c_.pointer.setPointer(Pointer::Default); });
    // The rows left out, shortened cells and replaced characters are each reported before "Done."
    // or the save's notice.
    if (file.rowsLeftOut() > 0)
        guard.step(114, [&] { c_.boxes.message(rowsLeftOutMessage(file.rowsLeftOut())); });
    if (file.shortenedCells() > 0)
        guard.step(116, [&] { c_.boxes.message(shortenedCellsMessage(file.shortenedCells())); });
    if (file.cellsWithReplacedCharacters() > 0)
        guard.step(118, [&] { c_.boxes.message(replacedCharactersMessage(file.cellsWithReplacedCharacters())); });
    // A save that failed has been reported already; "Done." would claim the opposite.
    if (outcome.written)
        guard.step(120, [&] { c_.boxes.message(kWritingDone); });
    else if (!outcome.notice.isEmpty())
        guard.step(120, [&] { c_.boxes.message(outcome.notice); });
}

} // namespace strandel
