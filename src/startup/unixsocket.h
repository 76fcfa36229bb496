#pragma once

#include <string>

// Unix-domain stream sockets for the start-up checks of the desktop's services, which never wait
// to connect.
namespace UnixSocket {

// A non-blocking socket connected to the path, in the abstract namespace if asked; -1 with errno
// set when the connection is not made (EAGAIN: the listener's backlog is full).
int connectTo(const std::string &path, bool abstract);

} // namespace UnixSocket
