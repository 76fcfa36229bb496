#include "panel.h"

#include "panelaccessible.h"
#include "picturebuttonaccessible.h"
#include "shadowlabelaccessible.h"
#include "soundplayer.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cmath>

namespace {

// What screen readers are told of the panel and its controls.
QAccessibleInterface *accessibleControl(const QString &className, QObject *object)
{
    if (className == QLatin1String("Panel"))
        return new PanelAccessible(static_cast<Panel *>(object));
    if (className == QLatin1String("PictureButton"))
        return new PictureButtonAccessible(static_cast<PictureButton *>(object));
    if (className == QLatin1String("ShadowLabel"))
        return new ShadowLabelAccessible(static_cast<ShadowLabel *>(object));
    if (className == QLatin1String("GifAnimation"))
        return new QAccessibleWidget(static_cast<GifAnimation *>(object), QAccessible::Animation);
    return nullptr;
}

} // namespace

Panel::Panel(SoundPlayer &player, QWidget *parent) : QWidget(parent)
{
    // Before the controls exist, so that none is ever described without it.
    QAccessible::installFactory(accessibleControl);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setupUi(this);
    adaptToDisplay();
    setFixedSize(size());
    keepLabelInsideFrame();

    const std::array faces{SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5};
    for (int clip = 1; clip <= int(faces.size()); ++clip)
        connect(faces[clip - 1], &PictureButton::clicked, this, [&player, clip] { player.play(clip); });
    connect(SpeedButton6, &PictureButton::clicked, this, &QWidget::close);
}

QColor Panel::color() const
{
    return palette().color(QPalette::Window);
}

void Panel::setColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

int Panel::fontHeight() const
{
    return -font().pixelSize();
}

void Panel::setFontHeight(int height)
{
    QFont f = font();
    f.setPixelSize(std::abs(height));
    setFont(f);
}

// The form's place counts from the primary screen's top-left corner, and the layout follows
// that screen's text density, whatever the face's own line height. The panel is not moved to
// fit the screen.
void Panel::adaptToDisplay()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    setScreen(screen);
    move(screen->geometry().topLeft() + pos());
    const int dpi = qRound(screen->logicalDotsPerInchY());
    if (dpi == DesignDpi)
        return;
    setFontHeight(int(std::lround(double(fontHeight()) * dpi / DesignDpi)));
    const int h = int(std::lround(double(DesignTextHeight) * dpi / DesignDpi));
    if (h != DesignTextHeight)
        scaleToTextHeight(h);
}

// A face wider or taller than the design's (the named one missing, say) must not draw over
// the frame's lines: the credit box stops inside them and its text is cut there.
void Panel::keepLabelInsideFrame()
{
    constexpr int FrameLines = 2;
    RxLabel1->setMaximumSize(width() - FrameLines - RxLabel1->x(), height() - FrameLines - RxLabel1->y());
}

void Panel::scaleToTextHeight(int h)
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

// Closing the panel ends the program: the quit is queued behind the events already waiting,
// and the panel stays on screen until the program cleans up.
void Panel::closeEvent(QCloseEvent *event)
{
    event->ignore();
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
