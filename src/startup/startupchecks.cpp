#include "startupchecks.h"

#include "sessionmanagercheck.h"
#ifdef GLIMO_LAYER_SHELL
#include "compositorcheck.h"
#endif

#include <QGuiApplication>

namespace {

// The platform Qt is asked for first: "wayland" in "wayland-egl:option;xcb".
QByteArray requestedPlatform()
{
    const QByteArray first = qgetenv("QT_QPA_PLATFORM").split(';').constFirst();
    return first.left(first.indexOf(':')).trimmed().toLower();
}

// libdbus aborts the program when a caller passes it what it should not. Qt 6.8 does so when the
// session bus dies while Qt starts watching a name on it (it waits on a call that was never
// sent). Told so, libdbus only warns, and Qt carries on without the bus. Set before any thread
// can read the environment.
Deadline::Clock::time_point startClock()
{
    if (qEnvironmentVariableIsEmpty("DBUS_FATAL_WARNINGS"))
        qputenv("DBUS_FATAL_WARNINGS", "0");
    return Deadline::fromNow();
}

} // namespace

StartupChecks::StartupChecks()
    : m_deadline(startClock()), m_buses(m_deadline), m_requested(requestedPlatform()),
      m_x11Display(!qEnvironmentVariableIsEmpty("DISPLAY"))
{
#ifdef GLIMO_LAYER_SHELL
    constexpr bool layerShellBuilt = true;
#else
    constexpr bool layerShellBuilt = false;
#endif
    const PlatformCheck check({m_requested, !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                               !qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"), m_x11Display, layerShellBuilt});
    PlatformCheck::Compositor compositor;
#ifdef GLIMO_LAYER_SHELL
    if (check.asksCompositor())
        compositor = CompositorCheck::ask(CompositorCheck::environmentSocket(), m_deadline);
#endif
    m_platform = check.platform(compositor);
}

StartupChecks::Findings StartupChecks::apply()
{
    const bool managerAnswers = SessionManagerCheck::environmentAnswers(m_deadline);
    std::shared_ptr<StandInBus> standInBus = m_buses.apply();
    if (!managerAnswers)
        SessionManagerCheck::leaveSession(Deadline::budget());
    // The panel uses nothing of the desktop portal (no file dialogs, links or colour scheme: its
    // look is its own). Qt 6.8 would ask the portal for its version on the session bus at
    // start-up and, if the program ends before the answer, leave that call's watcher behind.
    qputenv("QT_NO_XDG_DESKTOP_PORTAL", "1");

    // On X11 Qt scales by the density's whole part and the layout adapts itself to what is left
    // (the text density). A Wayland output's scale is taken as it is: told to round it, Qt would
    // draw at the next whole scale and leave the compositor to shrink the panel, blurred.
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY",
                             "QT_DPI_ADJUSTMENT_POLICY", "QT_USE_PHYSICAL_DPI"})
        qunsetenv(name);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(m_platform == PlatformCheck::Platform::LayerShell
                                                             ? Qt::HighDpiScaleFactorRoundingPolicy::PassThrough
                                                             : Qt::HighDpiScaleFactorRoundingPolicy::Floor);

    switch (m_platform) {
    case PlatformCheck::Platform::LayerShell:
        // Should Qt's Wayland platform be missing, X11 as everywhere else.
        if (!m_requested.startsWith("wayland"))
            qputenv("QT_QPA_PLATFORM", m_x11Display ? "wayland;xcb" : "wayland");
        break;
    case PlatformCheck::Platform::X11:
        // Without a display, xcb fails to connect and the start-up error says why.
        if (m_requested != "xcb")
            qputenv("QT_QPA_PLATFORM", "xcb");
        break;
    case PlatformCheck::Platform::AsRequested:
        break;
    }
    return {m_platform, std::move(standInBus)};
}
