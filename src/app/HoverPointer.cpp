/*
 * Switches the mouse pointer as it moves over a window's widgets. HoverPointer is an event filter
 * parented to the window, and each watched widget gets mouse tracking so that plain moves arrive.
 * On Enter or MouseMove it picks the custom pointer over a push button and the default one
 * elsewhere, unless the pointer is busy.
 */
#include "app/HoverPointer.h"

#include "platform/Paths.h"
#include "reading/TextReaders.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace strandel {

HoverPointer::HoverPointer(QWidget* window, PointerControl& pointer)
    : QObject(window)
    , pointer_(pointer)
{
    watch(window);
}

void HoverPointer::watch(QWidget* widget)
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool HoverPointer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Enter && event->type() != QEvent::MouseMove)
        return false;
    const bool overButton = qobject_cast<QPushButton*>(watched) != nullptr;
    if (!pointer_.isBusy())
        pointer_.setPointer(overButton ? Pointer::Custom : Pointer::Default);
    return overButton && event->type() == QEvent::MouseMove
        && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton;
}

void useHandPointer(Guarded& guard, int line, WidgetPointer& pointer)
{
    // Both statics are set once per process, so every window shares the path and the cursor loaded
    // by the first caller. A failed load stays nullopt.
    static const QString file = programFolder() + QStringLiteral("/HAND-M.CUR");
    if (!guard.test(line, [&] { return FileExists(file); }))
        return;
    guard.step(line + 2, [&] {
        static const std::optional<QCursor> hand = loadCursorFile(file);
        if (hand)
            pointer.setCustomCursor(*hand);
    });
}

} // namespace strandel
