#include "windowmanagerwatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>

#include <xcb/xcbext.h>

using namespace std::chrono_literals;

namespace {

// The first look comes well after the window manager has had its chance to take the window; the
// later ones at double the interval each, until a window manager that takes this long is no
// longer waited for (a new one announcing itself starts them over).
constexpr auto FirstLook = 250ms;
constexpr auto LastLook = 8s;
constexpr auto CollectInterval = 10ms;

unsigned int internAtom(xcb_connection_t *connection, const QByteArray &name)
{
    return xcb_intern_atom(connection, false, uint16_t(name.size()), name.constData()).sequence;
}

// The answer to a request once it has arrived, null if it was an error; *arrived is cleared
// while it is still on its way. A request of 0 has been answered already.
template<typename Reply>
Reply *answer(xcb_connection_t *connection, unsigned int &request, bool *arrived)
{
    if (!request) {
        *arrived = false;
        return nullptr;
    }
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    if (!xcb_poll_for_reply(connection, request, &reply, &error)) {
        *arrived = false;
        return nullptr;
    }
    request = 0;
    std::free(error);
    return static_cast<Reply *>(reply);
}

} // namespace

WindowManagerWatch::WindowManagerWatch(QWindow *window) : QObject(window), m_window(window)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    m_id = xcb_window_t(window->winId());
    m_place = window->position();

    // The screen Qt opened, as the display name says.
    char *host = nullptr;
    int display = 0;
    int screenNumber = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber))
        screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int n = 0; screens.rem && n < screenNumber; ++n)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    m_root = screens.data->root;

    m_atomRequests[WmState] = internAtom(m_connection, "WM_STATE");
    m_atomRequests[WmSelection] = internAtom(m_connection, "WM_S" + QByteArray::number(screenNumber));
    m_atomRequests[SupportingCheck] = internAtom(m_connection, "_NET_SUPPORTING_WM_CHECK");
    xcb_flush(m_connection);

    m_lookTimer.setSingleShot(true);
    m_collectTimer.setInterval(CollectInterval);
    connect(&m_lookTimer, &QTimer::timeout, this, &WindowManagerWatch::look);
    connect(&m_collectTimer, &QTimer::timeout, this, &WindowManagerWatch::collect);
    // Qt watches the root window's properties itself; their changes pass by here too.
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Until the window has once been moved back, each move elsewhere is looked at at once.
    const auto moved = [this] {
        if (!m_movedBack && m_window && m_window->position() != m_place)
            ask();
    };
    connect(window, &QWindow::xChanged, this, moved);
    connect(window, &QWindow::yChanged, this, moved);
    restartLooks();
}

WindowManagerWatch::~WindowManagerWatch()
{
    if (m_connection) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        forgetQuestions();
        for (unsigned int request : m_atomRequests) {
            if (request)
                xcb_discard_reply(m_connection, request);
        }
    }
}

bool WindowManagerWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_atoms[SupportingCheck])
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (change->window == m_root && change->atom == m_atoms[SupportingCheck])
        restartLooks();
    return false;
}

void WindowManagerWatch::restartLooks()
{
    m_interval = FirstLook;
    m_lookTimer.start(m_interval);
}

bool WindowManagerWatch::atomsKnown()
{
    bool known = true;
    for (int atom = 0; atom < AtomCount; ++atom) {
        if (!m_atomRequests[atom])
            continue;
        bool arrived = true;
        auto *reply = answer<xcb_intern_atom_reply_t>(m_connection, m_atomRequests[atom], &arrived);
        if (reply)
            m_atoms[atom] = reply->atom;
        std::free(reply);
        known = known && arrived;
    }
    return known;
}

void WindowManagerWatch::look()
{
    if (!atomsKnown()) {
        m_lookTimer.start(CollectInterval);
        return;
    }
    if (m_interval < LastLook) {
        m_interval *= 2;
        m_lookTimer.start(m_interval);
    }
    ask();
}

void WindowManagerWatch::ask()
{
    if (m_ownerRequest || m_stateRequest || m_attributesRequest)
        return; // the last questions' answers are still on their way
    if (!atomsKnown() || !m_atoms[WmState] || !m_atoms[WmSelection])
        return;
    m_managerRuns.reset();
    m_taken.reset();
    m_mapState.reset();
    m_ownerRequest = xcb_get_selection_owner(m_connection, m_atoms[WmSelection]).sequence;
    m_stateRequest = xcb_get_property(m_connection, false, m_id, m_atoms[WmState], XCB_GET_PROPERTY_TYPE_ANY, 0, 2).sequence;
    m_attributesRequest = xcb_get_window_attributes(m_connection, m_id).sequence;
    xcb_flush(m_connection);
    m_collectTimer.start();
}

void WindowManagerWatch::collect()
{
    bool arrived = true;
    if (auto *owner = answer<xcb_get_selection_owner_reply_t>(m_connection, m_ownerRequest, &arrived); arrived) {
        m_managerRuns = owner && owner->owner != XCB_NONE;
        std::free(owner);
    }
    arrived = true;
    // A window that is gone, or whose state cannot be read, counts as taken: it is left alone.
    if (auto *state = answer<xcb_get_property_reply_t>(m_connection, m_stateRequest, &arrived); arrived) {
        m_taken = !state || state->type != XCB_NONE;
        std::free(state);
    }
    arrived = true;
    if (auto *attributes = answer<xcb_get_window_attributes_reply_t>(m_connection, m_attributesRequest, &arrived); arrived) {
        m_mapState = attributes ? attributes->map_state : uint8_t(XCB_MAP_STATE_UNVIEWABLE);
        std::free(attributes);
    }
    if (!m_managerRuns || !m_taken || !m_mapState)
        return;
    m_collectTimer.stop();
    if (!*m_managerRuns || !m_window || !m_window->isVisible())
        return;
    if (!*m_taken && *m_mapState == XCB_MAP_STATE_UNMAPPED) {
        // Mapped as Qt first mapped it; whether it has been taken this time is seen at the next look.
        xcb_map_window(m_connection, m_id);
        xcb_flush(m_connection);
    } else if (!m_movedBack && *m_taken && *m_mapState == XCB_MAP_STATE_VIEWABLE && m_window->position() != m_place) {
        // Some window managers place a window that asks for no frame as if it had one (i3
        // shifts it by the border and title bar it would have had), yet move it where it asks
        // to be once it is theirs. Asked once only: a panel moved later is where its user or
        // the window manager wants it.
        m_window->setPosition(m_place);
        m_movedBack = true;
    }
}

void WindowManagerWatch::forgetQuestions()
{
    for (unsigned int *request : {&m_ownerRequest, &m_stateRequest, &m_attributesRequest}) {
        if (*request)
            xcb_discard_reply(m_connection, *request);
        *request = 0;
    }
}
