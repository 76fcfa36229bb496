#include "gifanimation.h"

#include <QFile>
#include <QPainter>

GifAnimation::GifAnimation(QWidget *parent)
    : QWidget(parent)
{
    // Every pixel is painted here, so nothing beneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_clock.setSingleShot(true);
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &GifAnimation::clockExpired);
}

void GifAnimation::setAnimate(bool on)
{
    if (on == m_animate)
        return;
    m_animate = on;
    if (on)
        m_clock.start(m_period);
    else
        m_clock.stop();
}

void GifAnimation::setImage(const QString &path)
{
    m_image = path;
    m_movie.clear();
    m_frameIndex = 0;
    QFile file(path);
    // Only the first frame is composed now: the others are not needed before it is on screen.
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly) && m_movie.loadFirstFrame(file.readAll())
        && m_movie.composeThrough(0)) {
        // The running wait keeps its length; the new period applies to the next one.
        m_period = m_movie.displayTime(0);
    }
    m_settledGeometry = geometry();
    update();
}

void GifAnimation::advance()
{
    // The frames after the one shown first are composed here, the first time they are needed.
    if (!canAdvance() || !composeThrough(m_movie.frameCount() - 1))
        return;
    m_frameIndex = (m_frameIndex + 1) % m_movie.frameCount();
    m_period = m_movie.displayTime(m_frameIndex);
    if (m_animate)
        m_clock.start(m_period);
    // Drawn now rather than at the next event-loop pass, where the picture
    // changed; the controls stacked above are redrawn with it where they meet.
    repaint(m_movie.changedRect(m_frameIndex));
}

void GifAnimation::clockExpired()
{
    if (canAdvance())
        advance();
    else if (m_animate)
        m_clock.start(m_period);
}

bool GifAnimation::canAdvance() const
{
    const QWidget *top = window();
    return m_movie.frameCount() >= 2 && isVisible() && top->windowHandle()
        && !top->isMinimized();
}

// A stream whose frames cannot all be composed shows nothing.
bool GifAnimation::composeThrough(int index)
{
    if (m_movie.composeThrough(index))
        return true;
    m_frameIndex = 0;
    update();
    return false;
}

void GifAnimation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // On a scaled display each of the frame's pixels is a block of whole device pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!m_movie.isEmpty())
        painter.drawImage(0, 0, m_movie.frame(m_frameIndex));
}

void GifAnimation::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    fitToPicture();
}

void GifAnimation::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitToPicture();
}

// Bounds given after the picture is loaded take the picture's size; the
// bounds in force when it was loaded are kept as they are.
void GifAnimation::fitToPicture()
{
    if (m_movie.isEmpty() || geometry() == m_settledGeometry)
        return;
    if (size() != m_movie.size())
        resize(m_movie.size());
    m_settledGeometry = geometry();
}
