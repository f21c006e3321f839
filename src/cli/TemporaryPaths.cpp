/*
 * Holds up to eight paths in a fixed array of slots, so a signal handler can remove them without
 * allocating. add moves a slot's atomic state from Free to Filling to Held, and the path is read
 * only once it is fully copied. forget returns a Held slot to Free, and removeAllNow unlinks files
 * and then removes any folders left. TrackedSaveFileSystem wraps a save's calls: an exclusive
 * create adds the path, and a successful rename or unlink forgets it.
 */
#include "cli/TemporaryPaths.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace strandel {

namespace {

// A run has at most a save's new file and a workbook's folder with its file at once.
constexpr int kSlots = 8;

enum SlotState : int { Free, Filling, Held };

struct Slot {
    std::atomic<int> state{Free};
    char path[PATH_MAX]{};
};

std::array<Slot, kSlots> heldPaths;

} // namespace

namespace temporaryPaths {

void add(const QByteArray& path)
{
    // An empty path is not held, nor one with no room for its terminating NUL; when all eight
    // slots are taken, the path is not held either.
    if (path.isEmpty() || path.size() >= PATH_MAX)
        return;
    for (Slot& slot : heldPaths) {
        int expected = Free;
        // The exchange claims only a Free slot, so two callers never fill the same one.
        if (!slot.state.compare_exchange_strong(expected, Filling))
            continue;
        // The +1 copies the NUL that QByteArray keeps after its data.
        std::memcpy(slot.path, path.constData(), size_t(path.size()) + 1);
        slot.state.store(Held);
        return;
    }
}

void forget(const QByteArray& path)
{
    for (Slot& slot : heldPaths) {
        if (slot.state.load() == Held && path == slot.path) {
            slot.state.store(Free);
            return;
        }
    }
}

void removeAllNow()
{
    for (Slot& slot : heldPaths) {
        // A folder fails unlink and stays Held for the second pass.
        if (slot.state.load() == Held && ::unlink(slot.path) == 0)
            slot.state.store(Free);
    }
    for (Slot& slot : heldPaths) {
        if (slot.state.load() == Held)
            ::rmdir(slot.path);
    }
}

} // namespace temporaryPaths

int TrackedSaveFileSystem::open(const QByteArray& path, int flags, mode_t mode)
{
    const int fd = SaveFileSystem::open(path, flags, mode);
    // Only an exclusive create marks a new file of the save; opening an existing file is not
    // tracked.
    if (fd >= 0 && (flags & O_CREAT) && (flags & O_EXCL))
        temporaryPaths::add(path);
    return fd;
}

int TrackedSaveFileSystem::rename(const QByteArray& from, const QByteArray& to)
{
    const int result = SaveFileSystem::rename(from, to);
    if (result == 0)
        temporaryPaths::forget(from);
    return result;
}

int TrackedSaveFileSystem::unlink(const QByteArray& path)
{
    const int result = SaveFileSystem::unlink(path);
    // ENOENT also forgets the path, since the path is gone either way.
    if (result == 0 || errno == ENOENT)
        temporaryPaths::forget(path);
    return result;
}

} // namespace strandel
