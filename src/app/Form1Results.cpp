// The results list's commands, as the main window's buttons and list events reach them.
#include "app/Form1.h"

#include "platform/qt/ReportView.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

namespace strandel {

namespace {
// "Show line number", in the window's own settings group.
const QString kShowLineNumberKey = QStringLiteral("ShowLineNumber");
} // namespace

// Only the stored text "1" shows the line column. A missing key reads as "0", so the column starts
// hidden.
void Form1::restoreLineColumn()
{
    results_.setLineColumnShown(
        services_.windowState.get(kShowLineNumberKey, QStringLiteral("0")) == QLatin1String("1"));
}

void Form1::setUpOpenAtLine()
{
    // The box copies whatever the results currently hold. If restoreLineColumn has not run first,
    // it shows the results' default instead of the stored setting.
    showLineNumber_->setChecked(results_.lineColumnShown());
    connect(showLineNumber_, &QCheckBox::toggled, this, [this](bool on) {
        results_.setLineColumnShown(on);
        // Each toggle is saved at once as "1" or "0", the exact texts that restoreLineColumn
        // compares against.
        services_.windowState.save(kShowLineNumberKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    });

    // With a custom policy the list emits customContextMenuRequested instead of showing a default
    // menu. The point is in viewport coordinates, which is why it is used with indexAt and mapped
    // through viewport().
    ListView2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = ListView2->indexAt(at);
        // A click below the last row gives an invalid index, so row becomes -1 and
        // OpenAtLine::canOpen decides whether the entry is enabled.
        const qsizetype row = index.isValid() ? index.row() : -1;
        // The count is taken before exec, which runs its own event loop while the menu is open and
        // so lets a run change the rows.
        const std::uint64_t changes = results_.changeCount();
        QMenu menu(ListView2);
        QAction* open = menu.addAction(kOpenAtLineCaption);
        // The shortcut shown on the menu matches the Ctrl+Enter that openAtLineKey handles on the
        // list itself.
        open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
        open->setEnabled(OpenAtLine::canOpen(results_, row));
        QAction* setCommand = menu.addAction(kSetEditorCommandCaption);
        QAction* chosen = menu.exec(ListView2->viewport()->mapToGlobal(at));
        // A run may have changed the rows while the menu was open: the row number is stale then.
        if (chosen == open && results_.changeCount() == changes)
            openResultAtLine(row);
        else if (chosen == setCommand)
            setEditorCommand();
    });
    // Routes the list's events through this form's event filter. openAtLineKey takes the same
    // (watched, event) pair and returns true when it consumed the event.
    ListView2->installEventFilter(this);
}

// Ctrl+Enter (either Enter key) on the results list opens its current row at its line.
bool Form1::openAtLineKey(QObject* watched, QEvent* event)
{
    // Returning false lets events for other objects, and events of other types, pass on unchanged.
    if (watched != ListView2 || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keypad Enter carries KeypadModifier, which is masked out here, so Ctrl+keypad Enter matches.
    // Ctrl+Shift+Enter does not match, because the remaining modifiers must be exactly Control.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    const QModelIndex current = ListView2->currentIndex();
    if (current.isValid())
        openResultAtLine(current.row());
    // The key is consumed even when there is no current row, so Ctrl+Enter never reaches the
    // list's own key handling.
    return true;
}

void Form1::openResultAtLine(qsizetype row)
{
    openAtLine_->open(results_, row);
}

void Form1::setEditorCommand()
{
    openAtLine_->askForEditorCommand();
}

// These list buttons forward straight to resultsCommands_, with no Guarded wrapper of their own.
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
    // Only the first selected row is passed on. With no selection the command gets nullopt rather
    // than a row number.
    resultsCommands_->ListView2_DblClick(
        selected.isEmpty() ? std::nullopt : std::optional<qsizetype>(selected.first().row()));
}

} // namespace strandel
