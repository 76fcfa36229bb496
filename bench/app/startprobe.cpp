// Starts a program and measures the time from exec until a screen pixel shows the expected
// colour (the program's first complete paint: Qt flushes a window in one piece), the processor
// time it had used by its first flush, and its resident memory once it has settled: first with
// the pointer kept away from the window, then again after the pointer has rested on that pixel
// (a program may set up what only a user needs when the user comes near). On a busy machine the
// processor time varies much less than the elapsed time.
//
// The probe sleeps until the X server reports drawing over the pixel (DAMAGE on the root window)
// and only then reads it, so that it takes next to no processor time, nor the X server's, from
// the program it measures. The processor time is read inside the program, by
// libbench_firstflush.so (beside the probe, preloaded): read from here it would also count what
// the program does between its flush and the moment the probe gets a processor.
//
//   bench_startprobe X Y RRGGBB SETTLE_MS -- program [args...]
//
// Prints "startup_ms=<ms> cpu_ms=<ms> rss_kib=<KiB> approached_rss_kib=<KiB>" and ends the
// program with SIGTERM.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

unsigned long pixelAt(Display *display, int x, int y)
{
    XImage *image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

long rssKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The library that reads the processor time at the first flush: beside this program.
std::string firstFlushLibrary()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string self(path, size_t(length));
    return self.substr(0, self.rfind('/') + 1) + "libbench_firstflush.so";
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 7 || std::strcmp(argv[5], "--") != 0) {
        std::fprintf(stderr, "usage: %s X Y RRGGBB SETTLE_MS -- program [args...]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const unsigned long expected = std::strtoul(argv[3], nullptr, 16);
    const int settleMs = std::atoi(argv[4]);

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    if (pixelAt(display, x, y) == expected) {
        std::fprintf(stderr, "the pixel already has the expected colour\n");
        return 2;
    }
    const auto movePointer = [display](int toX, int toY) {
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, toX, toY);
        XSync(display, False);
    };
    movePointer(0, 0);

    // Every drawing over the pixel is reported, as one event per request.
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
    XSync(display, False);

    const std::string library = firstFlushLibrary();
    if (library.empty() || access(library.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "cannot find %s\n", library.c_str());
        return 2;
    }
    int cpuPipe[2];
    if (pipe2(cpuPipe, O_CLOEXEC) != 0) {
        std::perror("pipe");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The write end stays open across exec, for the library to write to.
        fcntl(cpuPipe[1], F_SETFD, 0);
        setenv("BENCH_FIRSTFLUSH_FD", std::to_string(cpuPipe[1]).c_str(), 1);
        setenv("LD_PRELOAD", library.c_str(), 1);
        execv(argv[6], argv + 6);
        _exit(127);
    }
    close(cpuPipe[1]);
    double startupMs = -1;
    const auto deadline = start + std::chrono::seconds(10);
    while (startupMs < 0 && std::chrono::steady_clock::now() < deadline) {
        bool covered = false;
        if (!XPending(display)) {
            // A second without an event is looked at anyway, should a drawing go unreported.
            pollfd pfd{ConnectionNumber(display), POLLIN, 0};
            covered = ::poll(&pfd, 1, 1000) == 0;
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify)
                continue;
            const XRectangle &area = reinterpret_cast<const XDamageNotifyEvent &>(event).area;
            covered = covered || (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height);
        }
        if (!covered)
            continue;
        // Read before the pixel, which takes a round trip: the time the drawing was reported.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (pixelAt(display, x, y) == expected)
            startupMs = ms;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = rssKib(pid);
    movePointer(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long approachedRss = rssKib(pid);
    movePointer(0, 0);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    XCloseDisplay(display);
    if (startupMs < 0) {
        std::fprintf(stderr, "the program did not paint within 10 s\n");
        return 1;
    }
    char line[64] = {};
    const ssize_t length = read(cpuPipe[0], line, sizeof line - 1);
    double cpuMs = -1;
    if (length <= 0 || std::sscanf(line, "cpu_ms=%lf", &cpuMs) != 1) {
        std::fprintf(stderr, "the program flushed no window pixels through MIT-SHM\n");
        return 1;
    }
    std::printf("startup_ms=%.1f cpu_ms=%.1f rss_kib=%ld approached_rss_kib=%ld\n", startupMs, cpuMs, rss,
                approachedRss);
    return 0;
}
