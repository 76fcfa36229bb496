#include "socketclaim.h"

#include "deadline.h"
#include "unixsocket.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char Request[] = "forward\n";
constexpr char Shown[] = "shown\n";

// The user who made the socket at the other end; false if unknown.
bool peerUid(int fd, uid_t *uid)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    *uid = credentials.uid;
    return true;
}

// A socket bound to the abstract name, not yet listening; -1 with errno set.
int bindTo(const std::string &name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.empty() || name.size() + 1 > sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

} // namespace

SocketClaim::~SocketClaim()
{
    release();
}

std::string SocketClaim::nameFor(unsigned int uid, const std::string &program, const std::string &display)
{
    // 64-bit FNV-1a of the program's name and the display: any length fits the address.
    std::uint64_t hash = 0xcbf29ce484222325u;
    const std::string key = program + '\0' + display;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 0x100000001b3u;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return "glimo-panel/" + std::to_string(uid) + '/' + digits;
}

SocketClaim::Result SocketClaim::claim(const std::string &name, Clock::time_point deadline)
{
    bool ending = false; // the last holder went away as it was asked
    for (;;) {
        if (const int fd = bindTo(name); fd >= 0) {
            if (::listen(fd, 16) != 0) {
                ::close(fd);
                return Result::Unsettled;
            }
            m_listener = fd;
            return Result::Ours;
        }
        if (errno != EADDRINUSE)
            return Result::Unsettled;

        const int peer = UnixSocket::connectTo(name, true);
        if (peer < 0) {
            // Every place in the holder's queue taken: it runs, and is busy starting.
            if (errno == EAGAIN)
                return Result::Forwarded;
            // Bound but not listening yet: a start a moment ahead of this one.
            if (errno != ECONNREFUSED)
                return Result::Unsettled;
        } else {
            uid_t uid = 0;
            const bool known = peerUid(peer, &uid);
            const Answer answer = known && uid == ::getuid() ? ask(peer, deadline) : Answer::Gone;
            ::close(peer);
            if (!known || uid != ::getuid())
                return Result::Stranger;
            // One that holds the name and has not answered yet runs, and shows by itself.
            if (answer != Answer::Gone)
                return Result::Forwarded;
            ending = true;
        }
        if (Deadline::msLeft(deadline) == 0)
            return ending ? Result::Unsettled : Result::Forwarded;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

SocketClaim::Answer SocketClaim::ask(int fd, Clock::time_point deadline)
{
    if (::send(fd, Request, sizeof Request - 1, MSG_NOSIGNAL) < 0)
        return errno == EAGAIN ? Answer::Silent : Answer::Gone;
    char reply[sizeof Shown] = {};
    std::size_t got = 0;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        int polled;
        do
            polled = ::poll(&ready, 1, Deadline::msLeft(deadline));
        while (polled < 0 && errno == EINTR);
        if (polled <= 0)
            return Answer::Silent;
        const ssize_t n = ::recv(fd, reply + got, sizeof Shown - 1 - got, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Closed unanswered: the holder is ending (or its queue was dropped as it did).
        if (n <= 0)
            return Answer::Gone;
        got += std::size_t(n);
        if (got == sizeof Shown - 1)
            return std::memcmp(reply, Shown, got) == 0 ? Answer::Shown : Answer::Gone;
    }
}

void SocketClaim::serve(QObject *parent)
{
    if (m_listener < 0 || m_notifier)
        return;
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, parent);
    connect(m_notifier, &QSocketNotifier::activated, this, &SocketClaim::acceptRequests);
}

// Each connection of this user is a request to come forward, answered once acted on; what it
// sent is not needed. Nothing here waits: the answer fits any socket's buffer.
void SocketClaim::acceptRequests()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        uid_t uid = 0;
        if (peerUid(fd, &uid) && uid == ::getuid()) {
            emit forwardRequested();
            (void)::send(fd, Shown, sizeof Shown - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(fd);
    }
}

void SocketClaim::release()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}
