/*
 * Passes each save call of SaveFileSystem straight to its POSIX function, whose result and errno
 * come back unchanged; real() returns one shared instance, built on first call.
 */
#include "platform/SaveFileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace strandel {

int SaveFileSystem::open(const QByteArray& path, int flags, mode_t mode)
{
    // O_CLOEXEC keeps the descriptor from reaching any program started by exec.
    return ::open(path.constData(), flags | O_CLOEXEC, mode);
}

ssize_t SaveFileSystem::write(int fd, const char* data, size_t size)
{
    return ::write(fd, data, size);
}

int SaveFileSystem::close(int fd)
{
    return ::close(fd);
}

int SaveFileSystem::rename(const QByteArray& from, const QByteArray& to)
{
    return ::rename(from.constData(), to.constData());
}

int SaveFileSystem::unlink(const QByteArray& path)
{
    return ::unlink(path.constData());
}

qint64 SaveFileSystem::freeBytes(const QByteArray& path)
{
    struct statvfs device {};
    if (::statvfs(path.constData(), &device) != 0)
        return -1;
    // Blocks free to unprivileged users times the fragment size.
    return qint64(device.f_bavail) * qint64(device.f_frsize);
}

SaveFileSystem& SaveFileSystem::real()
{
    static SaveFileSystem system;
    return system;
}

} // namespace strandel
