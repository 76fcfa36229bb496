// Preloaded into a program by bench_startprobe: at the program's first flush of window pixels to
// the X server (Qt puts a window's backing store through MIT-SHM, in one piece), writes the
// processor time the process had used so far ("cpu_ms=<ms>", ended threads included) to the file
// descriptor named by BENCH_FIRSTFLUSH_FD. Read in the program itself, the figure stops exactly at
// the first paint, whatever the program does next and however late the probe gets to run.
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <unistd.h>

extern "C" xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t *c, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                               uint16_t totalWidth, uint16_t totalHeight, uint16_t srcX,
                                               uint16_t srcY, uint16_t srcWidth, uint16_t srcHeight, int16_t dstX,
                                               int16_t dstY, uint8_t depth, uint8_t format, uint8_t sendEvent,
                                               xcb_shm_seg_t segment, uint32_t offset)
{
    static bool written = false;
    if (!written) {
        written = true;
        timespec used;
        const char *named = std::getenv("BENCH_FIRSTFLUSH_FD");
        if (named && clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) == 0) {
            const int fd = std::atoi(named);
            char line[64];
            const int length = std::snprintf(line, sizeof line, "cpu_ms=%.3f\n", used.tv_sec * 1e3 + used.tv_nsec / 1e6);
            [[maybe_unused]] const ssize_t n = ::write(fd, line, size_t(length));
            ::close(fd);
        }
    }
    // Qt's platform plugin, and the libxcb-shm it brings, are loaded apart from the program's own
    // libraries, where RTLD_NEXT does not look.
    using Function = decltype(&xcb_shm_put_image);
    static const auto real = reinterpret_cast<Function>(
        dlsym(dlopen("libxcb-shm.so.0", RTLD_LAZY | RTLD_NOLOAD), "xcb_shm_put_image"));
    return real(c, drawable, gc, totalWidth, totalHeight, srcX, srcY, srcWidth, srcHeight, dstX, dstY, depth, format,
                sendEvent, segment, offset);
}
