/*
 * Sets up memory control groups for a test. It finds a cgroup v2 or v1 memory mount in
 * /proc/self/mountinfo, makes a group holding the limit and a "leaf" group below it, and the
 * destructor removes both, leaf first. The constructor does all the setup and stops at the first
 * failure, recording it in whyNot. parent and leaf are set only as far as setup got, so the
 * destructor removes just what was made. joinLeaf writes to the leaf's cgroup.procs path, stored
 * as bytes when the leaf is made, so it needs only open, write and close.
 */
#include "support/ControlGroups.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace strandel::testing {

namespace {

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

QString textOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

LimitedGroups::LimitedGroups(qint64 limit)
{
    QString v2Mount;
    QString v1Mount;
    // In a mountinfo line, index 3 before " - " is the root within the filesystem and index 4 is
    // the mount point. After " - " come the type, the source and the super options, where a v1
    // tree names its controllers.
    for (const QString& line : textOf(QStringLiteral("/proc/self/mountinfo")).split(u'\n')) {
        const QStringList sides = line.split(QStringLiteral(" - "));
        if (sides.size() != 2)
            continue;
        const QStringList before = sides[0].split(u' ');
        const QStringList after = sides[1].split(u' ');
        if (before.size() < 5 || after.size() < 3 || before[3] != u"/")
            continue;
        if (after[0] == u"cgroup2")
            v2Mount = before[4];
        else if (after[0] == u"cgroup" && after[2].split(u',').contains(u"memory"))
            v1Mount = before[4];
    }
    // The process id in the name keeps test processes running at the same time apart.
    const QString name = QStringLiteral("/strandel-limit-test-%1").arg(::getpid());
    if (!v2Mount.isEmpty() && textOf(v2Mount + "/cgroup.controllers").simplified().split(u' ').contains(u"memory")) {
        if (!writeFile(v2Mount + "/cgroup.subtree_control", "+memory")) {
            whyNot = "the memory controller cannot be enabled below " + v2Mount;
            return;
        }
        make(v2Mount + name, "memory.max", limit, true);
    } else if (!v1Mount.isEmpty()) {
        QString own;
        // Each line reads "id:controllers:path". The memory hierarchy's path places the new group
        // below this process's own group, and a path of "/" leaves own empty.
        for (const QString& line : textOf(QStringLiteral("/proc/self/cgroup")).split(u'\n')) {
            const QStringList fields = line.split(u':');
            if (fields.size() == 3 && fields[1].split(u',').contains(u"memory") && fields[2] != u"/")
                own = fields[2];
        }
        make(v1Mount + own + name, "memory.limit_in_bytes", limit, false);
    } else {
        whyNot = QStringLiteral("no control group tree with the memory controller is mounted");
    }
}

LimitedGroups::~LimitedGroups()
{
    // The leaf goes first because rmdir fails on a group that still has child groups.
    if (!leaf.isEmpty())
        QDir().rmdir(leaf);
    if (!parent.isEmpty())
        QDir().rmdir(parent);
}

void LimitedGroups::make(const QString& folder, const char* setting, qint64 limit, bool version2)
{
    if (!QDir().mkdir(folder)) {
        whyNot = "this process may not make the control group " + folder;
        return;
    }
    // parent is set straight after mkdir, so the destructor removes it even if a later step fails.
    parent = folder;
    if (!writeFile(folder + u'/' + QLatin1String(setting), QByteArray::number(limit))) {
        whyNot = "the limit of " + folder + " cannot be set";
        return;
    }
    if (version2 && !writeFile(folder + "/cgroup.subtree_control", "+memory")) {
        whyNot = "the memory controller cannot be enabled below " + folder;
        return;
    }
    if (!QDir().mkdir(folder + "/leaf")) {
        whyNot = "this process may not make the control group " + folder + "/leaf";
        return;
    }
    leaf = folder + "/leaf";
    leafProcesses_ = QFile::encodeName(leaf + "/cgroup.procs");
}

bool LimitedGroups::joinLeaf() const
{
    const int fd = ::open(leafProcesses_.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Writing "0" to cgroup.procs moves the writing process itself.
    const bool joined = ::write(fd, "0\n", 2) == 2;
    ::close(fd);
    return joined;
}

} // namespace strandel::testing
