#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace strandel {

FileSystemFailure::FileSystemFailure(int errorNumber, bool processEnded)
    : Failure(QString::fromLocal8Bit(std::strerror(errorNumber)))
    , errorNumber_(errorNumber)
    , processEnded_(processEnded)
{
}

bool FileSystemFailure::isDeniedOrMissing() const
{
    return processEnded_ || errorNumber_ == EACCES || errorNumber_ == EPERM || errorNumber_ == ENOENT || errorNumber_ == ENOTDIR;
}

int attributeValue(QStringView name, EntryKind kind)
{
    int value = 0;
    if (kind == EntryKind::Folder)
        value |= kAttributeDirectory;
    if (kind == EntryKind::RegularFile)
        value |= kAttributeArchive;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        value |= kAttributeHidden;
    return value;
}

namespace {

EntryKind kindOf(mode_t mode)
{
    return S_ISDIR(mode) ? EntryKind::Folder : S_ISREG(mode) ? EntryKind::RegularFile : EntryKind::OtherFile;
}

// A name as the program sees it: UTF-8, with every byte that is not valid UTF-8 shown as "?".
// exact tells whether the name is the entry's true name.
QString nameFromBytes(const char* bytes, bool& exact)
{
    const QByteArrayView raw(bytes, qsizetype(std::strlen(bytes)));
    exact = true;
    if (std::all_of(raw.begin(), raw.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
        return QString::fromLatin1(raw);
    QString name = QString::fromUtf8(raw);
    if (name.toUtf8() != raw) {
        exact = false;
        name.replace(QChar(QChar::ReplacementCharacter), QLatin1Char('?'));
    }
    return name;
}

// A folder of the process file system (/proc/PID/...) whose process has ended but not yet been
// reaped can still be opened, but listing it fails with EINVAL or ESRCH.
bool processEnded(int error, const struct statfs* system)
{
    return (error == EINVAL || error == ESRCH) && system != nullptr && system->f_type == PROC_SUPER_MAGIC;
}

} // namespace

int PosixFileSystem::attributes(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &info) != 0)
        throw FileSystemFailure(path.isEmpty() ? ENOENT : errno);
    QStringView name(path);
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return attributeValue(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1), kindOf(info.st_mode));
}

// Each entry is tested once: its type comes from the listing itself where the file system gives
// it, and only an entry of unknown type or a symbolic link is looked up, relative to the open
// folder.
QList<FolderEntry> PosixFileSystem::listFolder(const QString& folder, const FileNameFilter& keepFile)
{
    const QByteArray encoded = nativePath(folder);
    const int folderFd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        const int error = errno;
        struct statfs system { };
        throw FileSystemFailure(error, processEnded(error, ::statfs(encoded.constData(), &system) == 0 ? &system : nullptr));
    }
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        const int error = errno;
        ::close(folderFd);
        throw FileSystemFailure(error);
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    QList<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        struct stat info { };
        unsigned char type = entry->d_type;
        // An entry removed since the listing read it is passed over.
        if (type == DT_UNKNOWN) {
            if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = IFTODT(info.st_mode);
        }
        bool exact = true;
        QString name = nameFromBytes(entry->d_name, exact);
        if (type == DT_DIR) {
            entries.append({std::move(name), EntryKind::Folder});
            continue;
        }
        if (!exact || !keepFile(name))
            continue;
        EntryKind kind = type == DT_REG ? EntryKind::RegularFile : EntryKind::OtherFile;
        if (type == DT_LNK) {
            if (::fstatat(folderFd, entry->d_name, &info, 0) != 0 || S_ISDIR(info.st_mode))
                continue;
            kind = kindOf(info.st_mode);
        }
        entries.append({std::move(name), kind});
    }
    if (errno != 0) {
        const int error = errno;
        struct statfs system { };
        throw FileSystemFailure(error, processEnded(error, ::fstatfs(folderFd, &system) == 0 ? &system : nullptr));
    }
    std::sort(
        entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

PosixFileSystem& PosixFileSystem::instance()
{
    static PosixFileSystem fileSystem;
    return fileSystem;
}

} // namespace strandel
