#include "results/SaveTarget.h"
#include "platform/Paths.h"

#include "platform/Background.h"
#include "platform/FileSystem.h"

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

std::optional<QString> SaveTarget::open(const QString& path, qint64 size)
{
    target_ = nativePath(path);
    struct stat existing {};
    const bool exists = ::stat(target_.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw FileSystemFailure(EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        // Opened without waiting: a FIFO that no program reads would hold the open for ever.
        fd_ = files_.open(target_, O_WRONLY | O_NONBLOCK, 0);
        if (fd_ < 0 && errno == ENXIO && S_ISFIFO(existing.st_mode))
            return noReaderMessage(path);
        if (fd_ < 0)
            throw FileSystemFailure(errno);
        nonBlocking_ = S_ISFIFO(existing.st_mode);
        if (!nonBlocking_)
            ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        kind_ = Kind::Direct;
    } else {
        // A link is followed: the file it names is replaced, the link stays.
        if (exists && QFileInfo(path).isSymLink())
            target_ = nativePath(QFileInfo(path).canonicalFilePath());
        if (!createBeside(target_, exists ? existing.st_mode & 07777 : 0)) {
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
            free += existing.st_size;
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

bool SaveTarget::createBeside(const QByteArray& target, mode_t mode)
{
    const QFileInfo info(pathFromNative(target));
    const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = nativePath(
            stem + QString::number(QRandomGenerator::global()->generate() % 0x1000000, 36));
        fd_ = files_.open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd_ >= 0) {
            newFile_ = name;
            // A replaced file keeps its permissions.
            if (mode != 0)
                ::fchmod(fd_, mode);
            kind_ = Kind::Replacement;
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

} // namespace strandel
