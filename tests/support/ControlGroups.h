#pragma once

#include <QByteArray>
#include <QString>

namespace strandel::testing {

// A memory limit set on a control group made for a test, and a group below it for the process
// under test, where the system lets this process make groups: on a cgroup v2 tree with the
// memory controller, at its root; on a cgroup v1 memory tree, below this process's own group.
// Both groups are removed at the end (a group can go once no process is left in it).
struct LimitedGroups {
    explicit LimitedGroups(qint64 limit);
    ~LimitedGroups();
    LimitedGroups(const LimitedGroups&) = delete;
    LimitedGroups& operator=(const LimitedGroups&) = delete;

    // Moves the calling process into the leaf group; safe between fork and exec. False when the
    // system refuses.
    bool joinLeaf() const;

    // The group with the limit, and the group below it; empty when they could not be made, and
    // whyNot then says what failed.
    QString parent;
    QString leaf;
    QString whyNot;

private:
    void make(const QString& folder, const char* setting, qint64 limit, bool version2);
    QByteArray leafProcesses_;
};

} // namespace strandel::testing
