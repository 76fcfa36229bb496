#include "bevel.h"

#include <QPainter>

Bevel::Bevel(QWidget *parent) : QWidget(parent) {}

static void drawOutline(QPainter &painter, const QColor &color, QPoint topLeft, QPoint bottomRight)
{
    painter.setPen(color);
    painter.drawLine(topLeft.x(), topLeft.y(), bottomRight.x(), topLeft.y());
    painter.drawLine(bottomRight.x(), topLeft.y(), bottomRight.x(), bottomRight.y());
    painter.drawLine(topLeft.x(), bottomRight.y(), bottomRight.x(), bottomRight.y());
    painter.drawLine(topLeft.x(), topLeft.y(), topLeft.x(), bottomRight.y());
}

void Bevel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    drawOutline(painter, palette().color(QPalette::Dark), {1, 1}, {w - 1, h - 1});
    drawOutline(painter, palette().color(QPalette::Light), {0, 0}, {w - 2, h - 2});
}
