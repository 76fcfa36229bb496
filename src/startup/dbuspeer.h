#pragma once

#include <chrono>
#include <string>
#include <variant>
#include <vector>

struct DBusConnection;

// A private D-Bus client connection, through libdbus, that never waits past a deadline:
// connecting, authenticating, saying Hello and each method call end by the deadline given,
// whatever the peer does (answers late, not at all, or garbage). libdbus's blocking calls have
// no limit while authentication is unfinished, so every call is sent on its own and the
// connection is read until the answer naming it is there or the time is up. Unix-socket
// addresses only: nothing is ever autolaunched.
class DBusPeer
{
public:
    using Clock = std::chrono::steady_clock;
    using Value = std::variant<std::monostate, bool, std::string>;

    struct Reply
    {
        bool ok = false;   // a method return arrived
        std::string error; // otherwise the D-Bus error name, or why nothing arrived
        Value value;       // its first argument, if a boolean or a string (a variant is unwrapped)
    };

    DBusPeer() = default;
    ~DBusPeer();
    DBusPeer(const DBusPeer &) = delete;
    DBusPeer &operator=(const DBusPeer &) = delete;

    // Connects to the bus at a unix: address (a list tries each in turn) and says Hello.
    bool open(const std::string &address, Clock::time_point deadline);
    const std::string &errorString() const { return m_error; }

    // A method call with string arguments.
    Reply call(const std::string &destination, const std::string &path, const std::string &interface,
               const std::string &member, const std::vector<std::string> &arguments, Clock::time_point deadline);

    // The unix: entries of a D-Bus address list, in their order; empty if there are none.
    static std::string unixEntries(const std::string &addresses);

private:
    void close();

    DBusConnection *m_connection = nullptr;
    std::string m_error;
};
