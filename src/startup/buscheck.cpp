#include "buscheck.h"

#include "dbuspeer.h"
#include "rootwindowbus.h"
#include "standinbus.h"

#include <QLibraryInfo>
#include <QVersionNumber>

#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string BusName = "org.freedesktop.DBus";
const std::string BusPath = "/org/freedesktop/DBus";
const std::string Launcher = "org.a11y.Bus";
const std::string LauncherPath = "/org/a11y/bus";
const std::string Properties = "org.freedesktop.DBus.Properties";
const std::string Status = "org.a11y.Status";
const std::string Registry = "org.a11y.atspi.Registry";
constexpr const char *AlwaysOn = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
// What a step asks, as the line saying that it did not answer names it.
constexpr const char *SessionStep = "the session bus";
constexpr const char *LauncherStep = "the accessibility bus launcher";
constexpr const char *AccessibilityStep = "the accessibility bus";

bool isTrue(const DBusPeer::Reply &reply)
{
    return reply.ok && std::holds_alternative<bool>(reply.value) && std::get<bool>(reply.value);
}

std::string stringOf(const DBusPeer::Reply &reply)
{
    return reply.ok && std::holds_alternative<std::string>(reply.value) ? std::get<std::string>(reply.value)
                                                                       : std::string();
}

// The accessibility bus answers, and so does its registry, which the bridge registers with first
// (the bus starts it on demand, as it would for the bridge).
std::string checkAccessibilityBus(const std::string &address, BusCheck::Clock::time_point deadline)
{
    DBusPeer bus;
    if (!bus.open(address, deadline))
        return "the accessibility bus: " + bus.errorString();
    const DBusPeer::Reply ping =
        bus.call(Registry, "/org/a11y/atspi/registry", "org.freedesktop.DBus.Peer", "Ping", {}, deadline);
    return ping.ok ? std::string() : "the accessibility registry: " + ping.error;
}

// D-Bus address escaping of a file name.
std::string escaped(const std::string &path)
{
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("-_/.\\*").find(char(c)) != std::string_view::npos) {
            out.push_back(char(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

std::string BusCheck::sessionAddressFromEnvironment()
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid())
        return {};
    return "unix:path=" + escaped(path);
}

BusCheck::Findings BusCheck::examine(const Desktop &desktop, Clock::time_point deadline, const Progress &progress)
{
    Findings found;
    const auto asking = [&](const char *what) {
        if (progress.asking)
            progress.asking(what);
    };
    const auto givenUp = [&](const char *next) {
        if (progress.carryOn && !progress.carryOn()) {
            found.reason = "no answer in time";
            return true;
        }
        asking(next);
        return false;
    };
    const auto standInSafe = [&] {
        if (progress.standInSafe)
            progress.standInSafe();
    };
    if (!desktop.accessibilityAddress.empty()) {
        asking(AccessibilityStep);
        // Given outright, it is the only accessibility bus the bridge uses; one that does not
        // answer is taken away, and the bridge looks where it would without it.
        if (std::string problem = checkAccessibilityBus(desktop.accessibilityAddress, deadline); problem.empty())
            found.accessibilityAddress = desktop.accessibilityAddress;
        else
            found.reason = std::move(problem);
    }
    const bool given = !found.accessibilityAddress.empty();
    const std::string session = DBusPeer::unixEntries(desktop.sessionAddress);
    if (session.empty()) {
        if (!desktop.sessionAddress.empty())
            found.reason = "the session bus: no unix-socket address in \"" + desktop.sessionAddress + '"';
        return found;
    }
    // On X11 the bridge also takes a bus named on the root window, whatever the launcher says,
    // and connects to it at once. Read first (it starts nothing), so that whether a stand-in
    // would be safe is known early.
    std::string root;
    if (!given) {
        asking("the X display");
        root = desktop.rootWindowAddress ? desktop.rootWindowAddress(deadline) : std::string();
        if (root.empty())
            standInSafe();
    }
    DBusPeer bus;
    if (givenUp(SessionStep))
        return found;
    if (!bus.open(session, deadline)) {
        found.reason = "the session bus: " + bus.errorString();
        return found;
    }
    bool switchOn = false;
    if (!given) {
        // The root window's bus answers and so does its registry, where the bridge takes it. A
        // bridge that follows the switch takes it whatever the switch: asked now, which starts
        // nothing that bridge would not. One that reads the switch once takes it only on, and
        // is never handed a stand-in beside it: taking that bus switches it on while it is being
        // made, unheard, and a launcher announced later then changes nothing.
        bool rootChecked = false;
        const auto checkRoot = [&] {
            if (std::string problem = checkAccessibilityBus(root, deadline); !problem.empty()) {
                found.reason = std::move(problem);
                return false;
            }
            rootChecked = true;
            if (!desktop.bridgeReadsSwitchOnce)
                standInSafe();
            return true;
        };
        if (!root.empty() && !desktop.bridgeReadsSwitchOnce && (givenUp(AccessibilityStep) || !checkRoot()))
            return found;

        // Whether a launcher runs and has accessibility switched on; only then its bus.
        if (givenUp(SessionStep))
            return found;
        const DBusPeer::Reply launcher = bus.call(BusName, BusPath, BusName, "NameHasOwner", {Launcher}, deadline);
        if (!launcher.ok) {
            found.reason = "the session bus: " + launcher.error;
            return found;
        }
        if (isTrue(launcher)) {
            // As the bridge reads it: the variable, else the screen reader's switch, else the
            // desktop's.
            bool enabled = desktop.switchAlwaysOn;
            for (const char *property : {"ScreenReaderEnabled", "IsEnabled"}) {
                if (enabled)
                    break;
                if (givenUp(LauncherStep))
                    return found;
                const DBusPeer::Reply state =
                    bus.call(Launcher, LauncherPath, Properties, "Get", {Status, property}, deadline);
                if (!state.ok) {
                    found.reason = "the accessibility bus launcher: " + state.error;
                    return found;
                }
                enabled = isTrue(state);
            }
            if (enabled) {
                if (!root.empty() && !rootChecked && (givenUp(AccessibilityStep) || !checkRoot()))
                    return found;
                if (givenUp(LauncherStep))
                    return found;
                const DBusPeer::Reply address = bus.call(Launcher, LauncherPath, Launcher, "GetAddress", {}, deadline);
                const std::string named = stringOf(address);
                if (named.empty()) {
                    found.reason = "the accessibility bus launcher: " + (address.ok ? "no address" : address.error);
                    return found;
                }
                if (!(rootChecked && named == root)) {
                    if (givenUp(AccessibilityStep))
                        return found;
                    if (std::string problem = checkAccessibilityBus(named, deadline); !problem.empty()) {
                        found.reason = std::move(problem);
                        return found;
                    }
                }
                found.launcherBus = named;
                switchOn = desktop.bridgeReadsSwitchOnce;
            } else if (desktop.bridgeReadsSwitchOnce) {
                // A bridge that reads the switch only once and finds it off stays off for the
                // whole run (a bus it takes from the root window while it is being made never
                // switches it on), so Qt is spared the session bus: it would only ask it again.
                return found;
            }
        }
        if (!root.empty() && !rootChecked && root != found.launcherBus
            && (givenUp(AccessibilityStep) || !checkRoot()))
            return found;
    }
    found.sessionAddress = session;
    found.switchOn = switchOn;
    return found;
}

struct BusCheck::Check
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    Findings found;
    bool standInSafe = false;
    bool givenUp = false;
    const char *asking = nullptr; // what the checks wait for
    // Handed to Qt in the desktop's bus's place while the checks carry on.
    std::shared_ptr<StandInBus> standIn;
};

BusCheck::BusCheck(Clock::time_point deadline)
    : m_check(std::make_shared<Check>()), m_deadline(deadline), m_start(Clock::now())
{
    Desktop desktop;
    desktop.sessionAddress = sessionAddressFromEnvironment();
    if (const char *given = std::getenv("AT_SPI_BUS_ADDRESS"))
        desktop.accessibilityAddress = given;
    // The bridge reads the root window only on X11, which the panel runs on unless another
    // platform is named outright.
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string_view(platform).substr(0, 3) == "xcb")
        desktop.rootWindowAddress = RootWindowBus::address;
    desktop.bridgeReadsSwitchOnce = QLibraryInfo::version() < QVersionNumber(6, 5);
    desktop.switchAlwaysOn = std::getenv(AlwaysOn) != nullptr;

    // On a thread of its own, so that a bus that takes the connection and never answers, or one
    // whose connect() itself blocks, holds no one past the deadline: a check still running then
    // is left to finish alone, within the allowance if a stand-in waits for it, else at the next
    // step it would take.
    const bool nothingToAsk = desktop.sessionAddress.empty() && desktop.accessibilityAddress.empty();
    const auto run = [check = m_check, desktop = std::move(desktop), late = deadline + SlowBusAllowance,
                      start = m_start] {
        Progress progress;
        progress.standInSafe = [&check] {
            const std::lock_guard lock(check->mutex);
            check->standInSafe = true;
        };
        progress.asking = [&check](const char *what) {
            const std::lock_guard lock(check->mutex);
            check->asking = what;
        };
        progress.carryOn = [&check] {
            const std::lock_guard lock(check->mutex);
            return !check->givenUp;
        };
        Findings found = examine(desktop, late, progress);
        std::shared_ptr<StandInBus> standIn;
        {
            const std::lock_guard lock(check->mutex);
            check->found = found;
            check->finished = true;
            standIn = check->standIn;
            check->done.notify_all();
        }
        if (!standIn)
            return;
        if (!found.launcherBus.empty() && found.reason.empty()) {
            standIn->announceLauncher(found.launcherBus);
        } else if (!found.reason.empty()) {
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(late - start).count();
            std::fprintf(stderr, "Accessibility is off: %s (within %lld ms)\n", found.reason.c_str(),
                         static_cast<long long>(took));
        }
    };
    if (nothingToAsk) {
        run();
        return;
    }
    try {
        std::thread(run).detach();
    } catch (const std::system_error &) {
        run();
    }
}

BusCheck::~BusCheck() = default;

std::shared_ptr<StandInBus> BusCheck::apply()
{
    Findings found;
    std::shared_ptr<StandInBus> standIn;
    {
        std::unique_lock lock(m_check->mutex);
        // A moment past the deadline for the check to hand over what it found at the deadline.
        if (m_check->done.wait_until(lock, m_deadline + std::chrono::milliseconds(10),
                                     [this] { return m_check->finished; })) {
            found = m_check->found;
        } else {
            if (m_check->standInSafe) {
                standIn = std::make_shared<StandInBus>();
                if (standIn->start())
                    m_check->standIn = standIn;
                else
                    standIn.reset();
            }
            if (!standIn) {
                m_check->givenUp = true;
                found.reason = std::string(m_check->asking ? m_check->asking : SessionStep) + ": no answer in time";
            }
        }
    }
    if (standIn) {
        // The accessibility switch and bus are for the stand-in to give, later.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", standIn->address().c_str(), 1);
        ::unsetenv("AT_SPI_BUS_ADDRESS");
        return standIn;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", found.sessionAddress.empty() ? NoBus : found.sessionAddress.c_str(), 1);
    if (found.accessibilityAddress.empty())
        ::unsetenv("AT_SPI_BUS_ADDRESS");
    // Told so, the bridge does not ask the launcher for the switch again.
    if (found.switchOn)
        ::setenv(AlwaysOn, "1", 0);
    if (!found.reason.empty()) {
        const auto budget = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - m_start).count();
        std::fprintf(stderr, "Accessibility is off: %s (within %lld ms)\n", found.reason.c_str(),
                     static_cast<long long>(budget));
    }
    return nullptr;
}
