#include "app/HoverPointer.h"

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

} // namespace strandel
