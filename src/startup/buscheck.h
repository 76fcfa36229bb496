#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// What the program lets Qt see of the desktop's session bus.
//
// Qt's accessibility bridge talks to the session bus, and through it to the accessibility bus,
// from the UI thread, with calls that wait without limit: a frozen or slow bus would keep the
// panel from ever showing, and without an address libdbus starts a bus of its own through X11.
// So before the application object exists, the buses are asked what the bridge will ask them, in
// its order and nothing more (a bus or registry the bridge would not start is not started here),
// each step by one deadline. Qt gets the session bus only if they answered in time and its bridge
// has a use for it, and otherwise an address that fails at once (so nothing autolaunches a bus
// either). A bus that has refused nothing by then but is still being asked is given more time:
// Qt gets a stand-in bus meanwhile, which brings the bridge to the accessibility bus once the
// checks find it.
class StandInBus;

class BusCheck
{
public:
    using Clock = std::chrono::steady_clock;

    struct Desktop
    {
        std::string sessionAddress;       // the session bus, as libdbus would find it; empty if none
        std::string accessibilityAddress; // AT_SPI_BUS_ADDRESS
        // The accessibility bus named on the X root window; asked only where the bridge asks.
        std::function<std::string(Clock::time_point)> rootWindowAddress;
        // Qt's bridge up to Qt 6.4 reads the launcher's switch once, at start, and never again.
        bool bridgeReadsSwitchOnce = false;
        // QT_LINUX_ACCESSIBILITY_ALWAYS_ON: the bridge takes the switch as on without reading it.
        bool switchAlwaysOn = false;
    };

    struct Findings
    {
        // The bus Qt may use (unix: entries only); empty if none, or if Qt would have no use for it.
        std::string sessionAddress;
        std::string accessibilityAddress; // a given AT_SPI_BUS_ADDRESS that answered
        std::string reason;               // why a bus is withheld, if one is
        // The bridge may take the switch as on: it has just been read so, and would be read only
        // this once.
        bool switchOn = false;
        // The launcher's accessibility bus, where the switch is on and the bus and its registry
        // answered.
        std::string launcherBus;
    };

    // Told how the checks go, from their thread.
    struct Progress
    {
        // Once the root window has been read and names no bus, or one that answered: the bridge,
        // which connects to that bus as soon as it has a session bus, could be handed a stand-in.
        std::function<void()> standInSafe;
        // Asked before each further step; false ends the checks there.
        std::function<bool()> carryOn;
        // Told what each step asks ("the session bus", ...), a text that outlives the checks.
        std::function<void(const char *)> asking;
    };

    // Asks the buses as Qt's bridge would; returns by the deadline.
    static Findings examine(const Desktop &desktop, Clock::time_point deadline, const Progress &progress = {});

    // The session bus address as libdbus finds it before it falls back to autolaunching: the
    // variable, else the per-user bus in the runtime directory; empty if there is neither.
    static std::string sessionAddressFromEnvironment();

    // How long after the deadline a bus that is slow, not refusing, may still answer. A busy
    // log-in delays answers by hundreds of milliseconds, and a launcher starting the
    // accessibility bus and its registry takes a second or so more; beyond this, what has not
    // answered is taken as broken, and said so while the start is still recent.
    static constexpr std::chrono::seconds SlowBusAllowance{5};

    // Starts examining this process's desktop beside the caller, to be done by the deadline (or,
    // for a bus that is only slow, by the deadline and the allowance).
    explicit BusCheck(Clock::time_point deadline);
    ~BusCheck();
    BusCheck(const BusCheck &) = delete;
    BusCheck &operator=(const BusCheck &) = delete;

    // Waits for the found until the deadline at most and applies it to this process's
    // environment. A check still running then counts as a bus that did not answer, unless
    // nothing has refused and the bridge can safely be handed a stand-in: the checks then carry
    // on, and the stand-in returned (to be kept for the run) plays the launcher once they
    // succeed; if they fail, the line saying so is printed then.
    std::shared_ptr<StandInBus> apply();

    // Given to Qt instead of a session bus: an address of no transport, refused at once.
    static constexpr const char *NoBus = "disabled:";

private:
    struct Check;
    std::shared_ptr<Check> m_check;
    Clock::time_point m_deadline;
    Clock::time_point m_start;
};
