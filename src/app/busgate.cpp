/*
 * Decides which D-Bus addresses the process's environment goes on to name, by trying the buses
 * first. Control enters at apply(), which reads the two addresses, has examine() test them over
 * short-lived DBusPeer connections and writes the verdict back to the environment. One deadline is
 * set at the start and handed to each step, so a slow early answer leaves less time for the later
 * ones. The environment has to be rewritten before other code reads the addresses, as a value
 * already read would not change.
 */
#include "busgate.h"

#include "dbuspeer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string BusName = "org.freedesktop.DBus";
const std::string BusPath = "/org/freedesktop/DBus";
const std::string Launcher = "org.a11y.Bus";
const std::string LauncherPath = "/org/a11y/bus";
const std::string Registry = "org.a11y.atspi.Registry";

// The type is checked before std::get, which would throw on a value of another kind; a failed or
// empty reply counts as false.
bool isTrue(const DBusPeer::Reply &reply)
{
    return reply.ok && !reply.values.empty() && std::holds_alternative<bool>(reply.values.front())
        && std::get<bool>(reply.values.front());
}

std::string firstString(const DBusPeer::Reply &reply)
{
    return reply.ok && !reply.values.empty() && std::holds_alternative<std::string>(reply.values.front())
        ? std::get<std::string>(reply.values.front())
        : std::string();
}

// The accessibility bus answers, and so does its registry, which the bridge's first call waits
// for (it is started here if the bus starts it on demand).
std::string checkAccessibilityBus(const std::string &address, BusGate::Clock::time_point deadline)
{
    DBusPeer bus;
    if (!bus.open(address, deadline))
        return "the accessibility bus: " + bus.errorString();
    // Ping returns no values, so the arrival of a method return is the whole test.
    const DBusPeer::Reply ping = bus.call(Registry, "/org/a11y/atspi/registry", "org.freedesktop.DBus.Peer", "Ping",
                                          {}, deadline);
    return ping.ok ? std::string() : "the accessibility registry: " + ping.error;
}

// D-Bus address escaping of a file name.
std::string escaped(const std::string &path)
{
    std::string out;
    // The loop variable is unsigned because std::isalnum is undefined for the negative values that
    // bytes above 0x7f have where char is signed.
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("-_/.\\*").find(char(c)) != std::string_view::npos) {
            out.push_back(char(c));
        } else {
            // A space becomes "%20": three characters and the closing NUL fill the buffer exactly.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

std::string BusGate::sessionAddressFromEnvironment()
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat status;
    // stat() follows symbolic links, so what the path leads to must be a socket and belong to this
    // user.
    if (::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid())
        return {};
    return "unix:path=" + escaped(path);
}

BusGate::Verdict BusGate::examine(const std::string &sessionAddress, const std::string &accessibilityAddress,
                                  Clock::time_point deadline)
{
    Verdict verdict;
    if (!accessibilityAddress.empty()) {
        // Given outright, the accessibility bus is the only one the bridge uses.
        if (const std::string problem = checkAccessibilityBus(accessibilityAddress, deadline); problem.empty())
            verdict.accessibilityAddress = accessibilityAddress;
        else
            verdict.reason = problem;
    }
    if (sessionAddress.empty())
        return verdict;

    DBusPeer session;
    if (!session.open(sessionAddress, deadline)) {
        verdict.reason = "the session bus: " + session.errorString();
        return verdict;
    }
    if (accessibilityAddress.empty()) {
        // This only asks whether the launcher is running. Calling the launcher itself could make
        // the bus start it.
        const DBusPeer::Reply launcher = session.call(BusName, BusPath, BusName, "NameHasOwner", {Launcher}, deadline);
        if (!launcher.ok) {
            verdict.reason = "the session bus: " + launcher.error;
            return verdict;
        }
        if (isTrue(launcher)) {
            // What the bridge asks the launcher, then the bus it names.
            const DBusPeer::Reply enabled = session.call(Launcher, LauncherPath, "org.freedesktop.DBus.Properties", "Get",
                                                         {"org.a11y.Status", "IsEnabled"}, deadline);
            const DBusPeer::Reply address = session.call(Launcher, LauncherPath, Launcher, "GetAddress", {}, deadline);
            // The value of IsEnabled is not looked at; what counts is that both answers arrive and
            // that the second one names a bus.
            if (!enabled.ok || firstString(address).empty()) {
                verdict.reason = "the accessibility bus launcher: " + (enabled.ok ? address.error : enabled.error);
                return verdict;
            }
            if (const std::string problem = checkAccessibilityBus(firstString(address), deadline); !problem.empty()) {
                verdict.reason = problem;
                return verdict;
            }
        }
    }
    // The early returns above leave this field empty, which apply() turns into NoBus.
    verdict.sessionAddress = sessionAddress;
    return verdict;
}

void BusGate::apply(std::chrono::milliseconds budget)
{
    const std::string session = sessionAddressFromEnvironment();
    const char *given = std::getenv("AT_SPI_BUS_ADDRESS");
    // The addresses are passed on as std::string copies, so nothing depends on getenv()'s pointers
    // once setenv() and unsetenv() change the environment.
    const Verdict verdict = examine(session, given ? given : "", Clock::now() + budget);

    ::setenv("DBUS_SESSION_BUS_ADDRESS", verdict.sessionAddress.empty() ? NoBus : verdict.sessionAddress.c_str(), 1);
    if (verdict.accessibilityAddress.empty())
        ::unsetenv("AT_SPI_BUS_ADDRESS");
    if (!verdict.reason.empty()) {
        std::fprintf(stderr, "Accessibility is off: %s (within %lld ms)\n", verdict.reason.c_str(),
                     static_cast<long long>(budget.count()));
    }
}
