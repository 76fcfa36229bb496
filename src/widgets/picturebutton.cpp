#include "picturebutton.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace {
constexpr int FrameWidth = 2;
}

PictureButton::PictureButton(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setGlyph(const QString &path)
{
    m_glyphPath = path;
    updatePicture();
}

void PictureButton::setNumGlyphs(int count)
{
    m_numGlyphs = qMax(1, count);
    updatePicture();
}

// The first image of the strip, with every pixel of its bottom-left pixel's colour made see-through.
void PictureButton::updatePicture()
{
    m_picture = QImage();
    QImageReader reader(m_glyphPath, "BMP");
    reader.setAutoDetectImageFormat(false);
    const QImage strip = reader.read();
    if (strip.isNull()) {
        if (!m_glyphPath.isEmpty())
            qWarning("glimo: cannot read the picture %s", qPrintable(m_glyphPath));
        update();
        return;
    }
    const int imageWidth = strip.width() / m_numGlyphs;
    QImage image = strip.copy(0, 0, imageWidth, strip.height()).convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key)
                line[x] = 0;
        }
    }
    m_picture = image;
    update();
}

QPoint PictureButton::glyphPosition() const
{
    const QSize inner = size() - QSize(2 * FrameWidth, 2 * FrameWidth);
    return {FrameWidth + (inner.width() - m_picture.width() + 1) / 2,
            FrameWidth + (inner.height() - m_picture.height() + 1) / 2};
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool pressed = isPressedLook();
    const QBrush face = palette().button();
    qDrawWinButton(&painter, rect(), palette(), pressed, &face);
    if (!m_picture.isNull())
        painter.drawImage(glyphPosition() + (pressed ? QPoint(1, 1) : QPoint()), m_picture);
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
    return QWidget::event(event);
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_tracking = true;
    m_inside = true;
    update();
}

void PictureButton::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tracking)
        setInside(rect().contains(event->position().toPoint()));
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tracking || event->button() != Qt::LeftButton)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    m_tracking = false;
    if (inside)
        click();
}

void PictureButton::click()
{
    update();
    emit clicked();
}

void PictureButton::setInside(bool inside)
{
    if (inside == m_inside)
        return;
    m_inside = inside;
    update();
}
