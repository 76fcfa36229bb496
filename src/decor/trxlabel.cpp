/*
 * Paints the label's whole area with its palette's window brush.
 */
#include "trxlabel.h"

#include <QPainter>

TRxLabel::TRxLabel(QWidget *parent) : QWidget(parent) {}

void TRxLabel::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), palette().window());
}
