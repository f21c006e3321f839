#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace strandel {

// How a file's text is decoded, from its byte-order mark (the first rows that match, in the
// order CheckByteOrderMark tests them). None is the "ANSI" decoding: UTF-8 where the bytes are
// valid UTF-8, each byte of an invalid sequence as its Windows-1252 character.
enum class TextMark { None, Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

// Where a file's lines end.
// - Stream: the text stream's rule (no mark, UTF-16 and UTF-32): a line ends at LF, a CR just
//   before that LF is dropped, a terminator at the very end adds no further line.
// - CrLf, Lf: a UTF-8-marked file splits at every CR LF when its text holds one, else at every
//   LF; a break at the very end gives a final empty line.
// Every rule gives an empty text one empty line.
enum class LineRule { Stream, CrLf, Lf };

// What identifies a regular file's content as the run saw it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileStamp& other) const;
};

// The stamp of the file at path now, or nothing when it cannot be looked up.
std::optional<FileStamp> stampOf(const QString& path);

// One file opened for reading, once, from one descriptor. Opening never blocks: a FIFO with no
// writer gives nothing. A FIFO, a pipe or a socket is read whole when it is opened, until its
// writer closes (the memory left is checked every 64 MB, and `cancelled` is looked at while it
// waits), so that nothing of it is read twice or lost. A regular file is read up to the size it
// had when it was opened, however it grows. A folder fails with "Is a directory", a device with
// kDeviceNotRead. Failures are thrown as Failure with the system's own text.
class TextFile {
public:
    // headBytes: the bytes of a regular file read at open and kept (see kHeadBytes).
    // beforeStream runs, if given, before a file that is read whole when opened is read.
    explicit TextFile(const QString& path, const std::atomic<bool>* cancelled = nullptr, qint64 headBytes = kHeadBytes,
        const std::function<void()>& beforeStream = {});
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Read whole when opened: a FIFO, a pipe, a socket, or a file whose stated size is 0.
    bool isStream() const { return stream_ != nullptr; }
    // Bytes of the file, the mark included.
    qint64 size() const { return size_; }
    // The stamp of a regular file as it was opened.
    const std::optional<FileStamp>& stamp() const { return stamp_; }
    TextMark mark() const { return mark_; }
    qint64 markLength() const;
    // UnicodeBomFound and Utf8BomFound as the byte-order-mark check of this file sets them.
    bool unicodeMark() const { return mark_ != TextMark::None && mark_ != TextMark::Utf8; }
    bool utf8Mark() const { return mark_ == TextMark::Utf8; }

    // A regular file's first bytes, read at open for its mark, are kept: a read that lies within
    // them (a small file whole; the first read of a search of first lines, whose opener asks for
    // a head of that read after a mark of up to 4 bytes) takes no second call of the system.
    static constexpr qint64 kLongestMark = 4;
    static constexpr qint64 kHeadBytes = (qint64(16) << 10) + kLongestMark;

    // Reads the bytes [offset, offset + count) that lie within the file into out; returns how
    // many. Safe from several threads at once. Throws Failure when the system fails the read.
    qint64 read(qint64 offset, char* out, qint64 count) const;

    // The file's line rule. A UTF-8-marked file's text is scanned for a CR LF (to the first one).
    LineRule lineRule() const;

private:
    void readStreamWhole(const std::atomic<bool>* cancelled);
    qint64 readFromSystem(qint64 offset, char* out, qint64 count) const;

    int fd_ = -1;
    qint64 size_ = 0;
    std::optional<FileStamp> stamp_;
    TextMark mark_ = TextMark::None;
    std::unique_ptr<std::string> stream_;
    std::unique_ptr<char[]> head_;
    qint64 headSize_ = 0;
};

} // namespace strandel
