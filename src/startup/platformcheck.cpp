#include "platformcheck.h"

namespace {

bool isWayland(const QByteArray &platform)
{
    return platform.startsWith("wayland");
}

} // namespace

bool PlatformCheck::asksCompositor() const
{
    const QByteArray &requested = m_session.requested;
    return m_session.layerShellBuilt && m_session.waylandDisplay && !m_session.waylandSocket
           && (requested.isEmpty() || isWayland(requested));
}

PlatformCheck::Platform PlatformCheck::platform(const Compositor &compositor) const
{
    const QByteArray &requested = m_session.requested;
    if (!requested.isEmpty() && requested != "xcb" && !isWayland(requested))
        return Platform::AsRequested;
    const bool layerSurface = asksCompositor() && compositor.answered && compositor.layerShell;
    if (requested == "xcb" || !layerSurface)
        return Platform::X11;
    if (isWayland(requested))
        return Platform::LayerShell;
    // KWin keeps an XWayland window above and gives it a task-bar entry, which a layer surface
    // would not have.
    return compositor.kwin && m_session.x11Display ? Platform::X11 : Platform::LayerShell;
}
