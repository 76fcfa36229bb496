/*
 * Filters a window's events until the first pointer entry or key press, then removes itself and
 * signals; the event passes on.
 */
#include "firstapproach.h"

#include <QEvent>
#include <QWindow>

FirstApproach::FirstApproach(QWindow *window) : QObject(window)
{
    window->installEventFilter(this);
}

bool FirstApproach::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::KeyPress) {
        watched->removeEventFilter(this);
        emit approached();
    }
    return false;
}
