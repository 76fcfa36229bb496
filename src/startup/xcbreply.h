#pragma once

#include "deadline.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <poll.h>

// Replies of the X server for the start-up checks, which must never wait past a deadline.
namespace XcbReply {

// The reply to a request already sent, or null if an error or none came by the deadline.
template<typename Reply>
Reply *by(xcb_connection_t *connection, unsigned int sequence, std::chrono::steady_clock::time_point deadline)
{
    xcb_flush(connection);
    for (;;) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (xcb_poll_for_reply(connection, sequence, &reply, &error)) {
            std::free(error);
            return static_cast<Reply *>(reply);
        }
        if (xcb_connection_has_error(connection))
            return nullptr;
        const int left = Deadline::msLeft(deadline);
        if (left == 0)
            return nullptr;
        pollfd pfd{xcb_get_file_descriptor(connection), POLLIN, 0};
        if (::poll(&pfd, 1, left) < 0 && errno != EINTR)
            return nullptr;
    }
}

} // namespace XcbReply
