#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// A D-Bus client connection that never waits past a deadline: connecting, authenticating, saying
// Hello and each method call end by the deadline given, whatever the peer does (answers late,
// not at all, or garbage). Unix-socket addresses only (path, abstract, runtime); it never starts a
// bus ("autolaunch:" is refused). Plain blocking code, meant for a thread of its own.
class DBusPeer
{
public:
    using Clock = std::chrono::steady_clock;
    using Value = std::variant<bool, std::uint32_t, std::string>;

    struct Reply
    {
        bool ok = false;           // a method return arrived
        std::string error;         // otherwise the D-Bus error name, or why nothing arrived
        std::vector<Value> values; // the leading arguments of basic type (a variant is unwrapped)
    };

    DBusPeer() = default;
    ~DBusPeer();
    DBusPeer(const DBusPeer &) = delete;
    DBusPeer &operator=(const DBusPeer &) = delete;

    // Connects to the first address of the list (separated by ';') that takes the connection,
    // authenticates and registers with the bus.
    bool open(const std::string &addresses, Clock::time_point deadline);
    const std::string &errorString() const { return m_error; }

    // A method call with string arguments; signals arriving meanwhile are dropped.
    Reply call(const std::string &destination, const std::string &path, const std::string &interface,
               const std::string &member, const std::vector<std::string> &arguments, Clock::time_point deadline);

    // The socket address an entry of a D-Bus address list names, with its escapes undone; empty
    // for anything but a usable unix: entry.
    static std::string socketPath(const std::string &entry, bool *abstract);

private:
    bool connectSocket(const std::string &entry, Clock::time_point deadline);
    bool authenticate(Clock::time_point deadline);
    bool writeAll(const std::string &bytes, Clock::time_point deadline);
    bool readSome(Clock::time_point deadline);
    void close();

    int m_fd = -1;
    std::uint32_t m_serial = 0;
    std::string m_input;
    std::string m_error;
};
