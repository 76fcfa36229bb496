#include "picturebutton.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace {
constexpr int FrameWidth = 2;
}

PictureButton::PictureButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void PictureButton::setPicture(const QString &path)
{
    m_picturePath = path;
    m_imageRead = false;
    update();
}

void PictureButton::setImageCount(int count)
{
    m_imageCount = qMax(1, count);
    m_imageRead = false;
    update();
}

const QImage &PictureButton::shownImage() const
{
    if (m_imageRead)
        return m_image;
    m_imageRead = true;
    m_image = QImage();
    QImageReader reader(m_picturePath, "BMP");
    reader.setAutoDetectImageFormat(false);
    const QImage strip = reader.read();
    if (strip.isNull()) {
        if (!m_picturePath.isEmpty())
            qWarning("glimo: cannot read the picture %s", qPrintable(m_picturePath));
        return m_image;
    }
    QImage image = strip.copy(0, 0, strip.width() / m_imageCount, strip.height())
                       .convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key)
                line[x] = 0;
        }
    }
    m_image = image;
    return m_image;
}

QPoint PictureButton::picturePosition() const
{
    const QSize inner = size() - QSize(2 * FrameWidth, 2 * FrameWidth);
    const QImage &image = shownImage();
    return {FrameWidth + (inner.width() - image.width() + 1) / 2,
            FrameWidth + (inner.height() - image.height() + 1) / 2};
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QBrush face = palette().button();
    qDrawWinButton(&painter, rect(), palette(), isDown(), &face);
    const QImage &image = shownImage();
    if (!image.isNull())
        painter.drawImage(picturePosition() + (isDown() ? QPoint(1, 1) : QPoint()), image);
    if (showsFocusMark()) {
        // Every other pixel of the line, as the classic focus mark draws it.
        painter.setPen(palette().color(QPalette::ButtonText));
        const QRect mark = focusMarkRect();
        for (int x = mark.left(); x <= mark.right(); x += 2) {
            painter.drawPoint(x, mark.top());
            painter.drawPoint(x, mark.bottom());
        }
        for (int y = mark.top(); y <= mark.bottom(); y += 2) {
            painter.drawPoint(mark.left(), y);
            painter.drawPoint(mark.right(), y);
        }
    }
}

QRect PictureButton::focusMarkRect() const
{
    return rect().adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth);
}

bool PictureButton::showsFocusMark() const
{
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool returnKey = key == Qt::Key_Return || key == Qt::Key_Enter;
    // A key that uses the focus shows where it is, as Tab does.
    if ((returnKey || key == Qt::Key_Space || key == Qt::Key_Select)
        && !window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        update();
    }
    if (!returnKey)
        QAbstractButton::keyPressEvent(event);
    else if (!event->isAutoRepeat())
        click();
}

bool PictureButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // The hint shows once each time the pointer comes onto the button.
        if (m_hintShown)
            return true;
        m_hintShown = !toolTip().isEmpty();
        break;
    case QEvent::Leave:
        m_hintShown = false;
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}
