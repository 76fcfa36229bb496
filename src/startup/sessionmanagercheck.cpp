/*
 * Probes the session manager's sockets before libICE does. Each local entry of the address list is
 * connected to and watched for a first byte, and the outcomes are folded into one verdict: only a
 * connection that stays silent, with no later one greeting, counts against the manager. All probes
 * share one deadline.
 */
#include "sessionmanagercheck.h"

#include "deadline.h"
#include "unixsocket.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// 1: greeted, 0: connected but silent until the deadline (or not taking connections), -1: no
// connection at all.
int greets(const std::string &path, bool abstract, std::chrono::steady_clock::time_point deadline)
{
    const int fd = UnixSocket::connectTo(path, abstract);
    if (fd < 0)
        return errno == EAGAIN ? 0 : -1;
    // The greeting is an 8-byte ICE message; its first byte arriving is enough.
    pollfd pfd{fd, POLLIN, 0};
    int ready;
    // The time left is computed anew after each interruption, so signals cannot stretch the wait.
    do
        ready = ::poll(&pfd, 1, Deadline::msLeft(deadline));
    while (ready < 0 && errno == EINTR);
    char byte;
    // A peer that closed also makes the socket readable, but recv then returns 0, which is no
    // greeting.
    const int result = ready > 0 && ::recv(fd, &byte, 1, MSG_PEEK) == 1 ? 1 : 0;
    ::close(fd);
    return result;
}

} // namespace

bool SessionManagerCheck::answers(const std::string &address, std::chrono::steady_clock::time_point deadline)
{
    // "local/host:/tmp/.ICE-unix/123,unix/host:/tmp/.ICE-unix/123"; on Linux libICE tries the
    // abstract socket of that name first, then the file.
    bool silent = false;
    std::size_t at = 0;
    while (at <= address.size()) {
        std::size_t end = address.find(',', at);
        if (end == std::string::npos)
            end = address.size();
        const std::string entry = address.substr(at, end - at);
        // After the last entry this is size() + 1, which ends the loop.
        at = end + 1;
        const std::size_t slash = entry.find('/');
        // In "local/host:/tmp/.ICE-unix/123" the slash is at 5 and the colon at 10, so the path
        // starts at 11.
        const std::size_t colon = entry.find(':', slash == std::string::npos ? 0 : slash);
        if (slash == std::string::npos || colon == std::string::npos)
            continue;
        const std::string transport = entry.substr(0, slash);
        if (transport != "local" && transport != "unix")
            return true;
        const std::string path = entry.substr(colon + 1);
        for (bool abstract : {true, false}) {
            const int greeted = greets(path, abstract, deadline);
            if (greeted == 1)
                return true;
            if (greeted == 0)
                silent = true;
        }
    }
    // If no connection could be made at all, this is still true: there is no silent peer to wait
    // for.
    return !silent;
}

bool SessionManagerCheck::environmentAnswers(std::chrono::steady_clock::time_point deadline)
{
    const char *address = std::getenv("SESSION_MANAGER");
    return !address || !*address || answers(address, deadline);
}

void SessionManagerCheck::leaveSession(std::chrono::milliseconds budget)
{
    std::fprintf(stderr, "The session manager did not answer within %lld ms; running outside the session\n",
                 static_cast<long long>(budget.count()));
    ::unsetenv("SESSION_MANAGER");
}
