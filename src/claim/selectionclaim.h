#pragma once

#include <QPointer>

#include <chrono>
#include <cstdint>
#include <string>

class QSocketNotifier;
class QWidget;
struct xcb_connection_t;

// One panel per program and X display: the panel owns a selection named after the program's
// file name and the screen. The X server gives it to one client at a time, decides between starts
// made at the same moment (the test and the taking happen under a server grab of one round trip)
// and takes it back when the owner's connection closes, however the program ends. The claim has a
// connection of its own, kept for the whole run; no other process is ever waited for.
class SelectionClaim
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Result {
        Unsettled, // no display to claim on, or no answer by the deadline
        Ours,      // this start shows the panel
        Forwarded  // a panel of this program runs here: asked to come forward, or still starting
    };

    SelectionClaim() = default;
    ~SelectionClaim();
    SelectionClaim(const SelectionClaim &) = delete;
    SelectionClaim &operator=(const SelectionClaim &) = delete;

    // Takes the selection, or asks the window manager to activate the running panel as a
    // task-bar click would, with this start's time stamp (the launcher's, from
    // DESKTOP_STARTUP_ID, else the X server's), and tells the launcher that this start is over.
    // An owner that gives the selection up meanwhile (its panel is ending) is not asked: the
    // selection is taken again.
    Result claim(const std::string &program, Clock::time_point deadline);

    // Ours: names the panel's window to later starts; the notifier is a child of the panel.
    void serve(QWidget *panel);
    // The panel is ending: gives the selection up before its window goes, so that a start from
    // now on shows a panel of its own.
    void release();

private:
    enum class Owner { Taken, Other, Unknown };
    enum class Forward { Asked, Starting, Gone, Unknown };

    bool connectToDisplay(const std::string &program, Clock::time_point deadline);
    Owner takeOrFind(Clock::time_point deadline);
    Forward forward(Clock::time_point deadline);
    void sendStartupRemoval(const std::string &startupId);
    // Events the X server sends to the selection's owner: requests for its contents are refused.
    void drainEvents();
    void disconnect();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_window = 0;    // the selection's owner, never mapped
    std::uint32_t m_owner = 0;     // held elsewhere: the other program's owner window
    std::uint32_t m_time = 0;      // the X server's time of the last look at the selection
    std::uint32_t m_selection = 0;
    std::uint32_t m_panelAtom = 0; // property of the owner window naming the panel's window
    std::uint32_t m_activeAtom = 0;
    std::uint32_t m_startupBeginAtom = 0;
    std::uint32_t m_startupAtom = 0;
    QPointer<QSocketNotifier> m_notifier;
};
