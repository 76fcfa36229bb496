// Starts a program, waits for its window in the window manager's client list and then measures
// how quickly the program's UI thread answers the window manager's ping (_NET_WM_PING), every
// 10 ms for a given time. Optionally stops another process (a bus daemon, say) with SIGSTOP at a
// given time after the window appeared, and lets it go on with SIGCONT at the end.
//
//   bench_pingprobe DURATION_MS STOP_AT_MS STOP_PID -- program [args...]
//
// STOP_AT_MS < 0: nothing is stopped. Prints "window_ms=<ms> pings=<n> median_ms=<ms>
// p99_ms=<ms> slowest_ms=<ms>" (window_ms=-1 if no window came within 10 s) and ends the program
// with SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<unsigned long> cardinals(Display *display, Window window, const char *property)
{
    std::vector<unsigned long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 4096, False, AnyPropertyType,
                           &type, &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

Window windowOf(Display *display, pid_t pid)
{
    for (unsigned long window : cardinals(display, DefaultRootWindow(display), "_NET_CLIENT_LIST")) {
        const std::vector<unsigned long> owner = cardinals(display, window, "_NET_WM_PID");
        if (!owner.empty() && pid_t(owner[0]) == pid)
            return window;
    }
    return None;
}

// Milliseconds until the window's owner answers one ping; -1 after 5 s without an answer.
double pingDelay(Display *display, Window window, unsigned long stamp)
{
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = long(ping);
    message.xclient.data.l[1] = long(stamp);
    message.xclient.data.l[2] = long(window);
    const Clock::time_point sent = Clock::now();
    XSendEvent(display, window, False, NoEventMask, &message);
    XFlush(display);
    while (msSince(sent) < 5000) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.window == DefaultRootWindow(display)
                && Atom(event.xclient.data.l[0]) == ping && (unsigned long)event.xclient.data.l[1] == stamp)
                return msSince(sent);
        }
        pollfd pfd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&pfd, 1, 1);
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
        std::fprintf(stderr, "usage: %s DURATION_MS STOP_AT_MS STOP_PID -- program [args...]\n", argv[0]);
        return 2;
    }
    const int durationMs = std::atoi(argv[1]);
    const int stopAtMs = std::atoi(argv[2]);
    const pid_t stopPid = pid_t(std::atol(argv[3]));

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    // Answers to pings go to the root window's structure listeners.
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[5], argv + 5);
        _exit(127);
    }
    Window window = None;
    while (window == None && msSince(start) < 10000) {
        window = windowOf(display, pid);
        if (window == None)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double windowMs = window == None ? -1 : msSince(start);

    std::vector<double> delays;
    bool stopped = false;
    if (window != None) {
        const Clock::time_point shown = Clock::now();
        unsigned long stamp = 0;
        while (msSince(shown) < durationMs) {
            if (stopAtMs >= 0 && !stopped && msSince(shown) >= stopAtMs) {
                stopped = ::kill(stopPid, SIGSTOP) == 0;
            }
            const double delay = pingDelay(display, window, ++stamp);
            delays.push_back(delay < 0 ? 5000 : delay);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (stopped)
        ::kill(stopPid, SIGCONT);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    XCloseDisplay(display);

    std::sort(delays.begin(), delays.end());
    const auto at = [&delays](double fraction) {
        return delays.empty() ? -1.0 : delays[std::min(delays.size() - 1, size_t(fraction * double(delays.size())))];
    };
    std::printf("window_ms=%.1f pings=%zu median_ms=%.2f p99_ms=%.2f slowest_ms=%.2f\n", windowMs, delays.size(),
                at(0.5), at(0.99), delays.empty() ? -1.0 : delays.back());
    return window == None ? 1 : 0;
}
