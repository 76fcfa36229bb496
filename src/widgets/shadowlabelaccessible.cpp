/*
 * Gives screen readers the label's caption as its name unless an accessible name was set, in which
 * case that wins.
 */
#include "shadowlabelaccessible.h"

#include "shadowlabel.h"

ShadowLabelAccessible::ShadowLabelAccessible(ShadowLabel *label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{
}

QString ShadowLabelAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<ShadowLabel *>(widget())->caption();
    return QAccessibleWidget::text(t);
}
