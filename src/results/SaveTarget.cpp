#include "results/SaveTarget.h"
#include "platform/Paths.h"

#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/Guard.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace strandel {

namespace {

// The most bytes given to one write call. The system copies a buffer of megabytes into the file
// several times slower than the same bytes in pieces of this size (measured: 940 MB in 4 MB writes
// took 2.7 s, in 256 KB writes 0.24 s).
constexpr qsizetype kWriteBytes = qsizetype(256) << 10;

QString sizeText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 2);
}

} // namespace

QString noRoomMessage(const QString& path, qint64 needed, qint64 free)
{
    return QStringLiteral("There is not enough free space to save the results as ") + path
        + QStringLiteral(".\r\rThe file needs %1; %2 are free there. Nothing was written.")
              .arg(sizeText(needed), sizeText(free));
}

QString noReaderMessage(const QString& path)
{
    return QStringLiteral("No program is reading from ") + path
        + QStringLiteral(", so nothing was written.\r\rStart the program that reads from it, then save again.");
}

QString writtenInPlaceMessage(const QString& path)
{
    return QStringLiteral("The folder does not allow new files, so ") + path
        + QStringLiteral(" was written in place, and the writing failed. The file may now be incomplete.");
}

QString stoppedInPlaceMessage(const QString& path)
{
    return QStringLiteral("The folder does not allow new files, so ") + path
        + QStringLiteral(" was written in place, and the save was stopped part way. The file may now be incomplete.");
}

SaveTarget::SaveTarget(SaveFileSystem& files, EventLoop& events)
    : files_(files)
    , events_(events)
{
}

SaveTarget::~SaveTarget()
{
    discard();
}

namespace {

// The most links followed one after another, as the system counts them (ELOOP beyond).
constexpr int kMostLinks = 40;

// The path a chain of links ends at; a path that is no link is its own end.
QByteArray finalLinkTarget(QByteArray path)
{
    for (int followed = 0;; ++followed) {
        struct stat entry {};
        if (::lstat(path.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            return path;
        if (followed == kMostLinks)
            throw FileSystemFailure(ELOOP);
        QByteArray next(qsizetype(entry.st_size > 0 ? entry.st_size : 4096) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), next.data(), size_t(next.size()));
        if (length < 0)
            throw FileSystemFailure(errno);
        next.truncate(length);
        if (!next.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            next.prepend(slash < 0 ? QByteArray() : path.left(slash + 1));
        }
        path = next;
    }
}

} // namespace

TargetPlace findTarget(const QByteArray& path)
{
    TargetPlace place;
    place.path = path;
    if (::stat(path.constData(), &place.status) != 0) {
        if (errno != ENOENT)
            throw FileSystemFailure(errno);
        // Nothing there, or a link to nothing: the new file goes where the last link points.
        place.kind = TargetPlace::Kind::Missing;
        place.path = finalLinkTarget(path);
        return place;
    }
    const mode_t type = place.status.st_mode & S_IFMT;
    if (type == S_IFREG) {
        place.kind = TargetPlace::Kind::File;
        place.path = finalLinkTarget(path);
        // A link the kernel makes (/proc/self/fd/N) may name a file by a text that is no path.
        struct stat named {};
        if (::stat(place.path.constData(), &named) != 0 || named.st_ino != place.status.st_ino
            || named.st_dev != place.status.st_dev) {
            const QString canonical = QFileInfo(QFile::decodeName(path)).canonicalFilePath();
            if (canonical.isEmpty())
                throw FileSystemFailure(ENOENT);
            place.path = nativePath(canonical);
        }
    } else if (type == S_IFDIR) {
        place.kind = TargetPlace::Kind::Folder;
    } else if (type == S_IFIFO) {
        place.kind = TargetPlace::Kind::Fifo;
    } else if (type == S_IFCHR || type == S_IFBLK) {
        place.kind = TargetPlace::Kind::Device;
    } else {
        place.kind = TargetPlace::Kind::Other;
    }
    return place;
}

std::optional<QString> SaveTarget::open(const QString& path, qint64 size, const std::function<qint64()>& exactSize)
{
    const TargetPlace place = findTarget(nativePath(path));
    target_ = place.path;
    const bool exists = place.kind != TargetPlace::Kind::Missing;
    if (place.kind == TargetPlace::Kind::Folder)
        throw FileSystemFailure(EISDIR);
    if (exists && place.kind != TargetPlace::Kind::File) {
        // Opened without waiting: a FIFO that no program reads would hold the open for ever.
        fd_ = files_.open(target_, O_WRONLY | O_NONBLOCK, 0);
        if (fd_ < 0 && errno == ENXIO && place.kind == TargetPlace::Kind::Fifo)
            return noReaderMessage(path);
        if (fd_ < 0)
            throw FileSystemFailure(errno);
        nonBlocking_ = place.kind == TargetPlace::Kind::Fifo;
        if (!nonBlocking_)
            ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        kind_ = Kind::Direct;
    } else {
        if (!createBeside(target_, exists ? &place.status : nullptr)) {
            const int refused = errno;
            const bool folderRefuses = refused == EACCES || refused == EPERM;
            if (exists && folderRefuses)
                fd_ = files_.open(target_, O_WRONLY, 0);
            if (fd_ < 0)
                throw FileSystemFailure(refused);
            kind_ = Kind::InPlace;
        }
        const QByteArray folder = nativePath(QFileInfo(pathFromNative(target_)).absolutePath());
        qint64 free = files_.freeBytes(folder);
        // Written in place, the old file's room is free again once it is emptied.
        if (free >= 0 && kind_ == Kind::InPlace)
            free += place.status.st_size;
        if (free >= 0 && size > free && exactSize)
            size = exactSize();
        if (free >= 0 && size > free) {
            discard();
            return noRoomMessage(path, size, free);
        }
        if (kind_ == Kind::InPlace && ::ftruncate(fd_, 0) != 0) {
            const int failed = errno;
            discard();
            throw FileSystemFailure(failed);
        }
    }
    writer_ = std::thread([this] { writeLoop(); });
    return std::nullopt;
}

bool SaveTarget::createBeside(const QByteArray& target, const struct stat* replaced)
{
    const QFileInfo info(pathFromNative(target));
    const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = nativePath(
            stem + QString::number(QRandomGenerator::global()->generate() % 0x1000000, 36));
        fd_ = files_.open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd_ >= 0) {
            newFile_ = name;
            kind_ = Kind::Replacement;
            if (replaced) {
                // The replaced file's owner and group, as far as we may give them (the group
                // alone when the owner may not be changed), then its permissions, which a change
                // of owner may have cut.
                if (::fchown(fd_, replaced->st_uid, replaced->st_gid) != 0)
                    (void)::fchown(fd_, uid_t(-1), replaced->st_gid);
                ::fchmod(fd_, replaced->st_mode & 07777);
            }
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void SaveTarget::writeLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || quit_; });
        if (quit_)
            return;
        lock.unlock();
        int error = 0;
        const char* data = writing_.constData();
        qsizetype left = writing_.size();
        while (left > 0 && error == 0) {
            const ssize_t written = files_.write(fd_, data, size_t(std::min(left, kWriteBytes)));
            if (written >= 0) {
                data += written;
                left -= written;
            } else if (errno == EAGAIN && nonBlocking_) {
                // A FIFO whose reader is slow: wait for room, and look now and then whether to stop.
                pollfd room{fd_, POLLOUT, 0};
                ::poll(&room, 1, 100);
                std::lock_guard stopping(mutex_);
                if (quit_)
                    return;
            } else if (errno != EINTR) {
                error = errno;
            }
        }
        lock.lock();
        writeError_ = error;
        pending_ = false;
        changed_.notify_all();
    }
}

void SaveTarget::waitUntilWritten()
{
    std::unique_lock lock(mutex_);
    while (pending_) {
        lock.unlock();
        events_.yield();
        lock.lock();
        changed_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !pending_; });
    }
    if (writeError_ != 0)
        throw FileSystemFailure(writeError_);
}

void SaveTarget::handOver()
{
    events_.yield();
    if (filling_.isEmpty())
        return;
    waitUntilWritten();
    {
        std::lock_guard lock(mutex_);
        writing_.swap(filling_);
        pending_ = true;
    }
    changed_.notify_all();
    filling_.resize(0);
}

void SaveTarget::commit()
{
    handOver();
    waitUntilWritten();
    stopThread();
    const int fd = std::exchange(fd_, -1);
    int error = 0;
    runAlongsideEvents(events_, [&] {
        if (files_.close(fd) != 0)
            error = errno;
    });
    if (error == 0 && kind_ == Kind::Replacement) {
        // The last moment a stop can keep the old file: the new one is complete but not yet in
        // its place (the stop discards it).
        events_.yield();
        runAlongsideEvents(events_, [&] {
            if (files_.rename(newFile_, target_) != 0)
                error = errno;
        });
    }
    if (error != 0) {
        if (kind_ == Kind::Replacement)
            files_.unlink(newFile_);
        throw FileSystemFailure(error);
    }
    newFile_.clear();
}

void SaveTarget::discard()
{
    stopThread();
    if (fd_ >= 0)
        files_.close(std::exchange(fd_, -1));
    if (!newFile_.isEmpty())
        files_.unlink(std::exchange(newFile_, QByteArray()));
}

void SaveTarget::stopThread()
{
    if (!writer_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    writer_.join();
    quit_ = false;
}

SaveOutcome copyFileToTarget(Guarded& guard, int line, const QString& source, const QString& target, SaveTarget& place)
{
    // Read a piece at a time into the buffer the writing thread takes next.
    constexpr qsizetype kPieceBytes = qsizetype(1) << 20;
    SaveOutcome outcome;
    int in = -1;
    const auto closeSource = [&in] {
        if (in >= 0)
            ::close(std::exchange(in, -1));
    };
    try {
        guard.step(line, [&] {
            in = ::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC);
            struct stat status {};
            if (in < 0 || ::fstat(in, &status) != 0)
                throw FileSystemFailure(errno);
            if (const std::optional<QString> refused = place.open(target, status.st_size)) {
                outcome.notice = *refused;
                return;
            }
            for (;;) {
                QByteArray& buffer = place.buffer();
                buffer.resize(kPieceBytes);
                const ssize_t got = ::read(in, buffer.data(), size_t(kPieceBytes));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    throw FileSystemFailure(errno);
                buffer.truncate(got);
                if (got == 0)
                    break;
                place.handOver();
            }
            place.commit();
            outcome.written = true;
        });
    } catch (const StopRequested&) {
        closeSource();
        if (place.kind() != SaveTarget::Kind::InPlace)
            throw;
        place.discard();
        outcome.notice = stoppedInPlaceMessage(target);
        return outcome;
    }
    closeSource();
    if (!outcome.written) {
        if (outcome.notice.isEmpty() && place.kind() == SaveTarget::Kind::InPlace)
            outcome.notice = writtenInPlaceMessage(target);
        place.discard();
    }
    return outcome;
}

} // namespace strandel
