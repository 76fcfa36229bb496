#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

// The tests' own read-only view of an X server: window properties,
// geometry, map state and screen pixels.
class XConnection
{
public:
    explicit XConnection(const QString &display);
    ~XConnection();
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char *name);
    QString atomName(xcb_atom_t atom);

    // A 32-bit property (CARDINAL, WINDOW, ATOM) as a list of values.
    QList<quint32> values(xcb_window_t window, const char *property);
    QStringList atomNames(xcb_window_t window, const char *property);
    QString text(xcb_window_t window, const char *property);

    QList<xcb_window_t> clientList() { return values(m_root, "_NET_CLIENT_LIST"); }
    QList<xcb_window_t> stackingList() { return values(m_root, "_NET_CLIENT_LIST_STACKING"); }
    xcb_window_t activeWindow();
    // Managed windows whose _NET_WM_PID is pid.
    QList<xcb_window_t> clientsOf(qint64 pid);
    // Mapped top-level windows of pid that the window manager does not
    // manage (pop-ups such as tool tips).
    QList<xcb_window_t> popupsOf(qint64 pid);

    // How long the program owning the window takes to answer a _NET_WM_PING, which it does
    // from its UI thread; -1 if it has not answered within the timeout.
    int pingDelay(xcb_window_t window, int timeoutMs);

    // Position on the screen and size of the window's inside.
    QRect geometry(xcb_window_t window);
    bool isViewable(xcb_window_t window);
    bool exists(xcb_window_t window);
    // The window manager's check window is there: it runs and manages this screen.
    bool hasWindowManager();

    // Pixels of the screen as they are shown now.
    QImage grab(const QRect &rect);

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    bool m_watchingRoot = false;
    quint32 m_pings = 0;
};
