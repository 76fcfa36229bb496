/*
 * Describes a picture button to assistive tools and lets them press it, leaving what it does not
 * answer itself to QAccessibleWidget.
 */
#include "picturebuttonaccessible.h"

#include "picturebutton.h"

PictureButtonAccessible::PictureButtonAccessible(PictureButton *button)
    : QAccessibleWidget(button, QAccessible::PushButton)
{
}

PictureButton *PictureButtonAccessible::button() const
{
    return static_cast<PictureButton *>(widget());
}

QString PictureButtonAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        // The hint stands in for a missing name, since a picture alone gives a screen reader
        // nothing to say.
        return button()->accessibleName().isEmpty() ? button()->toolTip() : button()->accessibleName();
    case QAccessible::Description:
        return button()->accessibleDescription();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State PictureButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = button()->isPressedLook();
    return state;
}

QStringList PictureButtonAccessible::actionNames() const
{
    // Names listed here must be ones doAction accepts; the inherited ones are passed back to the
    // base class there.
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
}

void PictureButtonAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction())
        button()->click();
    else
        QAccessibleWidget::doAction(actionName);
}
