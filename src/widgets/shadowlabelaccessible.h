#pragma once

#include <QAccessibleWidget>

class ShadowLabel;

// A shadowed label as screen readers see it: static text, named by its caption.
class ShadowLabelAccessible : public QAccessibleWidget
{
public:
    explicit ShadowLabelAccessible(ShadowLabel *label);

    QString text(QAccessible::Text t) const override;
};
