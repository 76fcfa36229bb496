#pragma once

#include "platformchoice.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <chrono>
#include <cstdint>
#include <string>

class QWidget;
struct xcb_connection_t;

// One panel per program and display. On X11 the panel owns a selection named after the
// program's file name and the screen: the X server gives it to one client at a time, decides
// between starts made at the same moment (the test and the taking happen under a server grab of
// one round trip) and takes it back when the owner's connection closes, however the program
// ends. It is claimed before Qt starts, on a connection of its own kept for the whole run, so a
// second start costs no Qt start-up and shows nothing. Nothing is written to disk, and no other
// process is ever waited for.
class PanelClaim : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    enum class Outcome {
        NotClaimed,   // no display to claim on, or no answer by the deadline: the panel starts anyway
        Ours,         // this start shows the panel
        HeldElsewhere // a panel of this program runs on this display already
    };

    PanelClaim();
    ~PanelClaim() override;
    PanelClaim(const PanelClaim &) = delete;
    PanelClaim &operator=(const PanelClaim &) = delete;

    // The program's file name, which tells programs apart (a copy under another name is another).
    static std::string programName();

    // Before Qt starts: claims the panel of this program on the display the platform will use.
    void claim(PlatformChoice::Platform platform, Clock::time_point deadline);
    Outcome outcome() const { return m_outcome; }

    // Held elsewhere: asks the window manager to activate the running panel, as a task-bar click
    // would, with this start's time stamp (the launcher's, from DESKTOP_STARTUP_ID, else the X
    // server's time of the claim), and tells the launcher that this start is over. Waits for the
    // X server only, and not long.
    void bringRunningPanelForward();

    // Ours: names the panel's window, once it exists, to later starts.
    void setPanel(QWidget *panel);

private:
    void claimSelection(Clock::time_point deadline);
    void sendStartupRemoval(const std::string &startupId);
    // Events the X server sends to the selection's owner: requests for its contents are refused.
    void drainEvents();
    void disconnect();

    Outcome m_outcome = Outcome::NotClaimed;
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_window = 0;    // the selection's owner, never mapped
    std::uint32_t m_owner = 0;     // held elsewhere: the other program's owner window
    std::uint32_t m_time = 0;      // the X server's time of the claim
    std::uint32_t m_panelAtom = 0; // property of the owner window naming the panel's window
    std::uint32_t m_activeAtom = 0;
    std::uint32_t m_startupBeginAtom = 0;
    std::uint32_t m_startupAtom = 0;
    QPointer<QSocketNotifier> m_notifier; // a child of the panel, which goes before Qt does
};
