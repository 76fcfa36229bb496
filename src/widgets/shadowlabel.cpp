#include "shadowlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

ShadowLabel::ShadowLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A pixel either side of the text, the left one under the shadow.
    setContentsMargins(1, 0, 1, 0);
    setAttribute(Qt::WA_OpaquePaintEvent);
    keepHardEdged();
}

// The text is measured (sizeHint) with the very font that draws it, whatever font it is given.
// True when the font had to be replaced.
bool ShadowLabel::keepHardEdged()
{
    if (font().styleStrategy() & QFont::NoAntialias)
        return false;
    QFont hardEdged = font();
    hardEdged.setStyleStrategy(QFont::NoAntialias);
    setFont(hardEdged);
    return true;
}

void ShadowLabel::changeEvent(QEvent *event)
{
    // A font given with soft edges is replaced at once; the label takes in the replacement's change.
    if (event->type() == QEvent::FontChange && keepHardEdged())
        return;
    QLabel::changeEvent(event);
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
    return palette().color(QPalette::Light);
}

void ShadowLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());

    const int flags = int(alignment()) | Qt::TextExpandTabs;
    const QRect textArea = contentsRect();
    painter.setPen(shadowColor());
    painter.drawText(textArea.translated(-1, -1), flags, text());
    painter.setPen(m_textColor);
    painter.drawText(textArea, flags, text());
}
