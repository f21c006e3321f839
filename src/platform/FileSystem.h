#pragma once

#include "platform/Guard.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

namespace strandel {

// A failure of the file system, with the system's error number beside its description, so that
// a caller can tell "permission denied" and "path not found" from the rest.
class FileSystemFailure : public Failure {
public:
    // processEnded: the folder belongs to a process that has ended (a folder of /proc that can
    // still be found but no longer be listed).
    explicit FileSystemFailure(int errorNumber, bool processEnded = false);
    int errorNumber() const { return errorNumber_; }
    // Permission denied, path not found, or the folder's process ended: the folder scan drops
    // such a folder and goes on.
    bool isDeniedOrMissing() const;

private:
    int errorNumber_;
    bool processEnded_;
};

// File attribute values as the folder scan tests them. Linux has no hidden, system or archive
// bits: a name starting with "." counts as hidden, every regular file as archived, nothing as
// system.
inline constexpr int kAttributeHidden = 2;
inline constexpr int kAttributeDirectory = 16;
inline constexpr int kAttributeArchive = 32;

// What an entry of a folder is. A symbolic link counts as what it points to, except that a link
// to a folder is neither a folder (so no walk follows one) nor a file.
enum class EntryKind {
    Folder,
    RegularFile,
    // A FIFO, socket or device.
    OtherFile,
};

struct FolderEntry {
    QString name;
    EntryKind kind;
};

// The attribute value of an entry of this name and kind.
int attributeValue(QStringView name, EntryKind kind);

// Which file names a listing keeps. It is asked before a file is looked up, so a name it turns
// down costs no system call of its own.
using FileNameFilter = std::function<bool(const QString& name)>;

// The folder queries of the folder scan. Names come back in name order; bytes that are not valid
// in the system encoding (UTF-8) come back as "?", as characters a code page cannot represent do.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The attribute value of a path, following symbolic links. Throws FileSystemFailure.
    virtual int attributes(const QString& path) = 0;
    // One pass over a folder: every folder in it ("." and ".." included) and the files whose
    // names keepFile accepts. A file is anything that exists and is not a folder; a dangling
    // link, and a file whose name is not valid UTF-8 (its "?" name would not name it), are left
    // out. Throws FileSystemFailure when the folder cannot be listed.
    virtual QList<FolderEntry> listFolder(const QString& folder, const FileNameFilter& keepFile) = 0;
};

// The real file system, through the POSIX calls.
class PosixFileSystem : public FileSystem {
public:
    int attributes(const QString& path) override;
    QList<FolderEntry> listFolder(const QString& folder, const FileNameFilter& keepFile) override;

    // The one real file system of the program.
    static PosixFileSystem& instance();
};

} // namespace strandel
