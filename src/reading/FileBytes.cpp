#include "reading/FileBytes.h"
#include "platform/Paths.h"

#include "platform/Guard.h"
#include "platform/MemoryPolicy.h"
#include "reading/BufferPool.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace strandel {

namespace {

// Opens a file for reading without ever blocking (a FIFO with no writer reads as empty).
int openForReading(const QString& path, struct stat& info)
{
    const QByteArray native = nativePath(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw Failure(QString::fromLocal8Bit(std::strerror(errno)));
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    if (error != 0) {
        ::close(fd);
        throw Failure(QString::fromLocal8Bit(std::strerror(error)));
    }
    // A device never ends (/dev/zero) or is a whole disk: it is no text file to read.
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        ::close(fd);
        throw Failure(kDeviceNotRead);
    }
    return fd;
}

// What is taken of a FIFO or a socket: what is waiting in it, up to this much, so that a writer
// that never stops cannot hold a run.
constexpr qsizetype kMostTakenFromAStream = qsizetype(16) << 20;

// Reads into bytes from offset filled until the end of the file or until limit bytes are there.
qsizetype readInto(int fd, QByteArray& bytes, qsizetype limit)
{
    qsizetype filled = 0;
    for (;;) {
        if (filled == limit)
            break;
        if (filled == bytes.size())
            bytes.resize(std::min(limit, bytes.size() * 2));
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got > 0) {
            filled += got;
            continue;
        }
        if (got == 0 || errno == EAGAIN)
            break;
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(fd);
        throw Failure(QString::fromLocal8Bit(std::strerror(error)));
    }
    ::close(fd);
    bytes.resize(filled);
    return filled;
}

// From this size on, a whole read first asks whether the memory is there.
constexpr off_t kLargeFileBytes = off_t(64) << 20;

} // namespace

QByteArray readWholeFile(const QString& path)
{
    struct stat info { };
    const int fd = openForReading(path, info);
    // One byte more than the size, so that a file that grew since is still read to its end.
    const bool regular = S_ISREG(info.st_mode);
    // A large file is held as its bytes and its decoded text (two bytes a character), and what a
    // command takes of it besides: when that will not fit, the read fails as an allocation would,
    // rather than the system ending the program part way.
    if (regular && info.st_size >= kLargeFileBytes && !memoryPolicy::mayTake(qint64(info.st_size) * 4)) {
        ::close(fd);
        throw Failure(QString::fromLocal8Bit(std::strerror(ENOMEM)));
    }
    QByteArray bytes = bufferPool::takeBytes(regular ? qsizetype(info.st_size) + 1 : qsizetype(1 << 16));
    readInto(fd, bytes, regular ? std::numeric_limits<qsizetype>::max() : kMostTakenFromAStream);
    return bytes;
}

QByteArray readFileHead(const QString& path, qsizetype count)
{
    struct stat info { };
    const int fd = openForReading(path, info);
    // A regular file's size bounds the buffer, so that a generous count costs no memory.
    QByteArray bytes(S_ISREG(info.st_mode) ? std::min(count, qsizetype(info.st_size) + 1) : count, Qt::Uninitialized);
    readInto(fd, bytes, count);
    return bytes;
}

} // namespace strandel
