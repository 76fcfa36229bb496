#pragma once

#include <chrono>
#include <string>

// What the program lets Qt see of the desktop's session bus.
//
// Qt talks to the session bus, and through it to the accessibility bus, from the UI thread, with
// calls that wait without limit: a frozen or slow bus keeps the panel from ever showing, and
// without an address libdbus starts a bus of its own through X11. So before the application
// object exists the buses are asked, each step with a deadline, everything the accessibility
// bridge will ask them; Qt gets the session bus only if they answered in time, and otherwise an
// address that fails at once (so nothing autolaunches a bus either).
class BusGate
{
public:
    using Clock = std::chrono::steady_clock;

    struct Verdict
    {
        std::string sessionAddress;       // the bus Qt may use; empty if none
        std::string accessibilityAddress; // a given AT_SPI_BUS_ADDRESS that answered
        std::string reason;               // why the session bus is withheld, if it exists
    };

    // Asks the session bus (the address libdbus would use, never autolaunching) and, if its
    // accessibility launcher runs, the accessibility bus and its registry. Returns by the deadline.
    static Verdict examine(const std::string &sessionAddress, const std::string &accessibilityAddress,
                           Clock::time_point deadline);

    // The session bus address as libdbus finds it before it falls back to autolaunching: the
    // variable, else the per-user bus in the runtime directory; empty if there is neither.
    static std::string sessionAddressFromEnvironment();

    // Applies examine() to this process's environment; at most `budget` long.
    static void apply(std::chrono::milliseconds budget);

    // Given to Qt instead of a session bus: an address of no transport, refused at once.
    static constexpr const char *NoBus = "disabled:";
};
