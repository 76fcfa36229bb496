/*
 * Makes one connection attempt and returns either the connected descriptor, which the caller must
 * close, or -1.
 */
#include "unixsocket.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int UnixSocket::connectTo(const std::string &path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() + 1 > sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    // An abstract name is every byte counted after the leading zero, so the length must be exact:
    // "ab" counts 3.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
        return fd;
    // close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}
