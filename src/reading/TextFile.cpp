#include "reading/TextFile.h"

#include "platform/Guard.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"
#include "reading/FileBytes.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace strandel {

namespace {

Failure systemFailure(int error)
{
    return Failure(QString::fromLocal8Bit(std::strerror(error)));
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A stream grows by this much between two checks of the memory left.
constexpr size_t kStreamCheckBytes = size_t(64) << 20;

TextMark markOf(const unsigned char* b, qint64 length)
{
    if (length >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
        return TextMark::Utf32Le;
    if (length >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
        return TextMark::Utf32Be;
    if (length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return TextMark::Utf8;
    if (length >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return TextMark::Utf16Le;
    if (length >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return TextMark::Utf16Be;
    return TextMark::None;
}

} // namespace

bool FileStamp::operator==(const FileStamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size
        && sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

TextFile::TextFile(const QString& path, const std::atomic<bool>* cancelled, qint64 headBytes,
    const std::function<void()>& beforeStream)
{
    struct stat info { };
    fd_ = openForReading(path, info);
    if (S_ISREG(info.st_mode))
        stamp_ = FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    // The system states a size of 0 for the files under /proc, which hold text all the same:
    // such a file is read to its end at once, as a stream is.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        size_ = info.st_size;
    } else {
        try {
            if (beforeStream)
                beforeStream();
            readStreamWhole(cancelled);
        } catch (...) {
            ::close(fd_);
            throw;
        }
    }
    unsigned char head[4] = {0, 0, 0, 0};
    if (stream_) {
        mark_ = markOf(head, read(0, reinterpret_cast<char*>(head), 4));
        return;
    }
    try {
        const qint64 headSize = std::min(size_, std::max(headBytes, kLongestMark));
        head_ = std::make_unique_for_overwrite<char[]>(size_t(headSize));
        headSize_ = readFromSystem(0, head_.get(), headSize);
    } catch (...) {
        ::close(fd_);
        throw;
    }
    std::memcpy(head, head_.get(), size_t(std::min<qint64>(headSize_, 4)));
    mark_ = markOf(head, std::min<qint64>(headSize_, 4));
}

TextFile::~TextFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TextFile::readStreamWhole(const std::atomic<bool>* cancelled)
{
    stream_ = std::make_unique<std::string>();
    std::string& bytes = *stream_;
    size_t filled = 0;
    size_t checkedUpTo = 0;
    bytes.resize(size_t(1) << 16);
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() >= checkedUpTo) {
                // Growing doubles what is held; ask first whether that will fit.
                if (!memoryPolicy::mayTake(qint64(bytes.size()) * 2))
                    throw systemFailure(ENOMEM);
                checkedUpTo = bytes.size() + kStreamCheckBytes;
            }
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t got = ::read(fd_, bytes.data() + filled, bytes.size() - filled);
        if (got > 0) {
            filled += size_t(got);
            continue;
        }
        if (got == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            throw systemFailure(errno);
        // The writer has not written more yet: wait for it, looking now and then whether the
        // run was stopped.
        pollfd ready{fd_, POLLIN, 0};
        while (::poll(&ready, 1, 10) == 0) {
            if (cancelled && cancelled->load(std::memory_order_relaxed))
                throw Failure(QStringLiteral("Stopped"));
        }
    }
    bytes.resize(filled);
    size_ = qint64(filled);
}

qint64 TextFile::markLength() const
{
    switch (mark_) {
    case TextMark::None:
        return 0;
    case TextMark::Utf8:
        return 3;
    case TextMark::Utf16Le:
    case TextMark::Utf16Be:
        return 2;
    case TextMark::Utf32Le:
    case TextMark::Utf32Be:
        return 4;
    }
    return 0;
}

qint64 TextFile::read(qint64 offset, char* out, qint64 count) const
{
    if (offset >= size_ || count <= 0)
        return 0;
    count = std::min(count, size_ - offset);
    if (stream_) {
        std::memcpy(out, stream_->data() + offset, size_t(count));
        return count;
    }
    if (offset + count <= headSize_) {
        std::memcpy(out, head_.get() + offset, size_t(count));
        return count;
    }
    return readFromSystem(offset, out, count);
}

qint64 TextFile::readFromSystem(qint64 offset, char* out, qint64 count) const
{
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, out + done, size_t(count - done), off_t(offset + done));
        if (got > 0) {
            done += got;
            continue;
        }
        if (got == 0)
            break; // the file was cut short since it was opened
        if (errno == EINTR)
            continue;
        throw systemFailure(errno);
    }
    return done;
}

LineRule TextFile::lineRule() const
{
    if (mark_ != TextMark::Utf8)
        return LineRule::Stream;
    // CR and LF are single bytes that no other character's UTF-8 holds, so the raw bytes tell.
    // Scanned a piece at a time in a buffer on the stack: it stays in the cache, and a run over
    // many files neither allocates nor faults in a buffer for each.
    constexpr qint64 kScanBytes = qint64(64) << 10;
    char scan[kScanBytes + 1];
    char carried = 0;
    for (qint64 offset = 3; offset < size_;) {
        scan[0] = carried;
        const qint64 got = read(offset, scan + 1, kScanBytes);
        if (got <= 0)
            break;
        const std::string_view bytes(scan, size_t(got) + 1);
        if (bytes.find("\r\n") != std::string_view::npos)
            return LineRule::CrLf;
        carried = bytes.back();
        offset += got;
    }
    return LineRule::Lf;
}

} // namespace strandel
