#include "platform/FileSystem.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace strandel {

FileSystemFailure::FileSystemFailure(int errorNumber)
    : Failure(QString::fromLocal8Bit(std::strerror(errorNumber)))
    , errorNumber_(errorNumber)
{
}

bool FileSystemFailure::isDeniedOrMissing() const
{
    return errorNumber_ == EACCES || errorNumber_ == EPERM || errorNumber_ == ENOENT || errorNumber_ == ENOTDIR;
}

namespace {

// A name as the program sees it: UTF-8, with every byte that is not valid UTF-8 shown as "?".
QString nameFromBytes(const char* bytes)
{
    const QByteArray raw(bytes);
    QString name = QString::fromUtf8(raw);
    if (name.toUtf8() != raw)
        name.replace(QChar(QChar::ReplacementCharacter), QLatin1Char('?'));
    return name;
}

enum class EntryKind { Folder, Other };

// Lists a folder's entries of one kind, in name order. A symbolic link counts as what it points
// to, except that a link to a folder is neither a folder (never walked) nor a file.
QStringList listEntries(const QString& folder, EntryKind wanted)
{
    const QByteArray encoded = QFile::encodeName(folder);
    const int folderFd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        throw FileSystemFailure(errno);
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        const int error = errno;
        ::close(folderFd);
        throw FileSystemFailure(error);
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info { };
            if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
        }
        bool isFolder = type == DT_DIR;
        bool linkToFolder = false;
        if (type == DT_LNK) {
            struct stat target { };
            linkToFolder = ::fstatat(folderFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        const bool take = wanted == EntryKind::Folder ? isFolder : !isFolder && !linkToFolder;
        if (take)
            names << nameFromBytes(name);
        errno = 0;
    }
    if (errno != 0)
        throw FileSystemFailure(errno);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

int PosixFileSystem::attributes(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw FileSystemFailure(path.isEmpty() ? ENOENT : errno);
    QStringView name(path);
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    int value = 0;
    if (S_ISDIR(info.st_mode))
        value |= kAttributeDirectory;
    if (S_ISREG(info.st_mode))
        value |= kAttributeArchive;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        value |= kAttributeHidden;
    return value;
}

QStringList PosixFileSystem::subfolderNames(const QString& folder)
{
    return listEntries(folder, EntryKind::Folder);
}

QStringList PosixFileSystem::fileNames(const QString& folder)
{
    return listEntries(folder, EntryKind::Other);
}

bool PosixFileSystem::isExistingFile(const QString& path)
{
    struct stat info { };
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

PosixFileSystem& PosixFileSystem::instance()
{
    static PosixFileSystem fileSystem;
    return fileSystem;
}

} // namespace strandel
