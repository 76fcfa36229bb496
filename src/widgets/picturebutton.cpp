/*
 * Cuts the picture file down to one see-through pixmap whenever the path or the image count is
 * set, so painting only has to place it. The two setters may come in either order, since each
 * recuts from the stored strip. Painting goes from bevel to picture to focus line, following the
 * button's state at that moment. Return and repeated hints are handled here, and other events go
 * on to QAbstractButton.
 */
#include "picturebutton.h"

#include "bevel.h"

#include <algorithm>

#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>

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
    QImageReader reader(path, "BMP");
    // With detection off, a file in another format fails to load even if its content could be
    // recognised.
    reader.setAutoDetectImageFormat(false);
    m_strip = reader.read();
    // An empty path is a way to clear the picture, so it gives no warning.
    if (m_strip.isNull() && !path.isEmpty())
        qWarning("glimo: cannot read the picture %s", qPrintable(path));
    cutPicture();
}

void PictureButton::setImageCount(int count)
{
    // The count divides the strip's width, so it must not be zero.
    m_imageCount = qMax(1, count);
    cutPicture();
}

// The first image of the strip, see-through wherever it has its bottom-left pixel's colour.
void PictureButton::cutPicture()
{
    m_picture = QPixmap();
    if (!m_strip.isNull()) {
        // A strip 60 pixels wide with 3 images gives a 20-pixel cut. The 32-bit format lets the
        // loop below treat each scan line as QRgb values.
        QImage image = m_strip.copy(0, 0, m_strip.width() / m_imageCount, m_strip.height())
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Read before the loop, which clears this pixel too.
        const QRgb key = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::replace(line, line + image.width(), key, QRgb(0));
        }
        m_picture = QPixmap::fromImage(std::move(image));
    }
    update();
}

QPoint PictureButton::picturePosition() const
{
    // An odd gap puts the spare pixel at the left and top: 21 inside less a 16-pixel picture
    // leaves 5, so 3 before it and 2 after.
    const QSize inner = size() - QSize(2 * FrameWidth, 2 * FrameWidth);
    return {FrameWidth + (inner.width() - m_picture.width() + 1) / 2,
            FrameWidth + (inner.height() - m_picture.height() + 1) / 2};
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Bevel::drawButton(painter, rect(), palette(), isDown());
    // On a scaled display each of the picture's pixels is a block of whole device pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!m_picture.isNull())
        painter.drawPixmap(picturePosition() + (isDown() ? QPoint(1, 1) : QPoint()), m_picture);
    if (showsFocusMark())
        Bevel::drawDottedOutline(painter, focusMarkRect(), palette().color(QPalette::ButtonText));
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
    // Return clicks on the press itself, and the repeats of a held key are dropped, so holding it
    // clicks once.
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
