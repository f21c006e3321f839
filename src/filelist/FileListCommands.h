#pragma once

#include "filelist/AddFolder.h"
#include "filelist/FileDialogReader.h"
#include "platform/Desktop.h"
#include "platform/FileSystem.h"
#include "reading/FileBytes.h"
#include "rows/ReportList.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace strandel {

inline const QString kListFileHint = QStringLiteral("File should look like:\r/test/1.txt\r/test/2.txt\retc.");
inline const QString kExtensionPrompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)");
inline const QString kSelectFolderTitle = QStringLiteral("Please select folder:");
inline const QString kRemoveFilenamesContainingPrompt = QStringLiteral("Remove entries containing: ");
inline const QString kRemoveFilenamesNotContainingPrompt = QStringLiteral("Remove entries not containing: ");

// Appends every line of a list file to list: lines end at CR, CR LF or LF; nothing is trimmed or
// skipped. "File not found" when the file does not exist. A list that is a stream is read until
// its writer closes, whileStreamWaits running meanwhile.
void LoadListFromTextFile(
    ReportList& list, const QString& path, MessageBoxes& boxes, const StreamWait& whileStreamWaits = {});

// What the file list commands reach of the desktop.
struct FileListServices {
    ReportList& files;
    MessageBoxes& boxes;
    FileDialogs& dialogs;
    SettingsStore& settings;
    EventLoop& events;
    PointerControl& pointer;
    FailureSink& errorReport;
    FileSystem& fileSystem;
};

// The commands that fill, trim and empty the file list of the main window.
class FileListCommands {
public:
    explicit FileListCommands(FileListServices services)
        : s_(services)
        , addFolder_(services.fileSystem, services.events, services.errorReport)
    {
    }

    void addFiles(); // Add Files
    void loadListFiles(); // Load List Of Files From Text File
    void removeFilesContaining(); // Remove Filenames Containing X
    void removeFilesNotContaining(); // Remove Filenames Not Cont. X
    void clearFiles(); // Clear List
    void addAllFilesInFolder(); // Add All Files In Folder

    // Double-click and the Delete key: removes the selected entry unless the busy pointer shows.
    // True when an entry was removed.
    bool removeSelected(std::optional<qsizetype> selectedRow);

    // Dropped paths, in drop order: a folder is scanned for every file, anything else appended
    // unchanged.
    void dropPaths(const QStringList& paths);

    // A list from a stream lets events run while its writer has nothing more yet.
    void LoadListFromTextFile(ReportList& list, const QString& path)
    {
        strandel::LoadListFromTextFile(list, path, s_.boxes, [this] { s_.events.yield(); });
    }

    AddFolder& addFolder() { return addFolder_; }

private:
    void removeWhere(const QString& procedure, const QString& prompt, bool containing);

    FileListServices s_;
    AddFolder addFolder_;
    QString LastFolder;
};

} // namespace strandel
