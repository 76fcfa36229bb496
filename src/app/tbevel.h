#pragma once

#include <QWidget>

// The raised double line around the panel. Draws its lines only.
class TBevel : public QWidget
{
    Q_OBJECT

public:
    explicit TBevel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
