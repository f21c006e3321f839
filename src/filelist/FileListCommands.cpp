#include "filelist/FileListCommands.h"

#include "filelist/FileDialogReader.h"
#include "rows/RowFilter.h"
#include "reading/Decoding.h"
#include "reading/FileBytes.h"
#include "reading/TextReaders.h"
#include "reading/Utf8Text.h"
#include "platform/Paths.h"

#include <string_view>

namespace strandel {

namespace {

const QString kForm1 = QStringLiteral("Form1");

// The path an entry of a list file names. Valid UTF-8 is read as text. Any other entry is read
// as the reader reads text (each byte of an invalid sequence as its Windows-1252 character),
// unless that names no file and the entry's bytes, as the system takes them, do: a list written
// by `find` holds names as their bytes, and those are kept without loss.
QString listedPath(std::string_view entry)
{
    QString decoded = decodeAnsi(entry);
    if (isValidUtf8(entry) || FileExists(decoded))
        return decoded;
    QString asBytes = pathFromNative(QByteArray(entry.data(), qsizetype(entry.size())));
    return FileExists(asBytes) ? asBytes : decoded;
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
    std::string_view all(bytes.constData(), size_t(bytes.size()));
    // A list saved with a UTF-8 mark would otherwise carry it at the start of its first path.
    if (all.starts_with("\xEF\xBB\xBF"))
        all.remove_prefix(3);
    // Lines end at CR (an LF after it belongs to the break); an LF inside a line starts a further
    // entry. Both are ASCII, so cutting the bytes cuts the text at the same places.
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\r', start);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string_view line = all.substr(start, end - start);
        // Every part counts, an empty one too.
        for (size_t from = 0;;) {
            const size_t to = line.find('\n', from);
            list.addRow(listedPath(line.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from)));
            if (to == std::string_view::npos)
                break;
            from = to + 1;
        }
        start = end + 1;
        if (start < all.size() && all[start] == '\n')
            ++start;
    }
}

void FileListCommands::addFiles()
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

void FileListCommands::loadListFiles()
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

void FileListCommands::removeFilesContaining()
{
    removeWhere(QStringLiteral("PushButton3_Click"), kRemoveFilenamesContainingPrompt, true);
}

void FileListCommands::removeFilesNotContaining()
{
    removeWhere(QStringLiteral("PushButton11_Click"), kRemoveFilenamesNotContainingPrompt, false);
}

void FileListCommands::clearFiles()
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

void FileListCommands::addAllFilesInFolder()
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
