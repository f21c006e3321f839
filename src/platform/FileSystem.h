#pragma once

#include "platform/Guard.h"

#include <QString>
#include <QStringList>

namespace strandel {

// A failure of the file system, with the system's error number beside its description, so that
// a caller can tell "permission denied" and "path not found" from the rest.
class FileSystemFailure : public Failure {
public:
    explicit FileSystemFailure(int errorNumber);
    int errorNumber() const { return errorNumber_; }
    // Permission denied or path not found: the folder scan drops such a folder and goes on.
    bool isDeniedOrMissing() const;

private:
    int errorNumber_;
};

// File attribute values as the folder scan tests them. Linux has no hidden, system or archive
// bits: a name starting with "." counts as hidden, every regular file as archived, nothing as
// system.
inline constexpr int kAttributeHidden = 2;
inline constexpr int kAttributeDirectory = 16;
inline constexpr int kAttributeArchive = 32;

// The folder and file queries of the folder scan. Names come back in name order; bytes that
// are not valid in the system encoding (UTF-8) come back as "?", as characters a code page
// cannot represent do.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The attribute value of a path, following symbolic links. Throws FileSystemFailure.
    virtual int attributes(const QString& path) = 0;
    // The names of the folders in a folder; symbolic links to folders are left out, so a walk
    // never follows one. Throws FileSystemFailure when the folder cannot be listed.
    virtual QStringList subfolderNames(const QString& folder) = 0;
    // The names of everything in a folder that is not a folder (links to folders left out).
    // Throws FileSystemFailure when the folder cannot be listed.
    virtual QStringList fileNames(const QString& folder) = 0;
    // True when the path names something that exists and is not a folder.
    virtual bool isExistingFile(const QString& path) = 0;
};

// The real file system, through the POSIX calls.
class PosixFileSystem : public FileSystem {
public:
    int attributes(const QString& path) override;
    QStringList subfolderNames(const QString& folder) override;
    QStringList fileNames(const QString& folder) override;
    bool isExistingFile(const QString& path) override;

    // The one real file system of the program.
    static PosixFileSystem& instance();
};

} // namespace strandel
