// One virtual keyboard and one virtual pointer on a Wayland compositor's first seat, kept for as
// long as this program runs, so that every key a test types comes from the same device. A tool
// that makes a new device for each key lets the compositor switch keymaps under the client and
// lose keys. The pointer sends nothing: a seat with no pointer device (sway's headless one) offers
// its clients no wl_pointer, and so its own cursor, moved and clicked through sway's IPC, reaches
// no client.
//
// Prints "ready" once both devices and the keymap (the default xkb layout) are in place. Then each
// line read from standard input is a list of keys to tap in turn, each a keysym name with optional
// modifiers before it ("Tab", "space", "shift+Tab"); once the compositor has taken them all it
// prints "done", or "error: ..." for a name it cannot type. Ends at the end of its input.
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct Globals
{
    wl_seat *seat = nullptr;
    zwp_virtual_keyboard_manager_v1 *keyboards = nullptr;
    zwlr_virtual_pointer_manager_v1 *pointers = nullptr;
};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (!globals->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void globalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener{global, globalRemove};

uint32_t nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

class Keyboard
{
public:
    Keyboard(wl_display *display, zwp_virtual_keyboard_v1 *device) : m_display(display), m_device(device) {}
    ~Keyboard()
    {
        if (m_state)
            xkb_state_unref(m_state);
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
        if (m_context)
            xkb_context_unref(m_context);
    }

    bool setKeymap(std::string *error)
    {
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        m_keymap = m_context ? xkb_keymap_new_from_names(m_context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
        if (!m_keymap) {
            *error = "cannot compile the default keymap";
            return false;
        }
        m_state = xkb_state_new(m_keymap);
        char *text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        const size_t size = std::strlen(text) + 1;
        const int fd = ::memfd_create("glimo-keymap", MFD_CLOEXEC);
        const bool written = fd >= 0 && ::write(fd, text, size) == ssize_t(size);
        std::free(text);
        if (!written) {
            *error = "cannot write the keymap to a memory file";
            return false;
        }
        zwp_virtual_keyboard_v1_keymap(m_device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
        ::close(fd);
        return wl_display_roundtrip(m_display) >= 0;
    }

    // Taps each key of the line; false with *error when a name is unknown or the connection broke.
    bool type(const std::string &line, std::string *error)
    {
        std::istringstream words(line);
        std::vector<std::vector<xkb_keycode_t>> chords;
        for (std::string word; words >> word;) {
            std::vector<xkb_keycode_t> chord;
            size_t from = 0;
            for (;;) {
                const size_t plus = word.find('+', from);
                const std::string name = word.substr(from, plus == std::string::npos ? plus : plus - from);
                const std::optional<xkb_keycode_t> code = keycodeOf(modifierKey(name));
                if (!code) {
                    *error = "no key types \"" + name + "\"";
                    return false;
                }
                chord.push_back(*code);
                if (plus == std::string::npos)
                    break;
                from = plus + 1;
            }
            chords.push_back(chord);
        }
        for (const auto &chord : chords) {
            for (xkb_keycode_t code : chord)
                send(code, XKB_KEY_DOWN);
            for (auto code = chord.rbegin(); code != chord.rend(); ++code)
                send(*code, XKB_KEY_UP);
        }
        if (wl_display_roundtrip(m_display) < 0) {
            *error = "the compositor closed the connection";
            return false;
        }
        return true;
    }

private:
    static std::string modifierKey(const std::string &name)
    {
        if (name == "shift")
            return "Shift_L";
        if (name == "ctrl")
            return "Control_L";
        if (name == "alt")
            return "Alt_L";
        return name;
    }

    // The key whose first level, in the first layout, is the named keysym.
    std::optional<xkb_keycode_t> keycodeOf(const std::string &name) const
    {
        const xkb_keysym_t wanted = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (wanted == XKB_KEY_NoSymbol)
            return std::nullopt;
        for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= xkb_keymap_max_keycode(m_keymap); ++code) {
            const xkb_keysym_t *syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, 0, &syms) == 1 && syms[0] == wanted)
                return code;
        }
        return std::nullopt;
    }

    // A key event, then the modifier state it leaves, as a keyboard's driver would report them.
    void send(xkb_keycode_t code, xkb_key_direction direction)
    {
        // Wayland key codes are evdev codes, 8 below xkb's.
        zwp_virtual_keyboard_v1_key(m_device, nowMs(), code - 8,
                                    direction == XKB_KEY_DOWN ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                              : WL_KEYBOARD_KEY_STATE_RELEASED);
        if (xkb_state_update_key(m_state, code, direction) & XKB_STATE_MODS_EFFECTIVE) {
            zwp_virtual_keyboard_v1_modifiers(m_device, xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED),
                                              xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED),
                                              xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED),
                                              xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE));
        }
    }

    wl_display *m_display;
    zwp_virtual_keyboard_v1 *m_device;
    xkb_context *m_context = nullptr;
    xkb_keymap *m_keymap = nullptr;
    xkb_state *m_state = nullptr;
};

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::cout << "error: cannot connect to the Wayland display" << std::endl;
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.keyboards || !globals.pointers) {
        std::cout << "error: the compositor offers "
                  << (!globals.seat ? "no seat" : !globals.keyboards ? "no virtual keyboards" : "no virtual pointers") << std::endl;
        return 1;
    }
    zwlr_virtual_pointer_v1 *pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
    zwp_virtual_keyboard_v1 *device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
    std::string error;
    {
        Keyboard keyboard(display, device);
        if (!keyboard.setKeymap(&error)) {
            std::cout << "error: " << error << std::endl;
            return 1;
        }
        std::cout << "ready" << std::endl;
        for (std::string line; std::getline(std::cin, line);) {
            if (keyboard.type(line, &error))
                std::cout << "done" << std::endl;
            else
                std::cout << "error: " << error << std::endl;
        }
    }
    zwp_virtual_keyboard_v1_destroy(device);
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwp_virtual_keyboard_manager_v1_destroy(globals.keyboards);
    zwlr_virtual_pointer_manager_v1_destroy(globals.pointers);
    wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
