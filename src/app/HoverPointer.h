#pragma once

#include "platform/Desktop.h"

#include <QObject>

class QWidget;

namespace strandel {

// The pointer rule of every window: moving over a command button shows the custom pointer,
// moving over the window's background, a frame or the results list the default one; the busy
// pointer is never replaced. A button keeps its hover moves, so that they do not reach the
// window behind it.
class HoverPointer : public QObject {
public:
    // Watches the window's own background.
    HoverPointer(QWidget* window, PointerControl& pointer);
    // Watches a button, a frame or a list's viewport of the window.
    void watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PointerControl& pointer_;
};

} // namespace strandel
