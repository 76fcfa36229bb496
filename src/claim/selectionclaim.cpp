#include "selectionclaim.h"

#include "deadline.h"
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

namespace {

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The launcher's time of the start, from a start-up id "..._TIME<time stamp>"; 0 if none.
std::uint32_t startupTime(const std::string &startupId)
{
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
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + '"';
}

} // namespace

SelectionClaim::~SelectionClaim()
{
    disconnect();
}

SelectionClaim::Result SelectionClaim::claim(const std::string &program, Clock::time_point deadline)
{
    if (!connectToDisplay(program, deadline))
        return Result::Unsettled;
    for (;;) {
        switch (takeOrFind(deadline)) {
        case Owner::Taken:
            return Result::Ours;
        case Owner::Unknown:
            disconnect();
            return Result::Unsettled;
        case Owner::Other:
            break;
        }
        // An owner that has given the selection up is ending: the next look finds it free.
        const Forward forwarded = forward(deadline);
        if (forwarded == Forward::Gone)
            continue;
        const char *id = std::getenv("DESKTOP_STARTUP_ID");
        if (id && *id)
            sendStartupRemoval(id);
        // This start ends right after: the X server may close a connection whose far end is gone
        // before it has read the last requests, so it is asked once more and its answer awaited.
        const auto sync = xcb_get_input_focus(m_connection);
        const Reply<xcb_get_input_focus_reply_t> synced(
            XcbReply::by<xcb_get_input_focus_reply_t>(m_connection, sync.sequence, deadline), &std::free);
        return Result::Forwarded;
    }
}

bool SelectionClaim::connectToDisplay(const std::string &program, Clock::time_point deadline)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    int screenNumber = 0;
    m_connection = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        disconnect();
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        disconnect();
        return false;
    }
    m_root = screens.data->root;

    const std::string selection = "_GLIMO_PANEL_S" + std::to_string(screenNumber) + "_" + program;
    const std::array<std::string, 5> names{selection, "_GLIMO_PANEL_WINDOW", "_NET_ACTIVE_WINDOW",
                                           "_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies;
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(m_connection, false, std::uint16_t(names[i].size()), names[i].c_str());
    std::array<std::uint32_t, names.size()> atoms{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Reply<xcb_intern_atom_reply_t> atom(
            XcbReply::by<xcb_intern_atom_reply_t>(m_connection, cookies[i].sequence, deadline), &std::free);
        if (!atom) {
            disconnect();
            return false;
        }
        atoms[i] = atom->atom;
    }
    m_selection = atoms[0];
    m_panelAtom = atoms[1];
    m_activeAtom = atoms[2];
    m_startupBeginAtom = atoms[3];
    m_startupAtom = atoms[4];

    m_window = xcb_generate_id(m_connection);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, 0, m_window, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return true;
}

SelectionClaim::Owner SelectionClaim::takeOrFind(Clock::time_point deadline)
{
    // Under the grab no other client is served: whether the selection has an owner and its
    // taking are one step. The empty change of a property gives the time stamp to take it with,
    // later than any change of its owner so far.
    m_time = 0;
    xcb_grab_server(m_connection);
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    const Reply<xcb_get_selection_owner_reply_t> owner(
        XcbReply::by<xcb_get_selection_owner_reply_t>(
            m_connection, xcb_get_selection_owner(m_connection, m_selection).sequence, deadline),
        &std::free);
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            m_time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
        std::free(event);
    }
    // Closing the connection ends the grab too.
    if (!owner || m_time == 0)
        return Owner::Unknown;
    const bool free = owner->owner == XCB_NONE;
    if (free)
        xcb_set_selection_owner(m_connection, m_window, m_selection, m_time);
    else
        m_owner = owner->owner;
    xcb_ungrab_server(m_connection);
    xcb_flush(m_connection);
    return free ? Owner::Taken : Owner::Other;
}

// The owner's panel window and whether it still owns the selection, in one round trip: the
// server answers in order, so a property read while the owner still owned it names a panel
// whose window is there (a panel gives the selection up before its window goes).
SelectionClaim::Forward SelectionClaim::forward(Clock::time_point deadline)
{
    const auto property = xcb_get_property(m_connection, false, m_owner, m_panelAtom, XCB_ATOM_WINDOW, 0, 1);
    const auto owner = xcb_get_selection_owner(m_connection, m_selection);
    const Reply<xcb_get_property_reply_t> panel(
        XcbReply::by<xcb_get_property_reply_t>(m_connection, property.sequence, deadline), &std::free);
    const Reply<xcb_get_selection_owner_reply_t> stillOwner(
        XcbReply::by<xcb_get_selection_owner_reply_t>(m_connection, owner.sequence, deadline), &std::free);
    if (!stillOwner)
        return Forward::Unknown;
    if (stillOwner->owner != m_owner)
        return Forward::Gone;
    // A panel still starting has not named its window yet: it shows by itself.
    if (!panel || panel->format != 32 || xcb_get_property_value_length(panel.get()) != 4)
        return panel ? Forward::Starting : Forward::Unknown;

    const char *id = std::getenv("DESKTOP_STARTUP_ID");
    const std::uint32_t time = startupTime(id ? id : "");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = *static_cast<const std::uint32_t *>(xcb_get_property_value(panel.get()));
    message.type = m_activeAtom;
    message.data.data32[0] = 1; // asked by an application
    message.data.data32[1] = time ? time : m_time;
    message.data.data32[2] = XCB_NONE;
    xcb_send_event(m_connection, false, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    return Forward::Asked;
}

// The start-up notification message that ends the launcher's feedback (its busy cursor): the
// text and its closing zero in pieces of 20 bytes, broadcast on the root window.
void SelectionClaim::sendStartupRemoval(const std::string &startupId)
{
    const std::string text = "remove: ID=" + quoted(startupId);
    const std::size_t length = text.size() + 1;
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

void SelectionClaim::serve(QWidget *panel)
{
    if (!m_connection || !panel || m_notifier)
        return;
    const std::uint32_t window = std::uint32_t(panel->winId());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_panelAtom, XCB_ATOM_WINDOW, 32, 1, &window);
    xcb_flush(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, panel);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { drainEvents(); });
}

void SelectionClaim::drainEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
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

void SelectionClaim::release()
{
    if (!m_connection)
        return;
    // Given up, and known to the server to be, before Qt's connection takes the window away: a
    // later start either sees the owner with its panel shown or finds the selection free.
    xcb_set_selection_owner(m_connection, XCB_NONE, m_selection, XCB_CURRENT_TIME);
    std::free(XcbReply::by<xcb_get_input_focus_reply_t>(m_connection, xcb_get_input_focus(m_connection).sequence,
                                                        Deadline::fromNow()));
    disconnect();
}

void SelectionClaim::disconnect()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}
