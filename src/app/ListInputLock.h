#pragma once

#include <QObject>

class QAbstractScrollArea;

namespace strandel {

// Makes a list view ignore the mouse and keyboard while locked. Cheap to switch, so a command
// can lock the list for every line it tests without repainting it each time.
class ListInputLock : public QObject {
    Q_OBJECT
public:
    explicit ListInputLock(QAbstractScrollArea* view);
    void setLocked(bool locked) { locked_ = locked; }
    bool isLocked() const { return locked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool locked_ = false;
};

} // namespace strandel
