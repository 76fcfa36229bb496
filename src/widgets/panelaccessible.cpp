/*
 * Answers questions about the window's children from a list built afresh on each call, so that
 * count, index and hit test follow the same rule and controls added or restacked later are seen.
 */
#include "panelaccessible.h"

#include "panel.h"

PanelAccessible::PanelAccessible(Panel *panel) : QAccessibleWidget(panel, QAccessible::Window)
{
}

QWidgetList PanelAccessible::controls() const
{
    QWidgetList controls;
    for (QWidget *control : widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A child that is a window of its own, such as a dialog, is not part of the panel's
        // surface.
        if (!control->isWindow())
            controls.append(control);
    }
    return controls;
}

int PanelAccessible::childCount() const
{
    return int(controls().size());
}

QAccessibleInterface *PanelAccessible::child(int index) const
{
    const QWidgetList list = controls();
    return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
}

int PanelAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    return int(controls().indexOf(qobject_cast<QWidget *>(child->object())));
}

QAccessibleInterface *PanelAccessible::childAt(int x, int y) const
{
    QWidget *hit = widget()->childAt(widget()->mapFromGlobal(QPoint(x, y)));
    // The hit may lie deep inside a control, so climb to the panel's direct child.
    while (hit && hit->parentWidget() != widget())
        hit = hit->parentWidget();
    return hit && controls().contains(hit) ? QAccessible::queryAccessibleInterface(hit) : nullptr;
}
