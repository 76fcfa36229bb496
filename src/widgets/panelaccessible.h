#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

class Panel;

// The panel as screen readers see it: a window named by its title, holding its controls in
// stacking order; a point is answered with the control the pointer would reach there (the
// topmost, where the buttons lie over the animation).
class PanelAccessible : public QAccessibleWidget
{
public:
    explicit PanelAccessible(Panel *panel);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    QWidgetList controls() const;
};
