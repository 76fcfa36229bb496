/*
 * Marks the one running panel by owning an X11 selection, over an XCB connection apart from Qt's.
 * claim() comes first: it settles the outcome and makes the connection, window and atoms the other
 * calls work with. bringRunningPanelForward() then acts only when another client owns the
 * selection, and setPanel() only when this one does. From setPanel() on, a socket notifier lets
 * Qt's event loop answer what other clients ask of the selection. Closing the connection gives the
 * selection up, so it stays open after a successful claim.
 */
#include "panelclaim.h"

#include "xcbreply.h"

#include <QSocketNotifier>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The launcher's time of the start, from a start-up id "..._TIME<time stamp>"; 0 if none.
std::uint32_t startupTime(const std::string &startupId)
{
    // Searched from the end, as the text before the stamp may hold "_TIME" too. "host_TIME12345"
    // gives 12345; no digits, text after them or a value beyond 32 bits gives 0.
    const std::size_t at = startupId.rfind("_TIME");
    if (at == std::string::npos || at + 5 == startupId.size())
        return 0;
    char *end = nullptr;
    const unsigned long long time = std::strtoull(startupId.c_str() + at + 5, &end, 10);
    return *end == '\0' && time <= UINT32_MAX ? std::uint32_t(time) : 0;
}

// A value of a start-up notification message, quoted.
std::string quoted(const std::string &value)
{
    std::string out = "\"";
    for (char c : value) {
        // Escaped so that the value cannot end its own quoting: a"b becomes "a\"b".
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + '"';
}

} // namespace

PanelClaim::PanelClaim() = default;

PanelClaim::~PanelClaim()
{
    disconnect();
}

std::string PanelClaim::programName()
{
    std::array<char, PATH_MAX> path{};
    // readlink() writes no closing zero, so the string is built from the length it returns.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    const std::string file = length > 0 ? std::string(path.data(), std::size_t(length)) : std::string("glimo");
    // Without a slash rfind() gives npos, and npos + 1 wraps to 0: the whole name is kept.
    return file.substr(file.rfind('/') + 1);
}

void PanelClaim::claim(PlatformChoice::Platform platform, Clock::time_point deadline)
{
    // On another platform the outcome stays NotClaimed and no connection is opened.
    if (platform == PlatformChoice::Platform::X11)
        claimSelection(deadline);
}

void PanelClaim::claimSelection(Clock::time_point deadline)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return;
    int screenNumber = 0;
    m_connection = xcb_connect(display, &screenNumber);
    // xcb_connect() returns an object even when it fails, and that too has to be given back
    // through xcb_disconnect().
    if (xcb_connection_has_error(m_connection)) {
        disconnect();
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // The display's screen number is an index into the list of roots; running out of entries means
    // there is no such screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        disconnect();
        return;
    }
    m_root = screens.data->root;

    // For a program file named glimo on screen 0 this is "_GLIMO_PANEL_S0_glimo". The order of the
    // names is the order in which the atoms are picked out below.
    const std::string selection = "_GLIMO_PANEL_S" + std::to_string(screenNumber) + "_" + programName();
    const std::array<std::string, 5> names{selection, "_GLIMO_PANEL_WINDOW", "_NET_ACTIVE_WINDOW",
                                           "_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"};
    // The requests all go out before the first reply is awaited, so the atoms cost one round trip
    // and not five.
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies;
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(m_connection, false, std::uint16_t(names[i].size()), names[i].c_str());
    std::array<std::uint32_t, names.size()> atoms{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Reply<xcb_intern_atom_reply_t> atom(
            XcbReply::by<xcb_intern_atom_reply_t>(m_connection, cookies[i].sequence, deadline), &std::free);
        if (!atom) {
            disconnect();
            return;
        }
        atoms[i] = atom->atom;
    }
    m_panelAtom = atoms[1];
    m_activeAtom = atoms[2];
    m_startupBeginAtom = atoms[3];
    m_startupAtom = atoms[4];

    m_window = xcb_generate_id(m_connection);
    // Property changes are selected as the window is made: the event that the empty append below
    // causes carries the time stamp.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, 0, m_window, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // Under the grab no other client is served: whether the selection has an owner and its
    // taking are one step. The empty change of a property gives the time stamp to take it with,
    // later than any change of its owner so far.
    xcb_grab_server(m_connection);
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    const Reply<xcb_get_selection_owner_reply_t> owner(
        XcbReply::by<xcb_get_selection_owner_reply_t>(
            m_connection, xcb_get_selection_owner(m_connection, atoms[0]).sequence, deadline),
        &std::free);
    // The server handles the append before the owner request, so its event arrives ahead of that
    // reply. Once the reply is here the event is already queued, and looking through the queue
    // needs no wait. The mask takes off the bit that marks events sent by other clients.
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            m_time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
        std::free(event);
    }
    if (!owner || m_time == 0) {
        // Closing the connection ends the grab too.
        disconnect();
        return;
    }
    if (owner->owner == XCB_NONE) {
        xcb_set_selection_owner(m_connection, m_window, atoms[0], m_time);
        m_outcome = Outcome::Ours;
    } else {
        m_owner = owner->owner;
        m_outcome = Outcome::HeldElsewhere;
    }
    // The flush below sends the ungrab together with the taking. Left in the output buffer, it
    // would keep the other clients waiting under the grab.
    xcb_ungrab_server(m_connection);
    xcb_flush(m_connection);
}

void PanelClaim::bringRunningPanelForward()
{
    // A new time limit for this one reply, apart from the deadline that claim() was given.
    const auto deadline = Clock::now() + std::chrono::milliseconds(GLIMO_STARTUP_BUDGET_MS);
    if (m_outcome != Outcome::HeldElsewhere || !m_connection)
        return;
    // A panel still starting has not named its window yet: it shows by itself.
    const Reply<xcb_get_property_reply_t> property(
        XcbReply::by<xcb_get_property_reply_t>(
            m_connection,
            xcb_get_property(m_connection, false, m_owner, m_panelAtom, XCB_ATOM_WINDOW, 0, 1).sequence, deadline),
        &std::free);
    const char *id = std::getenv("DESKTOP_STARTUP_ID");
    const std::string startupId = id ? id : "";
    const std::uint32_t time = startupTime(startupId);
    // One 32-bit window id makes 4 bytes. Where the property is absent or of another shape, only
    // the activation is left out: the launcher is still told below.
    if (property && property->format == 32 && xcb_get_property_value_length(property.get()) == 4) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = *static_cast<const std::uint32_t *>(xcb_get_property_value(property.get()));
        message.type = m_activeAtom;
        message.data.data32[0] = 1; // asked by an application
        message.data.data32[1] = time ? time : m_time;
        message.data.data32[2] = XCB_NONE;
        xcb_send_event(m_connection, false, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    }
    if (!startupId.empty())
        sendStartupRemoval(startupId);
    xcb_flush(m_connection);
}

// The start-up notification message that ends the launcher's feedback (its busy cursor): the
// text and its closing zero in pieces of 20 bytes, broadcast on the root window.
void PanelClaim::sendStartupRemoval(const std::string &startupId)
{
    const std::string text = "remove: ID=" + quoted(startupId);
    const std::size_t length = text.size() + 1;
    // An id of 20 plain characters makes 11 + 22 + 1 = 34 bytes: a message of 20 with the
    // beginning type, then one of 14 with the other type, its last 6 bytes left zero.
    for (std::size_t at = 0; at < length; at += 20) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 8;
        message.window = m_window;
        message.type = at == 0 ? m_startupBeginAtom : m_startupAtom;
        std::memcpy(message.data.data8, text.c_str() + at, std::min<std::size_t>(20, length - at));
        xcb_send_event(m_connection, false, m_root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&message));
    }
}

void PanelClaim::setPanel(QWidget *panel)
{
    if (m_outcome != Outcome::Ours || !m_connection || !panel)
        return;
    // winId() creates the native window if there is none yet, so the property names a window that
    // exists.
    const std::uint32_t window = std::uint32_t(panel->winId());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_panelAtom, XCB_ATOM_WINDOW, 32, 1, &window);
    xcb_flush(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, panel);
    connect(m_notifier, &QSocketNotifier::activated, this, &PanelClaim::drainEvents);
}

void PanelClaim::drainEvents()
{
    // Runs until the queue is empty: the notifier wakes for data on the socket, not for events xcb
    // has already read from it.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
            // The fields are copied from the request so that the requestor can match the answer to
            // it. A property of None means refusal; with no answer at all it would be left
            // waiting.
            xcb_selection_notify_event_t refusal{};
            refusal.response_type = XCB_SELECTION_NOTIFY;
            refusal.time = request->time;
            refusal.requestor = request->requestor;
            refusal.selection = request->selection;
            refusal.target = request->target;
            refusal.property = XCB_NONE;
            xcb_send_event(m_connection, false, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&refusal));
        }
        std::free(event);
    }
    xcb_flush(m_connection);
    // The X server has gone: Qt's own connection tells the program.
    if (xcb_connection_has_error(m_connection))
        m_notifier->setEnabled(false);
}

void PanelClaim::disconnect()
{
    // If the panel has already deleted the notifier as its child, the QPointer is null and this
    // does nothing. Otherwise it goes before the socket it watches is closed.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}
