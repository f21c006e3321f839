/*
 * Holds test doubles that record each call in public lists. They answer from queues or fields the
 * test sets beforehand, and fall back to a default answer once a queue is empty. The message
 * boxes, file dialogs, settings store, clipboard, shell and event loop work wholly in memory.
 * FakeSaveFileSystem passes its calls on to SaveFileSystem, but it can refuse to create files, cap
 * the bytes written or report a chosen free space.
 */
#include "support/Fakes.h"

#include <cerrno>

#include <fcntl.h>

namespace strandel::testing {

MessageAnswer FakeMessageBoxes::show(const QString& text, const QString& title, MessageIcon icon,
                                     MessageButtons buttons)
{
    // The box is recorded before onShow runs, so the callback sees it as shown.back().
    shown.push_back({text, title, icon, buttons});
    if (onShow)
        onShow(shown.back());
    // A box with only Ok never uses a queued answer. Any other buttons take the next yes/no
    // answer, and an empty queue answers No.
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    bool yes = false;
    if (!yesNoAnswers.empty()) {
        yes = yesNoAnswers.front();
        yesNoAnswers.pop_front();
    }
    return yes ? MessageAnswer::Yes : MessageAnswer::No;
}

QString FakeMessageBoxes::input(const QString& prompt, const QString& defaultAnswer)
{
    prompts.push_back({prompt, defaultAnswer});
    // Once the queued answers are used up, every prompt gets an empty string.
    if (inputAnswers.empty())
        return QString();
    QString answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
}

QStringList FakeMessageBoxes::texts() const
{
    QStringList all;
    for (const Shown& box : shown)
        all << box.text;
    return all;
}

QStringList FakeMessageBoxes::errorReports() const
{
    QStringList reports;
    for (const Shown& box : shown) {
        // Only boxes titled exactly kErrorReportTitle count as error reports.
        if (box.title == QLatin1String(kErrorReportTitle))
            reports << box.text;
    }
    return reports;
}

namespace {
template <typename T>
T takeFront(std::deque<T>& queue)
{
    // An empty queue gives a default-made value, which is an empty list or an empty string.
    if (queue.empty())
        return T();
    T value = queue.front();
    queue.pop_front();
    return value;
}
}  // namespace

QStringList FakeFileDialogs::openFiles(const QString& title, const QString& filter)
{
    calls.push_back({QStringLiteral("open"), title, filter});
    return takeFront(openAnswers);
}

QString FakeFileDialogs::saveFile(const QString& title, const QString& filter)
{
    calls.push_back({QStringLiteral("save"), title, filter});
    return takeFront(saveAnswers);
}

QString FakeFileDialogs::browseForFolder(const QString& title, const QString& startFolder)
{
    calls.push_back({QStringLiteral("folder"), title, startFolder});
    return takeFront(folderAnswers);
}

QString FakeSettingsStore::get(const QString& key, const QString& defaultValue)
{
    return values.value(key, defaultValue);
}

void FakeSettingsStore::save(const QString& key, const QString& value)
{
    values.insert(key, value);
    // writes keeps every save in order, repeats of a key included, while values holds only the
    // latest value.
    writes.emplace_back(key, value);
}

bool FakeClipboard::clear()
{
    ++attempts;
    // The next failuresLeft calls to clear or setText fail and leave the contents as they were.
    // attempts counts those failures too.
    if (failuresLeft > 0) {
        --failuresLeft;
        return false;
    }
    text.clear();
    hasText = false;
    return true;
}

bool FakeClipboard::setText(const QString& newText)
{
    ++attempts;
    if (failuresLeft > 0) {
        --failuresLeft;
        return false;
    }
    text = newText;
    hasText = true;
    return true;
}

bool FakeShell::openFolder(const QString& path)
{
    openedFolders << path;
    return true;
}

bool FakeShell::openInSpreadsheet(const QString& workbookPath)
{
    openedWorkbooks << workbookPath;
    return true;
}

DesktopApplication FakeShell::defaultApplication(const QString& path)
{
    applicationAskedFor << path;
    return application;
}

bool FakeShell::startProgram(const QString& program, const QStringList& arguments)
{
    started << (QStringList{program} + arguments);
    return !startFails;
}

void FakeEventLoop::runEvents()
{
    ++yields;
    if (onYield) {
        const UserEvents userEvents(*this);
        // The count passed to onYield includes this call, so the first yield passes 1.
        onYield(yields);
    }
}

int FakeSaveFileSystem::open(const QByteArray& path, int flags, mode_t mode)
{
    // Only opens that may create a file fail, with EACCES. Opening an existing file without
    // O_CREAT still goes through.
    if (refuseNewFiles && (flags & O_CREAT)) {
        errno = EACCES;
        return -1;
    }
    return SaveFileSystem::open(path, flags, mode);
}

ssize_t FakeSaveFileSystem::write(int fd, const char* data, size_t size)
{
    // A negative roomLeft means no cap. Otherwise writes are cut to the room left: with 3 bytes of
    // room, a 10-byte write writes at most 3, and the next write fails with ENOSPC.
    if (roomLeft < 0)
        return SaveFileSystem::write(fd, data, size);
    if (roomLeft == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = SaveFileSystem::write(fd, data, std::min(size, size_t(roomLeft)));
    if (written > 0)
        roomLeft -= written;
    return written;
}

qint64 FakeSaveFileSystem::freeBytes(const QByteArray& path)
{
    // A negative freeSpace reports the real free space.
    return freeSpace >= 0 ? freeSpace : SaveFileSystem::freeBytes(path);
}

int FakeSaveFileSystem::close(int fd)
{
    ++closes;
    return SaveFileSystem::close(fd);
}

}  // namespace strandel::testing
