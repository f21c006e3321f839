#pragma once

#include "platform/Desktop.h"
#include "platform/FileSystem.h"
#include "rows/ReportList.h"

#include <QString>
#include <QStringList>

#include <climits>
#include <functional>

namespace strandel {

// A folder whose path, with its closing "/", has this many characters or more is neither listed
// nor added: the system's own path limit.
inline constexpr qsizetype kPathLimit = PATH_MAX;

inline const QString kGetSubDirectoriesLiteral
    = QStringLiteral("BorrinTitle2021/08/31.AddFolder.GetSubDirectories2016");

// True when a name holds a character below 32, from 127 to 159, or "?" (which also stands for
// bytes the system encoding cannot show).
bool HasUnusualCharacters(const QString& name);

// The folder scan: every file of one pattern in a folder and all its subfolders, level by level.
class AddFolder {
public:
    AddFolder(FileSystem& fileSystem, EventLoop& events, FailureSink& errorReport)
        : fileSystem_(fileSystem)
        , events_(events)
        , errorReport_(errorReport)
    {
    }

    // Appends the paths of the matching files of folder and of all its subfolders to list: the
    // folder's own files first, then level by level. Files named "~..." and dot-files are left
    // out. Yields before each folder is listed, once per subfolder found, and once per folder and
    // per file as it adds them. Stopped, it adds every file found so far (those of the folders
    // listed, in the same order) and passes the stop on.
    void addFolderFiles(ReportList& list, const QString& folder, const QString& pattern);
    // The same with the files whose names keep accepts (names "~..." still left out), and the
    // dot-files too when withDotFiles.
    void addFolderFiles(ReportList& list, const QString& folder, const FileNameFilter& keep, bool withDotFiles);

    // The files a walk keeps from the same listings that give the subfolders: for each folder of
    // the extended list, in the same order, its files whose names keep accepts.
    struct FilesFound {
        FileNameFilter keep;
        QList<QList<FolderEntry>> perFolder;
    };

    // Extends folders (each ending in "/") with all their subfolders, breadth first (only their
    // direct subfolders unless recurse), each folder listed once; with files given, also gathers
    // the files of every folder. A folder that cannot be listed for want of permission, or that
    // has gone, is dropped from folders. Stopped, it leaves in folders and files what the
    // listings so far gave, and passes the stop on.
    void GetSubDirectories2016(QStringList& folders, bool recurse, FilesFound* files = nullptr);

    // True when the path is a folder (links followed); false when it cannot be queried.
    bool IsDirectory(const QString& path);

    // Told of each folder (without its closing "/") that exists but could not be listed, with the
    // system's text, before the scan drops it; the window has none.
    std::function<void(const QString& folder, const QString& reason)> onFolderNotListed;

private:
    FileSystem& fileSystem_;
    EventLoop& events_;
    FailureSink& errorReport_;
};

} // namespace strandel
