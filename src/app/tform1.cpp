#include "tform1.h"

#include "sound/soundplayer.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <cmath>

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setupUi(this);
    adaptToDisplay();
    setFixedSize(size());
    keepLabelInsideFrame();
}

QColor TForm1::color() const
{
    return palette().color(QPalette::Window);
}

void TForm1::setColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

int TForm1::fontHeight() const
{
    return -font().pixelSize();
}

void TForm1::setFontHeight(int height)
{
    QFont f = font();
    f.setPixelSize(std::abs(height));
    setFont(f);
}

// The layout follows the display's text density, whatever the face's own line height.
void TForm1::adaptToDisplay()
{
    const int dpi = logicalDpiY();
    if (dpi == DesignDpi)
        return;
    setFontHeight(int(std::lround(double(fontHeight()) * dpi / DesignDpi)));
    const int h = int(std::lround(double(DesignTextHeight) * dpi / DesignDpi));
    if (h != DesignTextHeight)
        scaleToTextHeight(h);
}

// A face wider or taller than the design's (the named one missing, say) must not draw over
// the frame's lines: the credit box stops inside them and its text is cut there.
void TForm1::keepLabelInsideFrame()
{
    constexpr int FrameLines = 2;
    RxLabel1->setMaximumSize(width() - FrameLines - RxLabel1->x(), height() - FrameLines - RxLabel1->y());
}

void TForm1::scaleToTextHeight(int h)
{
    const auto scaled = [h](int v) { return int(std::lround(double(v) * h / DesignTextHeight)); };
    RxLabel1->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect r = control->geometry();
        const int left = scaled(r.x());
        const int top = scaled(r.y());
        control->setGeometry(left, top, scaled(r.x() + r.width()) - left, scaled(r.y() + r.height()) - top);
    }
    RxLabel1->setFontHeight(scaled(RxLabel1->fontHeight()));
    setFixedSize(scaled(width()), scaled(height()));
    keepLabelInsideFrame();
}

void TForm1::SpeedButton1Click() { SoundPlayer::instance().play(1); }
void TForm1::SpeedButton2Click() { SoundPlayer::instance().play(2); }
void TForm1::SpeedButton3Click() { SoundPlayer::instance().play(3); }
void TForm1::SpeedButton4Click() { SoundPlayer::instance().play(4); }
void TForm1::SpeedButton5Click() { SoundPlayer::instance().play(5); }
void TForm1::SpeedButton6Click() { close(); }

// Closing the panel ends the program: the quit is queued behind the events already waiting,
// and the panel stays on screen until the program cleans up.
void TForm1::closeEvent(QCloseEvent *event)
{
    event->ignore();
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
