// Starts a program and measures the time from exec until a screen pixel shows the expected
// colour (the program's first complete paint: Qt flushes a window in one piece), the processor
// time its threads had used by then, and its resident memory once it has settled: first with
// the pointer kept away from the window, then again after the pointer has rested on that pixel
// (a program may set up what only a user needs when the user comes near). On a busy machine the
// processor time varies much less than the elapsed time.
//
//   bench_startprobe X Y RRGGBB SETTLE_MS -- program [args...]
//
// Prints "startup_ms=<ms> cpu_ms=<ms> rss_kib=<KiB> approached_rss_kib=<KiB>" and ends the
// program with SIGTERM.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <dirent.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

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

// Processor time of each of the program's threads so far, from the scheduler's own accounting
// (nanoseconds, unlike the clock ticks of /proc/PID/stat). A thread's last reading is kept, so
// that a thread which has ended by the first paint still counts.
void readThreadTimes(pid_t pid, std::map<std::string, double> &ns)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        double running = 0;
        if (schedstat >> running)
            ns[entry->d_name] = running;
    }
    closedir(dir);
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

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[6], argv + 6);
        _exit(127);
    }
    double startupMs = -1;
    std::map<std::string, double> threadNs;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        readThreadTimes(pid, threadNs);
        if (pixelAt(display, x, y) == expected) {
            startupMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            readThreadTimes(pid, threadNs);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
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
    double cpuNs = 0;
    for (const auto &[thread, ns] : threadNs)
        cpuNs += ns;
    std::printf("startup_ms=%.1f cpu_ms=%.1f rss_kib=%ld approached_rss_kib=%ld\n", startupMs, cpuNs / 1e6, rss,
                approachedRss);
    return 0;
}
