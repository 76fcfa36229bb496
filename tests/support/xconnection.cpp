/*
 * Asks an X server about its windows and their properties, pings windows and copies pixels from
 * the screen. Each query sends a request and waits for its reply, and a failed one gives an empty
 * or zero value instead of an error. Most questions about windows rest on values(), which reads
 * 32-bit properties, and on atom(), which turns names into the server's numbers. Queries need a
 * connection that the constructor managed to open.
 */
#include "xconnection.h"

#include <QElapsedTimer>

#include <cstdlib>
#include <cstring>

#include <poll.h>

namespace {

// Owns a reply that xcb allocated with malloc and frees it at the end of the scope; null means the
// request failed. Pointers into the reply, such as a property's value, hold only while this object
// lives. It must not be copied, or the reply would be freed twice.
template <typename T>
struct Reply
{
    T *data;
    explicit Reply(T *reply) : data(reply) {}
    ~Reply() { std::free(data); }
    T *operator->() const { return data; }
    explicit operator bool() const { return data != nullptr; }
};

} // namespace

XConnection::XConnection(const QString &display)
{
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect() never returns null; failure shows only here, and even a failed connection has
    // to be released with xcb_disconnect().
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    // The root of the first screen, whichever screen the display name gives.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

XConnection::~XConnection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t XConnection::atom(const char *name)
{
    // The 0 lets the server create an atom it does not know yet, so XCB_ATOM_NONE means a failed
    // request and not an unknown name.
    Reply reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QString XConnection::atomName(xcb_atom_t atom)
{
    Reply reply(xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    if (!reply)
        return QString();
    return QString::fromLatin1(xcb_get_atom_name_name(reply.data),
                               xcb_get_atom_name_name_length(reply.data));
}

QList<quint32> XConnection::values(xcb_window_t window, const char *property)
{
    Reply reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0,
                         1 << 24),
        nullptr));
    // A property that is not set comes back with format 0 and so gives an empty list, like a
    // window that is gone.
    if (!reply || reply->format != 32)
        return {};
    const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.data));
    // The length is in bytes and each value takes 4: 12 bytes make 3 values. The list copies them
    // before the reply is freed.
    return QList<quint32>(data, data + xcb_get_property_value_length(reply.data) / 4);
}

QStringList XConnection::atomNames(xcb_window_t window, const char *property)
{
    QStringList names;
    for (quint32 value : values(window, property))
        names.append(atomName(value));
    return names;
}

QString XConnection::text(xcb_window_t window, const char *property)
{
    Reply reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0,
                         1 << 16),
        nullptr));
    if (!reply || reply->format != 8)
        return QString();
    const auto *data = static_cast<const char *>(xcb_get_property_value(reply.data));
    const int length = xcb_get_property_value_length(reply.data);
    // Only the UTF8_STRING type promises UTF-8; the older STRING type is Latin-1, which is also
    // used for any other type.
    if (reply->type == atom("UTF8_STRING"))
        return QString::fromUtf8(data, length);
    return QString::fromLatin1(data, length);
}

xcb_window_t XConnection::activeWindow()
{
    const QList<quint32> active = values(m_root, "_NET_ACTIVE_WINDOW");
    // 0 stands both for a missing property and for a window manager that reports no active window.
    return active.isEmpty() ? 0 : active.first();
}

QList<xcb_window_t> XConnection::clientsOf(qint64 pid)
{
    QList<xcb_window_t> windows;
    for (xcb_window_t window : clientList()) {
        // Compares whole lists, so a window without the property, whose list is empty, never
        // matches.
        if (values(window, "_NET_WM_PID") == QList<quint32>{quint32(pid)})
            windows.append(window);
    }
    return windows;
}

QList<xcb_window_t> XConnection::popupsOf(qint64 pid)
{
    // Goes through the root's direct children and not the client list, because menus and tooltips
    // that bypass the window manager are missing from that list. A window that the manager has put
    // inside a frame is not a direct child and is not found here.
    Reply tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.data);
    QList<xcb_window_t> windows;
    for (int i = 0; i < xcb_query_tree_children_length(tree.data); ++i) {
        if (isViewable(children[i])
            && values(children[i], "_NET_WM_PID") == QList<quint32>{quint32(pid)}) {
            windows.append(children[i]);
        }
    }
    return windows;
}

// Sends the window a _NET_WM_PING and returns the milliseconds until its answer, or -1 on timeout
// or a lost connection. The client answers by sending the same message back to the root window.
int XConnection::pingDelay(xcb_window_t window, int timeoutMs)
{
    // The answer goes to the root window, to those listening for its structure (or, in some
    // versions, its substructure).
    if (!m_watchingRoot) {
        const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_watchingRoot = true;
    }
    const xcb_atom_t ping = atom("_NET_WM_PING");
    // A new number for each ping, so that a late answer is not taken for the current one: if ping
    // 1 timed out, its answer carries 1 while ping 2 waits for 2.
    const quint32 stamp = ++m_pings;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(m_connection);

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() <= timeoutMs) {
        // Takes every event waiting in the queue; those that are not the answer are dropped.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const auto *answer = reinterpret_cast<const xcb_client_message_event_t *>(event);
            // The mask removes the top bit, which marks events sent by another client: a client
            // message, 33, arrives as 161. The fields are compared before the event is freed.
            const bool answered = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && answer->window == m_root
                && answer->data.data32[0] == ping && answer->data.data32[1] == stamp;
            std::free(event);
            if (answered)
                return int(clock.elapsed());
        }
        if (xcb_connection_has_error(m_connection))
            return -1;
        // Sleeps until something arrives, but at most 1 ms, so that the time limit is checked
        // again soon.
        pollfd pfd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&pfd, 1, 1);
    }
    return -1;
}

QRect XConnection::geometry(xcb_window_t window)
{
    Reply size(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    // The geometry reply gives a position within the parent, which may be a window manager's
    // frame; translating the window's corner 0, 0 gives its place on the screen.
    Reply position(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!size || !position)
        return QRect();
    return QRect(position->dst_x, position->dst_y, size->width, size->height);
}

bool XConnection::isViewable(xcb_window_t window)
{
    Reply reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // Viewable means that the window and all its ancestors are mapped, so a window inside a hidden
    // parent does not count.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XConnection::exists(xcb_window_t window)
{
    // For a window that is gone the server sends an error, and the reply is null.
    Reply reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return bool(reply);
}

bool XConnection::hasWindowManager()
{
    const QList<quint32> check = values(m_root, "_NET_SUPPORTING_WM_CHECK");
    // The property can outlast a window manager that has died, so the window it names must exist
    // as well.
    return !check.isEmpty() && exists(check.first());
}

QImage XConnection::grab(const QRect &rect)
{
    Reply reply(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, rect.x(), rect.y(),
                      rect.width(), rect.height(), ~0u),
        nullptr));
    // The server is 24 bits deep: 32 bits a pixel, blue first.
    if (!reply || reply->depth != 24
        || xcb_get_image_data_length(reply.data) != rect.width() * rect.height() * 4) {
        // Also reached for a rectangle that reaches beyond the screen, which the server refuses.
        // For 10 x 5 pixels the data must be exactly 200 bytes.
        return QImage();
    }
    const QImage view(xcb_get_image_data(reply.data), rect.width(), rect.height(),
                      rect.width() * 4, QImage::Format_RGB32);
    // The view only points into the reply, which is freed on return, so the pixels have to be
    // copied.
    return view.copy();
}
