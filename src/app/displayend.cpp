#include "displayend.h"

#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

#ifdef GLIMO_LAYER_SHELL
#include <wayland-client.h>
#endif

QtMessageHandler DisplayEnd::s_previous = nullptr;

void DisplayEnd::watch()
{
    if (const QtMessageHandler previous = qInstallMessageHandler(handle); previous != handle)
        s_previous = previous;
}

bool DisplayEnd::displayGone()
{
    // Only the connection's own socket failing: an error of a request the program made is a
    // fault of the program, and Qt's report of it stands.
    if (const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection() && xcb_connection_has_error(x11->connection()) == XCB_CONN_ERROR;
#ifdef GLIMO_LAYER_SHELL
    // Unless Qt is told to connect again to a compositor that comes back.
    if (const auto *wayland = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>() : nullptr;
        wayland && !qEnvironmentVariableIsSet("QT_WAYLAND_RECONNECT")) {
        const int error = wayland->display() ? wl_display_get_error(wayland->display()) : 0;
        return error == EPIPE || error == ECONNRESET;
    }
#endif
    return false;
}

void DisplayEnd::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && displayGone()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    if (s_previous) {
        s_previous(type, context, message);
        return;
    }
    qInstallMessageHandler(nullptr);
    qt_message_output(type, context, message);
    qInstallMessageHandler(handle);
}
