#pragma once

#include <QAccessibleWidget>

class PictureButton;

// A picture button as screen readers see it: a push button named by its accessible name, or
// else by its hint, whose Press action clicks it.
class PictureButtonAccessible : public QAccessibleWidget
{
public:
    explicit PictureButtonAccessible(PictureButton *button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    PictureButton *button() const;
};
