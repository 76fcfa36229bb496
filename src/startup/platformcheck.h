#pragma once

#include <QByteArray>

// Which of Qt's platforms the panel runs on, decided before the application object exists.
// Placement and the always-on-top band need either X11 (on Wayland, XWayland) or a compositor
// that offers layer surfaces; Qt alone would take Wayland whenever WAYLAND_DISPLAY is set and
// end up with an ordinary window that the compositor places where it likes. So Wayland, even
// named in QT_QPA_PLATFORM, means a layer surface where there is one and XWayland where not; xcb
// named is always xcb.
class PlatformCheck
{
public:
    struct Session
    {
        QByteArray requested;      // QT_QPA_PLATFORM's first platform, lower case, without options
        bool waylandDisplay = false; // WAYLAND_DISPLAY is set
        bool waylandSocket = false;  // WAYLAND_SOCKET is set: a connection handed to us, not ours to try
        bool x11Display = false;     // DISPLAY is set
        bool layerShellBuilt = false;
    };

    // What the session's compositor said when asked for its globals.
    struct Compositor
    {
        bool answered = false;
        bool layerShell = false;
        bool kwin = false;
    };

    enum class Platform {
        AsRequested, // an explicit QT_QPA_PLATFORM other than xcb or Wayland, left alone
        X11,         // xcb, through XWayland on Wayland
        LayerShell,  // Wayland, the panel a layer surface
    };

    explicit PlatformCheck(const Session &session) : m_session(session) {}

    // Whether platform() depends on what the compositor says.
    bool asksCompositor() const;
    Platform platform(const Compositor &compositor) const;

private:
    Session m_session;
};
