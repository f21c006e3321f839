#pragma once

#include "platform/Desktop.h"
#include "platform/SaveFileSystem.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace strandel {

// Where a save writes, and the writing itself. A regular file (or a new one) is written as a
// new file beside the target that replaces it only when complete; when the folder refuses new
// files but the target may be written, the target is written in place; a FIFO or device is
// written as it is, a FIFO opened without waiting for a reader. The bytes go to the system on a
// thread of their own, one buffer while the next fills, so that neither the kernel's copy nor a
// slow, full or stalled device holds the event loop. Failures throw FileSystemFailure with the
// system's own text.
class SaveTarget {
public:
    enum class Kind { Replacement, InPlace, Direct };

    SaveTarget(SaveFileSystem& files, EventLoop& events);
    // A target not committed is discarded.
    ~SaveTarget();
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    // Opens path for a file of `size` bytes. Returns what to tell the user when nothing may be
    // written (no room on the device, no program reading the FIFO); nothing is written then.
    std::optional<QString> open(const QString& path, qint64 size);
    Kind kind() const { return kind_; }

    // The buffer being filled; handOver() gives it to the writing thread once that has written
    // the one before, letting events run meanwhile.
    QByteArray& buffer() { return filling_; }
    void handOver();
    // Writes what is left and puts the file in place, beside the event loop. A stop asked for
    // before the file is in place ends it there, and the new file is discarded.
    void commit();
    // Stops writing; a new file is removed, so an old file stays as it was.
    void discard();

private:
    void writeLoop();
    void waitUntilWritten();
    void stopThread();
    bool createBeside(const QByteArray& target, mode_t mode);

    SaveFileSystem& files_;
    EventLoop& events_;
    Kind kind_ = Kind::Replacement;
    int fd_ = -1;
    bool nonBlocking_ = false;
    QByteArray target_;
    QByteArray newFile_;
    QByteArray filling_;

    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    QByteArray writing_;
    bool pending_ = false;
    bool quit_ = false;
    int writeError_ = 0;
};

// The texts told in place of "Done." when a save writes nothing or may have left a file incomplete
// (its writing in place failed or was stopped).
QString noRoomMessage(const QString& path, qint64 needed, qint64 free);
QString noReaderMessage(const QString& path);
QString writtenInPlaceMessage(const QString& path);
QString stoppedInPlaceMessage(const QString& path);

} // namespace strandel
