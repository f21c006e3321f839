// The file list of the main window: its commands, drop of files and folders, removal by
// double-click and Delete, and reordering by drag.
#include "app/Form1.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/qt/ReportListModel.h"

#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include "platform/qt/ReportView.h"

namespace strandel {

namespace {

// The local files named by dragged data, in the order listed. The list is read from its own
// bytes, so that a name that is not valid UTF-8 still names its file.
QStringList droppedPaths(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    return localPathsFromUriList(data->data(QStringLiteral("text/uri-list")));
}

} // namespace

void Form1::setUpFileList()
{
    fileListDialogs_ = std::make_unique<FolderChoice>(services_.dialogs);
    fileCommands_ = std::make_unique<FileListCommands>(FileListServices{files_, services_.boxes, *fileListDialogs_,
        services_.settings, services_.events, pointer_, *runner_, PosixFileSystem::instance()});
    dragReorder_ = std::make_unique<DragReorder>(files_);
    // Without the pointer image the list keeps its usual pointer during a drag.
    dragPointer_ = loadCursorFile(programFolder() + QStringLiteral("/drag.ico"));
    ListView1->setAcceptDrops(true);
    ListView1->viewport()->setAcceptDrops(true);
    ListView1->setDragEnabled(false);
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
}

void Form1::PushButton1_Click()
{
    fileCommands_->addFiles();
}

void Form1::PushButton21_Click()
{
    fileCommands_->loadListFiles();
}

void Form1::PushButton3_Click()
{
    fileCommands_->removeFilesContaining();
}

void Form1::PushButton11_Click()
{
    fileCommands_->removeFilesNotContaining();
}

void Form1::PushButton14_Click()
{
    fileCommands_->clearFiles();
}

void Form1::PushButton5_Click()
{
    // The scan runs once the user has chosen a folder.
    fileListDialogs_->chosen.clear();
    countFilesAdded([this] { fileCommands_->addAllFilesInFolder(); }, [this] { return !fileListDialogs_->chosen.isEmpty(); });
}

std::optional<qsizetype> Form1::selectedFile() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return rows.front().row();
}

void Form1::selectFile(qsizetype row)
{
    filesModel_->publishAppendedRows();
    const QModelIndex index = filesModel_->index(int(row), 0);
    if (index.isValid())
        ListView1->setCurrentIndex(index);
}

// After a removal the entry that took the removed one's place is selected, so that Delete can
// be pressed again.
void Form1::ListView1_DblClick()
{
    const std::optional<qsizetype> row = selectedFile();
    if (fileCommands_->removeSelected(row) && !files_.isEmpty())
        selectFile(std::min(*row, files_.rowCount() - 1));
}

void Form1::ListView1_KeyDown(int key)
{
    if (key == Qt::Key_Delete)
        ListView1_DblClick();
}

void Form1::ListView1_OLEDragOver(QDropEvent* event)
{
    if (droppedPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    } else {
        event->acceptProposedAction();
    }
}

void Form1::ListView1_OLEDragDrop(QDropEvent* event)
{
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The scan yields to the event loop; it runs after the drop has been answered, so that the
    // program the files came from is not kept waiting.
    QMetaObject::invokeMethod(
        this, [this, paths] { runner_->run(WorkRunner::Kind::Command, [&] {
            countFilesAdded([&] { fileCommands_->dropPaths(paths); }, [] { return true; });
        }); },
        Qt::QueuedConnection);
}

void Form1::ListView1_ItemClick(qsizetype row)
{
    if (dragPointer_)
        ListView1->viewport()->setCursor(*dragPointer_);
    dragReorder_->ItemClick(row);
}

void Form1::ListView1_MouseMove(QMouseEvent* event)
{
    const QModelIndex hover = ListView1->indexAt(event->position().toPoint());
    const std::optional<qsizetype> hoverRow = hover.isValid() ? std::optional<qsizetype>(hover.row()) : std::nullopt;
    const DragReorder::MoveOutcome outcome
        = dragReorder_->MouseMove(pointer_, hoverRow, int(event->globalPosition().y()));
    if (outcome.select)
        selectFile(*outcome.select);
    if (outcome.scrollTo)
        ListView1->scrollTo(filesModel_->index(int(*outcome.scrollTo), 0));
}

void Form1::ListView1_MouseUp()
{
    dragReorder_->MouseUp();
    ListView1->viewport()->unsetCursor();
}

bool Form1::fileListEvent(QObject* watched, QEvent* event)
{
    if (!fileCommands_ || !ListView1)
        return false;
    if (watched == ListView1) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            ListView1_KeyDown(Qt::Key_Delete);
            return true;
        }
        return false;
    }
    if (watched != ListView1->viewport())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        ListView1_OLEDragOver(static_cast<QDropEvent*>(event));
        return true;
    case QEvent::Drop:
        ListView1_OLEDragDrop(static_cast<QDropEvent*>(event));
        return true;
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        dragReorder_->MouseDown();
        const QModelIndex index = ListView1->indexAt(press->position().toPoint());
        if (press->button() == Qt::LeftButton && index.isValid()) {
            ListView1->setCurrentIndex(index);
            ListView1_ItemClick(index.row());
        }
        return false;
    }
    case QEvent::MouseMove: {
        const bool dragging = dragReorder_->mouseIsDown();
        ListView1_MouseMove(static_cast<QMouseEvent*>(event));
        // While an entry is dragged the view must not move its selection on its own.
        return dragging;
    }
    case QEvent::MouseButtonRelease:
        ListView1_MouseUp();
        return false;
    case QEvent::MouseButtonDblClick:
        ListView1_DblClick();
        return true;
    default:
        return false;
    }
}

} // namespace strandel
