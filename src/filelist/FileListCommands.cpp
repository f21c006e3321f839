#include "filelist/FileListCommands.h"

#include "filelist/FileDialogReader.h"
#include "rows/RowFilter.h"
#include "reading/Decoding.h"
#include "reading/FileBytes.h"
#include "reading/TextReaders.h"

namespace strandel {

namespace {

const QString kForm1 = QStringLiteral("Form1");

// Appends one line of a list file: an LF inside it starts a further entry.
void appendLine(ReportList& list, QStringView line)
{
    for (const QStringView entry : line.tokenize(u'\n'))
        list.addRow(entry);
}

} // namespace

void LoadListFromTextFile(
    ReportList& list, const QString& path, MessageBoxes& boxes, const StreamWait& whileStreamWaits)
{
    if (!FileExists(path)) {
        boxes.message(kFileNotFound);
        return;
    }
    const QByteArray bytes = readWholeFile(path, whileStreamWaits);
    // With its size: a NUL byte ends no list.
    QString text = decodeAnsi(std::string_view(bytes.constData(), size_t(bytes.size())));
    // A list saved with a UTF-8 mark would otherwise carry it at the start of its first path.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(u'\r', start);
        if (end < 0)
            end = all.size();
        appendLine(list, all.mid(start, end - start));
        start = end + 1;
        if (start < all.size() && all[start] == u'\n')
            ++start;
    }
}

void FileListCommands::PushButton1_Click()
{
    Guarded guard(s_.errorReport, kForm1, QStringLiteral("PushButton1_Click"));
    const ChosenFiles chosen = guard.value(100, ChosenFiles{}, [&] { return chooseFiles(s_.dialogs); });
    if (guard.test(102, [&] { return chosen.tooMany; })) {
        guard.step(104, [&] { s_.boxes.message(kTooManyFilesMessage); });
        return;
    }
    for (const QString& path : chosen.paths)
        guard.step(106, [&] { s_.files.addRow(path); });
}

void FileListCommands::PushButton21_Click()
{
    Guarded guard(s_.errorReport, kForm1, QStringLiteral("PushButton21_Click"));
    guard.step(100, [&] { s_.boxes.message(kListFileHint); });
    const ChosenFiles chosen = guard.value(102, ChosenFiles{}, [&] { return chooseFiles(s_.dialogs); });
    // No message of its own here: an overfull selection is an error like any other.
    guard.step(104, [&] {
        if (chosen.tooMany)
            throw Failure(QStringLiteral("The file name buffer is too small"));
    });
    for (const QString& path : chosen.paths)
        guard.step(106, [&] { LoadListFromTextFile(s_.files, path); });
}

void FileListCommands::removeWhere(const QString& procedure, const QString& prompt, bool containing)
{
    Guarded guard(s_.errorReport, kForm1, procedure);
    const QString x = guard.value(100, QString(), [&] { return s_.boxes.input(prompt, QString()); });
    if (guard.test(102, [&] { return x.isEmpty(); }))
        return;
    guard.step(104, [&] { s_.pointer.setPointer(Pointer::Busy); });
    guard.step(106, [&] {
        if (containing)
            RemoveRowsWhereTextContains(s_.files, s_.events, x);
        else
            RemoveRowsWhereTextLacks(s_.files, s_.events, x);
    });
    guard.step(108, [&] { s_.pointer.setPointer(Pointer::Default); });
}

void FileListCommands::PushButton3_Click()
{
    removeWhere(QStringLiteral("PushButton3_Click"), kRemoveFilenamesContainingPrompt, true);
}

void FileListCommands::PushButton11_Click()
{
    removeWhere(QStringLiteral("PushButton11_Click"), kRemoveFilenamesNotContainingPrompt, false);
}

void FileListCommands::PushButton14_Click()
{
    Guarded guard(s_.errorReport, kForm1, QStringLiteral("PushButton14_Click"));
    if (guard.test(100, [&] { return !s_.pointer.isBusy(); }))
        guard.step(102, [&] { s_.files.clearRows(); });
}

bool FileListCommands::removeSelected(std::optional<qsizetype> selectedRow)
{
    if (s_.pointer.isBusy() || s_.files.isEmpty() || !selectedRow || *selectedRow < 0
        || *selectedRow >= s_.files.rowCount())
        return false;
    s_.files.removeRow(*selectedRow);
    return true;
}

void FileListCommands::PushButton5_Click()
{
    Guarded guard(s_.errorReport, kForm1, QStringLiteral("PushButton5_Click"));
    const QString stored = guard.value(
        100, QString(), [&] { return s_.settings.get(QStringLiteral("Extension"), QStringLiteral("*")); });
    const QString extension = guard.value(102, QString(), [&] { return s_.boxes.input(kExtensionPrompt, stored); });
    if (guard.test(104, [&] { return extension.isEmpty(); }))
        return;
    guard.step(106, [&] { s_.settings.save(QStringLiteral("Extension"), extension); });
    const QString startFolder
        = guard.value(108, QString(), [&] { return s_.settings.get(QStringLiteral("LastFolder"), QString()); });
    const QString folder
        = guard.value(110, QString(), [&] { return s_.dialogs.browseForFolder(kSelectFolderTitle, startFolder); });
    if (guard.test(112, [&] { return folder.isEmpty(); }))
        return;
    guard.step(114, [&] { LastFolder = folder; });
    guard.step(116, [&] { s_.settings.save(QStringLiteral("LastFolder"), LastFolder); });
    guard.step(118, [&] { s_.pointer.setPointer(Pointer::Busy); });
    guard.step(120, [&] { addFolder_.addFolderFiles(s_.files, folder, QStringLiteral("*.") + extension); });
    guard.step(122, [&] { s_.pointer.setPointer(Pointer::Default); });
}

void FileListCommands::dropPaths(const QStringList& paths)
{
    Guarded guard(s_.errorReport, kForm1, QStringLiteral("ListView1_OLEDragDrop"));
    for (const QString& path : paths) {
        if (guard.value(100, false, [&] { return addFolder_.IsDirectory(path); }))
            guard.step(102, [&] { addFolder_.addFolderFiles(s_.files, path, QStringLiteral("*.*")); });
        else
            guard.step(104, [&] { s_.files.addRow(path); });
    }
}

} // namespace strandel
