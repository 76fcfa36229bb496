#include "shadowlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextShowMnemonic;

} // namespace

// The label is measured when its text or font is given, not before: measuring loads the font,
// and the font in force now is not the one it will show.
ShadowLabel::ShadowLabel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ShadowLabel::setCaption(const QString &text)
{
    m_caption = text;
    fitToText();
    update();
}

int ShadowLabel::fontPixelSize() const
{
    const QFont f = font();
    return f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).ascent();
}

void ShadowLabel::setFontPixelSize(int pixels)
{
    if (pixels <= 0)
        return;
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}

void ShadowLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

QColor ShadowLabel::shadowColor() const
{
    return m_shadowColor.isValid() ? m_shadowColor : palette().color(QPalette::Light);
}

void ShadowLabel::setShadowColor(const QColor &color)
{
    m_shadowColor = color;
    update();
}

void ShadowLabel::resetShadowColor()
{
    setShadowColor(QColor());
}

void ShadowLabel::setShadowSize(int size)
{
    m_shadowSize = qMax(0, size);
    update();
}

QSize ShadowLabel::sizeHint() const
{
    const QFontMetrics fm(drawingFont());
    const QSize text = fm.size(TextFlags, m_caption);
    // One line is as high as the font; several take what their layout needs.
    const int height = m_caption.contains(QLatin1Char('\n')) ? text.height() : fm.height();
    return {text.width() + 2, height};
}

void ShadowLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setFont(drawingFont());

    const QRect textArea = rect().adjusted(1, 0, -1, 0);
    if (m_shadowSize > 0) {
        painter.setPen(shadowColor());
        painter.drawText(textArea.translated(-m_shadowSize, -m_shadowSize), TextFlags, m_caption);
    }
    painter.setPen(m_textColor);
    painter.drawText(textArea, TextFlags, m_caption);
}

void ShadowLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        fitToText();
    QWidget::changeEvent(event);
}

// Glyphs are drawn hard-edged, in exactly the text and shadow colours.
QFont ShadowLabel::drawingFont() const
{
    QFont f = font();
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

void ShadowLabel::fitToText()
{
    resize(sizeHint());
}
