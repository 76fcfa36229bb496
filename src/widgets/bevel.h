#pragma once

#include <QWidget>

// The raised double line around the panel. Draws its lines only.
class Bevel : public QWidget
{
    Q_OBJECT

public:
    explicit Bevel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
