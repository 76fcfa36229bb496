#include "layerplacement.h"

#include <LayerShellQt/Window>

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

LayerPlacement::LayerPlacement(QWidget *window, QPoint place)
    : QObject(window), m_window(window)
{
    window->createWinId();
    QWindow *handle = window->windowHandle();
    handle->setScreen(QGuiApplication::primaryScreen());
    auto *layer = LayerShellQt::Window::get(handle);
    layer->setScope(QGuiApplication::applicationName());
    layer->setLayer(LayerShellQt::Window::LayerTop);
    layer->setAnchors({LayerShellQt::Window::AnchorTop, LayerShellQt::Window::AnchorLeft});
    layer->setMargins(QMargins(place.x(), place.y(), 0, 0));
    // Counted from the output's corner, whatever strips other panels keep for themselves.
    layer->setExclusiveZone(-1);
    layer->setKeyboardInteractivity(LayerShellQt::Window::KeyboardInteractivityOnDemand);
    layer->setScreenConfiguration(LayerShellQt::Window::ScreenFromQWindow);
    // A surface whose output has gone is shown again on another, not closed.
    layer->setCloseOnDismissed(false);

    // The compositor drops a surface whose output goes; Qt moves the window to a remaining
    // screen (or a stand-in while there is none, itself removed when an output comes).
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, &LayerPlacement::showOnPrimaryScreen); });

    m_keyboardLease.setSingleShot(true);
    m_keyboardLease.setInterval(KeyboardLeaseMs);
    connect(&m_keyboardLease, &QTimer::timeout, this,
            [this] { setKeyboard(LayerShellQt::Window::KeyboardInteractivityOnDemand); });
    handle->installEventFilter(this);
}

void LayerPlacement::setAboveWindows(bool above)
{
    if (!m_window || !m_window->windowHandle())
        return;
    LayerShellQt::Window::get(m_window->windowHandle())
        ->setLayer(above ? LayerShellQt::Window::LayerTop : LayerShellQt::Window::LayerBottom);
    // The compositor takes the new layer with the surface's next frame. A surface below a window
    // that covers it gets no frames, so to come back up it is shown afresh, in its new layer.
    if (above)
        showOnPrimaryScreen();
    else
        m_window->update();
}

void LayerPlacement::bringForward()
{
    if (!m_window || !m_window->isVisible())
        return;
    setKeyboard(LayerShellQt::Window::KeyboardInteractivityExclusive);
    m_keyboardLease.start();
}

void LayerPlacement::setKeyboard(int interactivity)
{
    if (!m_window || !m_window->windowHandle())
        return;
    LayerShellQt::Window::get(m_window->windowHandle())
        ->setKeyboardInteractivity(LayerShellQt::Window::KeyboardInteractivity(interactivity));
    // Taken with the surface's next frame.
    m_window->update();
}

bool LayerPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_keyboardLease.isActive())
        m_keyboardLease.start();
    return QObject::eventFilter(watched, event);
}

void LayerPlacement::showOnPrimaryScreen()
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->hide();
    m_window->windowHandle()->setScreen(QGuiApplication::primaryScreen());
    m_window->show();
}
