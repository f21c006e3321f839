#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace strandel {

// The system calls of a save, each as POSIX makes it (a failure returns -1 and leaves errno
// set), behind one interface so that a test can stand in a full device, a folder that refuses
// new files or a failing write where the real system would need root or a device to show them.
class SaveFileSystem {
public:
    virtual ~SaveFileSystem() = default;
    virtual int open(const QByteArray& path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const char* data, size_t size);
    virtual int close(int fd);
    virtual int rename(const QByteArray& from, const QByteArray& to);
    virtual int unlink(const QByteArray& path);
    // The bytes an unprivileged user may still write on the device that holds path.
    virtual qint64 freeBytes(const QByteArray& path);

    // The real system.
    static SaveFileSystem& real();
};

} // namespace strandel
