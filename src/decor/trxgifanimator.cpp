/*
 * Fills the widget's whole area with its palette's window brush at each paint event.
 */
#include "trxgifanimator.h"

#include <QPainter>

TRxGIFAnimator::TRxGIFAnimator(QWidget *parent) : QWidget(parent) {}

void TRxGIFAnimator::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), palette().window());
}
