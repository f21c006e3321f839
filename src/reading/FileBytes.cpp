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
#include <linux/magic.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace strandel {

namespace {

constexpr qsizetype kWhole = std::numeric_limits<qsizetype>::max();
// From this size on, a whole read first asks whether the memory is there; a stream asks again
// every time this much more of it has come.
constexpr qsizetype kLargeReadBytes = qsizetype(64) << 20;
// A file is held as its bytes and its decoded text (two bytes a character), and what a command
// takes of it besides.
constexpr qsizetype kMemoryPerByte = 4;
// How long a stream's read waits for its writer before it lets the wait run again.
constexpr int kStreamPollMilliseconds = 10;
constexpr qsizetype kBytesBetweenWaits = qsizetype(1) << 20;
constexpr qsizetype kStreamReadBytes = qsizetype(64) << 10;

[[noreturn]] void fail(int error)
{
    throw Failure(QString::fromLocal8Bit(std::strerror(error)));
}

// When bytes more of a file will be held, fails as an allocation would, rather than the system
// ending the program part way.
void requireMemoryFor(qsizetype bytes)
{
    if (!memoryPolicy::mayTake(qint64(bytes)))
        fail(ENOMEM);
}

bool isStream(const struct stat& info)
{
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

// The descriptor of this process that path names (/dev/stdin, /dev/fd/N, /proc/self/fd/N), if any.
std::optional<int> ownDescriptorNamed(const QString& path)
{
    if (path == u"/dev/stdin")
        return 0;
    for (const QString& folder :
        {QStringLiteral("/dev/fd/"), QStringLiteral("/proc/self/fd/"), QStringLiteral("/proc/%1/fd/").arg(::getpid())}) {
        if (!path.startsWith(folder))
            continue;
        bool isNumber = false;
        const int descriptor = path.mid(folder.size()).toInt(&isNumber);
        if (isNumber && descriptor >= 0)
            return descriptor;
    }
    return std::nullopt;
}

// Closes a descriptor when its scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Whether the file lies on one of the kernel's own file systems, whose files state a size of 0
// (or a page) whatever they hold.
bool statesNoSize(int fd)
{
    struct statfs system { };
    if (::fstatfs(fd, &system) != 0)
        return false;
    switch (system.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// At most count bytes of a regular file, up to the size it had when it was opened.
QByteArray readRegular(int descriptor, const struct stat& info, qsizetype count)
{
    const Descriptor fd(descriptor);
    const bool sized = !statesNoSize(fd.get());
    const qsizetype limit = sized ? std::min(count, qsizetype(info.st_size)) : count;
    if (sized && count == kWhole && limit >= kLargeReadBytes)
        requireMemoryFor(limit * kMemoryPerByte);
    QByteArray bytes = bufferPool::takeBytes(sized ? limit : std::min(count, kStreamReadBytes));
    qsizetype filled = 0;
    while (filled < limit) {
        if (filled == bytes.size())
            bytes.resize(std::min(limit, bytes.size() * 2));
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got > 0)
            filled += got;
        else if (got == 0 || errno == EAGAIN)
            break;
        else if (errno != EINTR)
            fail(errno);
    }
    bytes.resize(filled);
    return bytes;
}

// Reads more of a stream into bytes, until it holds want bytes (true) or the writer closed
// (false).
bool readStream(int fd, bool socket, QByteArray& bytes, qsizetype want, const StreamWait& wait)
{
    qsizetype filled = bytes.size();
    qsizetype sinceWait = 0;
    qsizetype nextMemoryCheck = (filled / kLargeReadBytes + 1) * kLargeReadBytes;
    const auto waitOnce = [&] {
        sinceWait = 0;
        if (wait)
            wait();
    };
    while (filled < want) {
        if (bytes.capacity() - filled < kStreamReadBytes)
            bytes.reserve(std::max(bytes.capacity() * 2, filled + kStreamReadBytes));
        bytes.resize(bytes.capacity());
        const size_t room = size_t(std::min(bytes.size(), want) - filled);
        const ssize_t got = socket ? ::recv(fd, bytes.data() + filled, room, MSG_DONTWAIT)
                                   : ::read(fd, bytes.data() + filled, room);
        const int error = errno;
        if (got > 0)
            filled += got;
        bytes.resize(filled);
        if (got == 0)
            return false;
        if (got > 0) {
            sinceWait += got;
            if (sinceWait >= kBytesBetweenWaits)
                waitOnce();
            if (filled >= nextMemoryCheck) {
                requireMemoryFor((filled + kLargeReadBytes) * kMemoryPerByte - filled);
                nextMemoryCheck += kLargeReadBytes;
            }
        } else if (error == EAGAIN) {
            waitOnce();
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, kStreamPollMilliseconds);
        } else if (error != EINTR) {
            fail(error);
        }
    }
    return true;
}

} // namespace

int openForReading(const QString& path, struct stat& info)
{
    const QByteArray native = nativePath(path);
    int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        // The system opens no socket by its name; one this process holds (standard input from a
        // socket) is read through a copy of its descriptor.
        const std::optional<int> own = error == ENXIO ? ownDescriptorNamed(path) : std::nullopt;
        struct stat ownInfo { };
        if (own && ::fstat(*own, &ownInfo) == 0 && S_ISSOCK(ownInfo.st_mode))
            fd = ::fcntl(*own, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            fail(error);
    }
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    if (error != 0) {
        ::close(fd);
        fail(error);
    }
    // A device never ends (/dev/zero) or is a whole disk: it is no text file to read.
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        ::close(fd);
        throw Failure(kDeviceNotRead);
    }
    return fd;
}


FileBytes::~FileBytes()
{
    release();
}

void FileBytes::release()
{
    if (heldDescriptor_ >= 0)
        ::close(heldDescriptor_);
    heldDescriptor_ = -1;
    heldPath_.reset();
    held_ = QByteArray();
}

void FileBytes::extendHeld(qsizetype want)
{
    if (heldDescriptor_ < 0)
        return;
    try {
        if (!readStream(heldDescriptor_, heldIsSocket_, held_, want, whileStreamWaits)) {
            ::close(heldDescriptor_);
            heldDescriptor_ = -1;
        }
    } catch (...) {
        release();
        throw;
    }
}

std::optional<QByteArray> FileBytes::readUnlessStream(const QString& path, qsizetype count)
{
    if (heldPath_ == path)
        return std::nullopt;
    release();
    struct stat info { };
    const int fd = openForReading(path, info);
    if (!isStream(info))
        return readRegular(fd, info, count);
    heldPath_ = path;
    heldDescriptor_ = fd;
    heldIsSocket_ = S_ISSOCK(info.st_mode);
    return std::nullopt;
}

QByteArray FileBytes::head(const QString& path, qsizetype count)
{
    if (std::optional<QByteArray> regular = readUnlessStream(path, count))
        return std::move(*regular);
    extendHeld(count);
    return held_.left(count);
}

QByteArray FileBytes::whole(const QString& path)
{
    if (std::optional<QByteArray> regular = readUnlessStream(path, kWhole))
        return std::move(*regular);
    extendHeld(kWhole);
    QByteArray bytes = std::move(held_);
    release();
    return bytes;
}

QByteArray readWholeFile(const QString& path, const StreamWait& whileStreamWaits)
{
    FileBytes bytes;
    bytes.whileStreamWaits = whileStreamWaits;
    return bytes.whole(path);
}

} // namespace strandel
