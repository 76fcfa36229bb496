#include "tform1.h"

#include "sound/soundplayer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>

#include <cmath>

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans")});
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setupUi(this);
    adaptToDisplay();
    setFixedSize(size());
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

void TForm1::adaptToDisplay()
{
    const int dpi = logicalDpiY();
    if (dpi != DesignDpi)
        setFontHeight(int(std::lround(double(fontHeight()) * dpi / DesignDpi)));
    const int h = QFontMetrics(font()).height();
    if (h != DesignTextHeight)
        scaleToTextHeight(h);
}

void TForm1::scaleToTextHeight(int h)
{
    const auto scaled = [h](int v) { return int(std::lround(double(v) * h / DesignTextHeight)); };
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect r = control->geometry();
        const int left = scaled(r.x());
        const int top = scaled(r.y());
        control->setGeometry(left, top, scaled(r.x() + r.width()) - left, scaled(r.y() + r.height()) - top);
    }
    RxLabel1->setFontHeight(scaled(RxLabel1->fontHeight()));
    setFixedSize(scaled(width()), scaled(height()));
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
