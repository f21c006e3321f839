#pragma once

#include "platform/Desktop.h"
#include "platform/FileSystem.h"
#include "platform/ReportList.h"

#include <QString>
#include <QStringList>

namespace strandel {

// The longest folder path (with its closing "/") and folder name the scan takes, less one.
inline constexpr qsizetype kPathLimit = 4096;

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
    // out. Yields before each folder is listed and for each file.
    void addFolderFiles(ReportList& list, const QString& folder, const QString& pattern);

    // Extends folders (each ending in "/") with all their subfolders, breadth first. A folder
    // that cannot be listed for want of permission, or that has gone, is dropped from folders.
    void GetSubDirectories2016(QStringList& folders, bool recurse);

    // True when the path is a folder (links followed); false when it cannot be queried.
    bool IsDirectory(const QString& path);

private:
    FileSystem& fileSystem_;
    EventLoop& events_;
    FailureSink& errorReport_;
};

} // namespace strandel
