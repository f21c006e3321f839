#pragma once

#include "platform/Desktop.h"
#include "platform/SaveFileSystem.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace strandel {

class Guarded;

struct SaveOutcome {
    bool written = false;
    // What to tell the user in place of "Done." beside any error report: why nothing was written
    // (no room on the device, no program reading a FIFO), or that a file written in place may be
    // incomplete.
    QString notice;
};

// What a save's target path leads to, the one answer every export acts on. Links are followed to
// the end: a file, or a new one, is made at the link's final target, so the link stays. A FIFO
// or a device (a terminal is a character device) is opened through the path as given, which also
// reaches the pipes of /proc/self/fd. Throws FileSystemFailure when the path cannot be looked at
// (no permission, a loop of links, a parent that is not a folder).
struct TargetPlace {
    enum class Kind { Missing, File, Folder, Fifo, Device, Other };
    Kind kind = Kind::Missing;
    QByteArray path;
    // Of what the path leads to; only for a place that exists.
    struct stat status {};
};
TargetPlace findTarget(const QByteArray& path);

// Where a save writes, and the writing itself. A regular file (or a new one) is written as a
// new file beside the target that replaces it only when complete and takes over its mode, owner
// and group (as far as the system permits); when the folder refuses new files but the target may
// be written, the target is written in place; a FIFO or device is written as it is, from its
// start and without seeking, a FIFO opened without waiting for a reader. Nothing but the new
// file beside the target is ever removed. The bytes go to the system on a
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

    // Opens path for a file of `size` bytes, or, with exactSize, of at most `size` bytes and of
    // exactSize() bytes, asked for only when `size` would not fit. Returns what to tell the user
    // when nothing may be written (no room on the device, no program reading the FIFO); nothing
    // is written then.
    std::optional<QString> open(const QString& path, qint64 size, const std::function<qint64()>& exactSize = {});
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
    bool createBeside(const QByteArray& target, const struct stat* replaced);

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

// Writes the file at source to target through a SaveTarget, for an export that is made whole in a
// private folder first. A failure is reported once, at statement `line` of guard. A stop leaves
// the target as it was, unless it was being written in place: the outcome then tells that it may
// be incomplete.
SaveOutcome copyFileToTarget(Guarded& guard, int line, const QString& source, const QString& target, SaveTarget& place);

} // namespace strandel
