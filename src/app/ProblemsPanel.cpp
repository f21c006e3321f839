/*
 * Lists the error reports of an extraction run in a tool window owned by the main window, one row
 * per add call, and copies them all as tab-separated lines from a button or the copy key.
 */
#include "app/ProblemsPanel.h"

#include "app/WindowLook.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace strandel {

namespace {
// Column order of the header labels, the items and reportsText; ColumnCount is the number of
// columns.
enum ProblemColumn { PathColumn, ProcedureColumn, StatementColumn, TextColumn, ColumnCount };
} // namespace

ProblemsPanel::ProblemsPanel(Clipboard& clipboard, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool)
    , clipboard_(clipboard)
    , list_(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("ProblemsPanel"));
    setWindowTitle(QStringLiteral("Problems"));
    setFont(windowFont());
    list_->setObjectName(QStringLiteral("ProblemsList"));
    list_->setColumnCount(ColumnCount);
    list_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Procedure"), QStringLiteral("Statement"),
        QStringLiteral("System text")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Eliding in the middle keeps both the start and the file name of a long path.
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->header()->resizeSection(PathColumn, 420);
    list_->header()->resizeSection(ProcedureColumn, 300);
    list_->header()->resizeSection(StatementColumn, 80);
    list_->setAccessibleName(QStringLiteral("Problems"));
    list_->setAccessibleDescription(QStringLiteral("The error reports of the last extraction run."));

    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("CopyProblems"));
    copy->setAccessibleDescription(QStringLiteral("Copies every report, one line each, to the clipboard."));
    connect(copy, &QPushButton::clicked, this, &ProblemsPanel::copyAll);
    // The copy key on the list copies every report, not only the selected rows.
    auto* copyKey = new QShortcut(QKeySequence::Copy, list_);
    connect(copyKey, &QShortcut::activated, this, &ProblemsPanel::copyAll);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy);
    auto* column = new QVBoxLayout(this);
    column->addWidget(list_, 1);
    column->addLayout(buttons);
    resize(1000, 320);
}

void ProblemsPanel::add(const QString& path, const ReportedFailure& failure)
{
    auto* item = new QTreeWidgetItem(list_);
    item->setText(PathColumn, path);
    // Tool tips give the full path and text that the narrow columns elide.
    item->setToolTip(PathColumn, path);
    item->setText(ProcedureColumn, failure.procedureLiteral);
    item->setText(StatementColumn, QString::number(failure.line));
    item->setText(TextColumn, failure.description);
    item->setToolTip(TextColumn, failure.description);
}

void ProblemsPanel::clear()
{
    list_->clear();
}

int ProblemsPanel::count() const
{
    return list_->topLevelItemCount();
}

QString ProblemsPanel::reportsText() const
{
    QString text;
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list_->topLevelItem(row);
        // Example: a report of a.txt, Read, 12, Denied gives those four joined by tabs and ended
        // by a newline; an empty list gives an empty string.
        for (int column = 0; column < ColumnCount; ++column) {
            if (column > 0)
                text += QLatin1Char('\t');
            text += item->text(column);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void ProblemsPanel::showBeside()
{
    // Placed only when hidden, so a panel already shown stays where it is: 40 pixels in from the
    // main window's left edge, its bottom 40 pixels above the window's bottom.
    if (!isVisible()) {
        const QRect window = parentWidget()->frameGeometry();
        move(window.left() + 40, window.bottom() - height() - 40);
    }
    show();
    raise();
    activateWindow();
}

void ProblemsPanel::copyAll()
{
    // The text is set only when the clipboard could be cleared.
    if (clipboard_.clear())
        clipboard_.setText(reportsText());
}

} // namespace strandel
