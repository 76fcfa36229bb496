/*
 * Decides whether this start shows the panel, by handing the claim to the mechanism that fits the
 * platform and reducing its result to one outcome. claim() has to come before setPanel(), which
 * acts only on an outcome of Ours: it passes the panel to the claim held and watches it for the
 * close event that gives the claim up.
 */
#include "panelclaim.h"

#include "selectionclaim.h"
#include "socketclaim.h"
#ifdef GLIMO_LAYER_SHELL
#include "compositorcheck.h"
#endif

#include <QEvent>
#include <QWidget>

#include <array>
#include <climits>

#include <unistd.h>

// Defined here, where SelectionClaim and SocketClaim are complete types, as the unique_ptr members
// need to delete them.
PanelClaim::PanelClaim() = default;

PanelClaim::~PanelClaim() = default;

std::string PanelClaim::programName()
{
    std::array<char, PATH_MAX> path{};
    // readlink() adds no closing zero, so the string is built from the length returned.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    const std::string file = length > 0 ? std::string(path.data(), std::size_t(length)) : std::string("glimo");
    // "/usr/bin/glimo" has its last slash at 8 and gives "glimo"; without a slash, npos + 1 wraps
    // to 0 and the whole name stays.
    return file.substr(file.rfind('/') + 1);
}

namespace {

// What a claim of either kind came to.
template<typename Result>
PanelClaim::Outcome outcomeOf(Result result)
{
    if (result == Result::Ours)
        return PanelClaim::Outcome::Ours;
    return result == Result::Forwarded ? PanelClaim::Outcome::HeldElsewhere : PanelClaim::Outcome::NotClaimed;
}

} // namespace

void PanelClaim::claim(PlatformCheck::Platform platform, Clock::time_point deadline)
{
    if (platform == PlatformCheck::Platform::X11) {
        m_selection = std::make_unique<SelectionClaim>();
        m_outcome = outcomeOf(m_selection->claim(programName(), deadline));
        if (m_outcome == Outcome::NotClaimed)
            m_selection.reset();
    }
#ifdef GLIMO_LAYER_SHELL
    if (platform == PlatformCheck::Platform::LayerShell) {
        // The compositor's socket, as a path, names the Wayland display.
        const std::string display = CompositorCheck::environmentSocket();
        if (display.empty())
            return;
        m_socket = std::make_unique<SocketClaim>();
        connect(m_socket.get(), &SocketClaim::forwardRequested, this, &PanelClaim::raiseRequested);
        m_outcome = outcomeOf(m_socket->claim(SocketClaim::nameFor(::getuid(), programName(), display), deadline));
        if (m_outcome == Outcome::NotClaimed)
            m_socket.reset();
    }
#endif
}

void PanelClaim::setPanel(QWidget *panel)
{
    if (m_outcome != Outcome::Ours || !panel)
        return;
    if (m_selection)
        m_selection->serve(panel);
    if (m_socket)
        m_socket->serve(panel);
    panel->installEventFilter(this);
}

// A panel that closes ends the program: from then on, a start shows a panel of its own.
bool PanelClaim::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the panel's own closeEvent(), so the claim is given up even if that
    // ignores the event.
    if (event->type() == QEvent::Close)
        release();
    return QObject::eventFilter(watched, event);
}

void PanelClaim::release()
{
    if (m_selection)
        m_selection->release();
    if (m_socket)
        m_socket->release();
}
