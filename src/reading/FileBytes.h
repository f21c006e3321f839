#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace strandel {

inline const QString kDeviceNotRead = QStringLiteral("Device file, not a text file: not read");

// Runs while a stream's writer has sent nothing more yet, every few milliseconds, and at least
// after every megabyte taken; throws (StopRequested) to end the read.
using StreamWait = std::function<void()>;

// A file's bytes as a reader takes them. Failures throw Failure with the system's description:
// - A regular file is read up to the size it had when it was opened, so that a writer that keeps
//   appending cannot hold the read; only the files of the kernel's own file systems (/proc,
//   /sys), which state no size, are read to their end. Before a file of 64 MiB or more is read
//   whole, the memory for its bytes, its text and what a command takes of it is asked for
//   (memoryPolicy::mayTake); when it is not there the read fails with "Cannot allocate memory".
// - A stream (a FIFO, a pipe, a socket, or standard input or a process substitution that is one
//   of them) is opened once and read from that one descriptor until its writer closes: what a
//   head read took of it stays here, and the next read of the same path goes on from there, so no
//   byte is lost or read twice. A FIFO that no writer holds open gives nothing at once. The
//   memory is asked for again every 64 MiB of a stream. A stream is opened without waiting, and
//   its read waits through the wait given.
// - A device is not read (kDeviceNotRead); a folder fails with "Is a directory".
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // At most the first count bytes of path.
    QByteArray head(const QString& path, qsizetype count);
    // The whole of path; a stream's bytes are then let go.
    QByteArray whole(const QString& path);
    // Lets go of the stream held since a head read, closing it.
    void release();

    StreamWait whileStreamWaits;

private:
    // The first count bytes of a regular file; nothing for a stream, which is then held (opened
    // here unless it is held already).
    std::optional<QByteArray> readUnlessStream(const QString& path, qsizetype count);
    // Reads more of the held stream, until it holds want bytes or its writer has closed.
    void extendHeld(qsizetype want);

    // The stream held since a head read: its path, its descriptor (-1 once its writer closed),
    // whether it is a socket, and what was read of it.
    std::optional<QString> heldPath_;
    int heldDescriptor_ = -1;
    bool heldIsSocket_ = false;
    QByteArray held_;
};

// Opens a file for reading without ever blocking (a FIFO with no writer opens at once), from the
// descriptor this process holds for a socket it names (/dev/stdin, /dev/fd/N). Fails for a folder
// ("Is a directory") and a device (kDeviceNotRead); info is the file's status.
int openForReading(const QString& path, struct stat& info);

// The whole of a file, read as FileBytes reads it.
QByteArray readWholeFile(const QString& path, const StreamWait& whileStreamWaits = {});

} // namespace strandel
