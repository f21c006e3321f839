/*
 * While its lock flag is set, swallows the mouse, wheel, key, context-menu and drop events of a
 * scroll-area list; other events, painting among them, pass on.
 */
#include "app/ListInputLock.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

namespace strandel {

ListInputLock::ListInputLock(QAbstractScrollArea* view)
    : QObject(view)
{
    // Mouse and wheel input goes to the viewport and the scroll bars, not to the view itself, so
    // all four objects are filtered.
    for (QObject* target : {static_cast<QObject*>(view), static_cast<QObject*>(view->viewport()),
             static_cast<QObject*>(view->horizontalScrollBar()), static_cast<QObject*>(view->verticalScrollBar())})
        target->installEventFilter(this);
}

bool ListInputLock::eventFilter(QObject* watched, QEvent* event)
{
    if (locked_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace strandel
