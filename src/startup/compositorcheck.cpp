/*
 * Connects to a Wayland compositor as a short-lived client and notes which globals it announces.
 * ask() requests the registry and then a sync; as requests are handled in order, the sync's reply
 * marks the end of the initial announcements. Both listeners write to one Answer on ask()'s stack
 * while dispatchUntilDone() pumps events against the deadline. A result counts only if that reply
 * came: otherwise whatever was gathered is dropped and a default Compositor is returned.
 */
#include "compositorcheck.h"

#include "deadline.h"
#include "unixsocket.h"

#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>

namespace {

// Globals only KWin offers to every client.
constexpr std::array KWinGlobals{"org_kde_plasma_shell", "org_kde_kwin_dpms_manager", "kde_output_device_v2",
                                 "org_kde_kwin_shadow_manager", "org_kde_kwin_blur_manager"};

struct Answer
{
    PlatformCheck::Compositor compositor;
    bool done = false;
};

// Runs once per announced global, and flags are only ever set, so the order of announcements does
// not matter. One match from KWinGlobals is enough.
void global(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    auto &compositor = static_cast<Answer *>(data)->compositor;
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
        compositor.layerShell = true;
    for (const char *name : KWinGlobals) {
        if (std::strcmp(interface, name) == 0)
            compositor.kwin = true;
    }
}

// Must exist although it does nothing: libwayland aborts on an event whose listener entry is null.
void globalRemove(void *, wl_registry *, uint32_t) {}

void syncDone(void *data, wl_callback *, uint32_t)
{
    static_cast<Answer *>(data)->done = true;
}

const wl_registry_listener RegistryListener{global, globalRemove};
const wl_callback_listener SyncListener{syncDone};

struct DisplayDeleter
{
    void operator()(wl_display *display) const { wl_display_disconnect(display); }
};

// Reads and dispatches the compositor's events until `answer` is done; false on a broken or
// silent connection.
bool dispatchUntilDone(wl_display *display, const Answer &answer, std::chrono::steady_clock::time_point deadline)
{
    while (!answer.done) {
        // prepare_read refuses while events are still queued, so these are dispatched first. Once
        // it succeeds, each path must either read or cancel, or the display is left with a read
        // pending.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        }
        // EAGAIN means the socket's buffer is full: the rest stays queued, and poll then also
        // waits for room to write.
        const bool unsent = wl_display_flush(display) < 0;
        if (unsent && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd ready{wl_display_get_fd(display), short(POLLIN | (unsent ? POLLOUT : 0)), 0};
        int polled;
        // The time left is worked out anew after each interruption, so signals cannot stretch the
        // wait.
        do
            polled = poll(&ready, 1, Deadline::msLeft(deadline));
        while (polled < 0 && errno == EINTR);
        // Woken only by room to write, there is nothing to read: the read is cancelled and the
        // loop goes round to flush again.
        if (polled <= 0 || !(ready.revents & (POLLIN | POLLHUP | POLLERR))) {
            wl_display_cancel_read(display);
            if (polled <= 0)
                return false;
        } else if (wl_display_read_events(display) < 0) {
            return false;
        }
        // Runs the listeners on what was just read; this is where answer.done can turn true.
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

} // namespace

namespace CompositorCheck {

std::string environmentSocket()
{
    const char *name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return {};
    if (name[0] == '/')
        return name;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    return std::string(runtime) + '/' + name;
}

PlatformCheck::Compositor ask(const std::string &socketPath, std::chrono::steady_clock::time_point deadline)
{
    if (socketPath.empty())
        return {};
    const int fd = UnixSocket::connectTo(socketPath, false);
    if (fd < 0)
        return {};
    // The display owns the socket from here, and closes it even when it cannot be made.
    const std::unique_ptr<wl_display, DisplayDeleter> display(wl_display_connect_to_fd(fd));
    if (!display)
        return {};
    Answer answer;
    wl_registry *registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &RegistryListener, &answer);
    wl_callback *sync = wl_display_sync(display.get());
    wl_callback_add_listener(sync, &SyncListener, &answer);
    // Both proxies are destroyed on success and failure alike, before the display they belong to
    // disconnects on return.
    const bool answered = dispatchUntilDone(display.get(), answer, deadline);
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    if (!answered)
        return {};
    answer.compositor.answered = true;
    return answer.compositor;
}

} // namespace CompositorCheck
