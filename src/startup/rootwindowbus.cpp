/*
 * Connects to the X display, steps to its default screen and asks the server twice: for the atom
 * of the property's name, then for that property on the root window. Both replies share one
 * deadline, and a step that fails ends the search with an empty string.
 */
#include "rootwindowbus.h"

#include "xcbreply.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

std::string RootWindowBus::address(std::chrono::steady_clock::time_point deadline)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return {};
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(display, &screenNumber),
                                                                                  &xcb_disconnect);
    // xcb_connect returns an object even on failure, so the error is asked for, and the object is
    // still released by xcb_disconnect.
    if (xcb_connection_has_error(connection.get()))
        return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return {};
    const xcb_window_t root = screens.data->root;

    static constexpr char Name[] = "AT_SPI_BUS";
    // With only_if_exists true the server creates no atom: a name nobody has interned comes back
    // as XCB_ATOM_NONE.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        XcbReply::by<xcb_intern_atom_reply_t>(
            connection.get(), xcb_intern_atom(connection.get(), true, sizeof Name - 1, Name).sequence, deadline),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    // As much of it as Qt reads: 128 four-byte units.
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        XcbReply::by<xcb_get_property_reply_t>(
            connection.get(),
            xcb_get_property(connection.get(), false, root, atom->atom, XCB_ATOM_STRING, 0, 128).sequence, deadline),
        &std::free);
    if (!property)
        return {};
    // The value is not null-terminated, so its length goes along.
    const int length = xcb_get_property_value_length(property.get());
    return length > 0 ? std::string(static_cast<const char *>(xcb_get_property_value(property.get())), length)
                      : std::string();
}
