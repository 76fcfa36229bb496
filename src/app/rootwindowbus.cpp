/*
 * Reads a bus address from a string property of the X root window, over a connection opened for
 * this one question. address() finds the root of the display's screen, asks for the property's
 * atom and then for its value; replyBy() waits for both replies against the same deadline. A step
 * that fails gives an empty string, just as an absent property does. The smart pointers free the
 * replies and close the connection on each way out.
 */
#include "rootwindowbus.h"

#include "unixsocket.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

// The reply to a request already sent, or null if none came by the deadline.
template<typename Reply>
Reply *replyBy(xcb_connection_t *connection, unsigned int sequence, Clock::time_point deadline)
{
    // The request may still lie in xcb's output buffer, and unsent it would get no reply.
    xcb_flush(connection);
    for (;;) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        // Non-zero means the request is finished, be it with an error. The reply is then null,
        // which the caller takes like a missed deadline.
        if (xcb_poll_for_reply(connection, sequence, &reply, &error)) {
            std::free(error);
            return static_cast<Reply *>(reply);
        }
        if (xcb_connection_has_error(connection))
            return nullptr;
        const int left = UnixSocket::remainingMs(deadline);
        if (left == 0)
            return nullptr;
        pollfd pfd{xcb_get_file_descriptor(connection), POLLIN, 0};
        // A wait cut short by a signal goes round again, with the time left worked out anew.
        if (::poll(&pfd, 1, left) < 0 && errno != EINTR)
            return nullptr;
    }
}

} // namespace

std::string RootWindowBus::address(Clock::time_point deadline)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return {};
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(display, &screenNumber),
                                                                                  &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return {};
    const xcb_window_t root = screens.data->root;

    static constexpr char Name[] = "AT_SPI_BUS";
    // Asked with only-if-exists set: the server answers None for a name it does not know instead
    // of making an atom for it. The size less 1 leaves out the closing zero.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        replyBy<xcb_intern_atom_reply_t>(
            connection.get(), xcb_intern_atom(connection.get(), true, sizeof Name - 1, Name).sequence, deadline),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    // As much of it as Qt reads: 128 four-byte units.
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        replyBy<xcb_get_property_reply_t>(
            connection.get(),
            xcb_get_property(connection.get(), false, root, atom->atom, XCB_ATOM_STRING, 0, 128).sequence, deadline),
        &std::free);
    if (!property)
        return {};
    const int length = xcb_get_property_value_length(property.get());
    // The value comes with a length and no promise of a closing zero, so the string is built from
    // both.
    return length > 0 ? std::string(static_cast<const char *>(xcb_get_property_value(property.get())), length)
                      : std::string();
}
