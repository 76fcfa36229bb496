#pragma once

#include <chrono>
#include <string>

// Unix-domain stream sockets for the start-up checks of the desktop's services, which must never
// wait past a deadline.
namespace UnixSocket {

// Milliseconds left until the deadline, 0 once it has passed: a timeout for poll().
int remainingMs(std::chrono::steady_clock::time_point deadline);

// A non-blocking socket connected to the path, in the abstract namespace if asked; -1 with errno
// set when the connection is not made (EAGAIN: the listener's backlog is full).
int connectTo(const std::string &path, bool abstract);

} // namespace UnixSocket
