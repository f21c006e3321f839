#pragma once

#include "platform/Desktop.h"
#include "platform/qt/QtDesktop.h"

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

// Statement line of a window's Form_Load tests whether "HAND-M.CUR" is beside the program,
// statement line + 2 makes it the window's custom pointer. The file is read once, by the first
// window that asks; the others share the pointer.
void useHandPointer(Guarded& guard, int line, WidgetPointer& pointer);

} // namespace strandel
