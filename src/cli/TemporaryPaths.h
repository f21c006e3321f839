#pragma once

#include "platform/SaveFileSystem.h"

#include <QByteArray>

namespace strandel {

// The work files and folders of the run that are not yet in place (the new file of a save, the
// private folder of a workbook). They are kept where a signal handler can reach them without
// allocating, so that a second stop signal, which ends the program at once, removes them first.
namespace temporaryPaths {

void add(const QByteArray& path);
void forget(const QByteArray& path);
// Removes every path still held: files first, then folders. Safe in a signal handler.
void removeAllNow();

} // namespace temporaryPaths

// The real system calls of a save, holding each new file it creates among the temporary paths
// until it is renamed into place or removed.
class TrackedSaveFileSystem : public SaveFileSystem {
public:
    int open(const QByteArray& path, int flags, mode_t mode) override;
    int rename(const QByteArray& from, const QByteArray& to) override;
    int unlink(const QByteArray& path) override;
};

} // namespace strandel
