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
// either).
class BusGate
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

    struct Verdict
    {
        // The bus Qt may use (unix: entries only); empty if none, or if Qt would have no use for it.
        std::string sessionAddress;
        std::string accessibilityAddress; // a given AT_SPI_BUS_ADDRESS that answered
        std::string reason;               // why a bus is withheld, if one is
        // The bridge may take the switch as on: it has just been read so, and would be read only
        // this once.
        bool switchOn = false;
    };

    // Asks the buses as Qt's bridge would; returns by the deadline.
    static Verdict examine(const Desktop &desktop, Clock::time_point deadline);

    // The session bus address as libdbus finds it before it falls back to autolaunching: the
    // variable, else the per-user bus in the runtime directory; empty if there is neither.
    static std::string sessionAddressFromEnvironment();

    // Starts examining this process's desktop beside the caller, to be done by the deadline.
    explicit BusGate(Clock::time_point deadline);
    ~BusGate();
    BusGate(const BusGate &) = delete;
    BusGate &operator=(const BusGate &) = delete;

    // Waits for the verdict until the deadline at most and applies it to this process's
    // environment; a check still running then counts as a bus that did not answer.
    void apply();

    // Given to Qt instead of a session bus: an address of no transport, refused at once.
    static constexpr const char *NoBus = "disabled:";

private:
    struct Check;
    std::shared_ptr<Check> m_check;
    Clock::time_point m_deadline;
    Clock::time_point m_start;
};
