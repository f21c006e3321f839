// The results list's commands, as the main window's buttons and list events reach them.
#include "app/Form1.h"

#include <QItemSelectionModel>
#include "platform/qt/ReportView.h"

namespace strandel {

void Form1::PushButton19_Click()
{
    resultsCommands_->removeResultsContaining();
}

void Form1::PushButton20_Click()
{
    resultsCommands_->removeResultsNotContaining();
}

void Form1::PushButton9_Click()
{
    resultsCommands_->clearResults();
}

void Form1::PushButton6_Click()
{
    resultsCommands_->saveResultsAsText();
}

void Form1::PushButton18_Click()
{
    resultsCommands_->copyResults();
}

void Form1::PushButton12_Click()
{
    resultsCommands_->openResultsInSpreadsheet();
}

void Form1::saveResultsAsWorkbookFile()
{
    resultsCommands_->saveResultsAsWorkbookFile();
}

void Form1::ListView2_DblClick()
{
    const QModelIndexList selected = ListView2->selectionModel()->selectedRows();
    resultsCommands_->ListView2_DblClick(
        selected.isEmpty() ? std::nullopt : std::optional<qsizetype>(selected.first().row()));
}

} // namespace strandel
