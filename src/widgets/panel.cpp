#include "panel.h"
#include "ui_panel.h"

#include "bevel.h"
#include "laughs.h"
#include "panelaccessible.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <array>
#include <cmath>

namespace {

// What screen readers are told of the panel and its controls.
QAccessibleInterface *accessibleControl(const QString &className, QObject *object)
{
    if (className == QLatin1String("Panel"))
        return new PanelAccessible(static_cast<Panel *>(object));
    if (className == QLatin1String("GifAnimation"))
        return new QAccessibleWidget(static_cast<GifAnimation *>(object), QAccessible::Animation);
    return nullptr;
}

} // namespace

Panel::Panel(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::Panel>())
{
    // Before the controls exist, so that none is ever described without it.
    QAccessible::installFactory(accessibleControl);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    ui->setupUi(this);
    adaptToDisplay();
    setFixedSize(size());
    keepLabelInsideFrame();

    nameFaces();
    for (int clip = 1; clip <= Laughs::Count; ++clip)
        connect(faces()[clip - 1], &PictureButton::clicked, this, [this, clip] { emit clipRequested(clip); });
    connect(ui->exitButton, &PictureButton::clicked, this, &QWidget::close);
}

Panel::~Panel() = default;

std::array<PictureButton *, Laughs::Count> Panel::faces() const
{
    return {ui->faceButton1, ui->faceButton2, ui->faceButton3, ui->faceButton4, ui->faceButton5};
}

// A face is named after its laugh, in the desktop's language.
void Panel::nameFaces()
{
    for (int clip = 1; clip <= Laughs::Count; ++clip)
        faces()[clip - 1]->setAccessibleName(QCoreApplication::translate("Laughs", Laughs::Names[clip - 1]));
}

void Panel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        nameFaces();
    }
    QWidget::changeEvent(event);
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

int Panel::fontPixelSize() const
{
    return font().pixelSize();
}

void Panel::setFontPixelSize(int pixels)
{
    QFont f = font();
    f.setPixelSize(pixels);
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
    setFontPixelSize(int(std::lround(double(fontPixelSize()) * dpi / DesignDpi)));
    const int h = int(std::lround(double(DesignTextHeight) * dpi / DesignDpi));
    if (h != DesignTextHeight)
        scaleToTextHeight(h);
}

// The credit box is as big as its text, but a face wider or taller than the design's (the
// named one missing, say) must not draw over the frame's lines: the box stops inside them and
// its text is cut there.
void Panel::keepLabelInsideFrame()
{
    constexpr int FrameLines = 2;
    ui->creditLabel->adjustSize();
    ui->creditLabel->setMaximumSize(width() - FrameLines - ui->creditLabel->x(), height() - FrameLines - ui->creditLabel->y());
}

void Panel::scaleToTextHeight(int h)
{
    const auto scaled = [h](int v) { return int(std::lround(double(v) * h / DesignTextHeight)); };
    ui->creditLabel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect r = control->geometry();
        const int left = scaled(r.x());
        const int top = scaled(r.y());
        control->setGeometry(left, top, scaled(r.x() + r.width()) - left, scaled(r.y() + r.height()) - top);
    }
    ui->creditLabel->setFontPixelSize(scaled(ui->creditLabel->fontPixelSize()));
    setFixedSize(scaled(width()), scaled(height()));
    keepLabelInsideFrame();
}

// The frame: a raised double line around the panel, under its controls.
void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    Bevel::drawOutline(painter, palette().color(QPalette::Dark), {1, 1}, {w - 1, h - 1});
    Bevel::drawOutline(painter, palette().color(QPalette::Light), {0, 0}, {w - 2, h - 2});
}

// Closing the panel ends the program: the quit is queued behind the events already waiting,
// and the panel stays on screen until the program cleans up.
void Panel::closeEvent(QCloseEvent *event)
{
    event->ignore();
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
