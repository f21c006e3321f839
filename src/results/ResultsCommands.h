#pragma once

#include "results/ResultsContext.h"

#include <QString>

#include <optional>

namespace strandel {

inline const QString kRemoveResultsContainingPrompt = QStringLiteral("Remove results containing this text: ");
inline const QString kRemoveResultsNotContainingPrompt = QStringLiteral("Remove results not containing this text: ");
inline const QString kNoResultsToRemove = QStringLiteral("There are no results to remove.");
inline const QString kSaveTitle = QStringLiteral("Save");
inline const QString kSaveFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
inline const QString kCopyingProgress = QStringLiteral("Copying text to clipboard.. please wait..");
inline const QString kCopiedMessage
    = QStringLiteral("Results have been copied to the clipboard.\r\rClick a text area where you normally type and "
                     "press Ctrl+V to paste the clipboard.");
inline const QString kClipboardUnavailable
    = QStringLiteral("The clipboard could not be set: another program keeps it busy. Nothing was copied; please try "
                     "again.");
inline const QString kSaveWorkbookCaption = QStringLiteral("Save Results As Workbook File\u2026");
inline const QString kSaveWorkbookTitle = QStringLiteral("Save Results As Workbook File");
inline const QString kWorkbookFilter = QStringLiteral("Workbooks (*.xlsx)|*.xlsx|All Files (*.*)|*.*|");
inline const QString kSpreadsheetMissingForSoftware = QStringLiteral(
    "Excel is not installed on this computer. You need to have it installed to use this software without error.");
inline const QString kSpreadsheetMissingForFeature
    = QStringLiteral("Excel is not installed on this computer. You need to have it installed to use this feature.");

// The overwrite question for a chosen path.
QString overwriteQuestion(const QString& path);
// Told when the spreadsheet application did not open the workbook, which stays where it was written.
QString spreadsheetNotStartedMessage(const QString& workbookPath);
// Told when the sheet could not take every row.
QString rowsLeftOutMessage(qsizetype rowsLeftOut);
// Told once after an export whose cells were cut to what a cell holds, or had characters that
// a workbook cannot hold replaced.
QString shortenedCellsMessage(qsizetype cells);
QString replacedCharactersMessage(qsizetype cells);

// The commands of the results list: trimming it, clearing it and its three exports.
class ResultsCommands {
public:
    explicit ResultsCommands(ResultsContext& context)
        : c_(context)
    {
    }

    void removeResultsContaining(); // Remove Results Containing X
    void removeResultsNotContaining(); // Remove Results Not Containing X
    void clearResults(); // Clear List
    // Removes the row the list reports as selected, unless the window is busy.
    void ListView2_DblClick(std::optional<qsizetype> selectedRow);
    void saveResultsAsText(); // Save Results As Text File
    void copyResults(); // Copy Results To Clipboard
    void openResultsInSpreadsheet(); // Save Results As Excel File
    bool SaveResultsAsExcelFileIsExcelInstalled();
    // The sheet of "Save Results As Excel File" written to a workbook file the user chooses, which
    // needs no spreadsheet application. A name without an extension gets ".xlsx".
    void saveResultsAsWorkbookFile();

private:
    enum class Removal { Containing, NotContaining };
    void removeResults(const QString& procedure, const QString& prompt, Removal removal);

    ResultsContext& c_;
};

} // namespace strandel
