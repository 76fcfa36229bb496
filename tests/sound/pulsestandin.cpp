// libpulse as the failure tests give it to the player: a library named libpulse.so.0 with
// every function the player looks up, each forwarding to the real libpulse, except for the
// calls a test has asked to fail. Those fail as libpulse fails a call on a stream that is
// not ready: pa_stream_write() returns -PA_ERR_BADSTATE, pa_stream_drain() no operation, and
// from then on pa_context_errno() says PA_ERR_BADSTATE.
//
// A test opens it by its path before the player opens "libpulse.so.0"; the dynamic loader
// then hands the player this library, whose soname is that name.
#include "pulsefunctions.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

namespace {

std::atomic<int> failingWrites{0};
std::atomic<int> failingDrains{0};
std::atomic<int> injectedError{0};

void *realSymbol(const char *name)
{
    static void *const library = ::dlopen(GLIMO_REAL_LIBPULSE, RTLD_NOW | RTLD_LOCAL);
    void *symbol = library ? ::dlsym(library, name) : nullptr;
    if (!symbol) {
        std::fprintf(stderr, "libpulse stand-in: cannot find %s in " GLIMO_REAL_LIBPULSE "\n", name);
        std::abort();
    }
    return symbol;
}

bool takeOne(std::atomic<int> &count)
{
    int left = count.load();
    while (left > 0 && !count.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

int refusedWrite(pa_stream *, const void *, size_t, pa_free_cb_t, int64_t, pa_seek_mode_t)
{
    injectedError = PA_ERR_BADSTATE;
    return -PA_ERR_BADSTATE;
}

pa_operation *refusedDrain(pa_stream *, pa_stream_success_cb_t, void *)
{
    injectedError = PA_ERR_BADSTATE;
    return nullptr;
}

int injectedErrno(const pa_context *)
{
    return injectedError;
}

// The function a call goes to: the real one, or the failing one when a test asked for it.
template<typename Function>
Function target(Function real, const char *)
{
    return real;
}

decltype(&::pa_stream_write) target(decltype(&::pa_stream_write) real, const char *name)
{
    return std::strcmp(name, "pa_stream_write") == 0 && takeOne(failingWrites) ? refusedWrite : real;
}

decltype(&::pa_stream_drain) target(decltype(&::pa_stream_drain) real, const char *name)
{
    return std::strcmp(name, "pa_stream_drain") == 0 && takeOne(failingDrains) ? refusedDrain : real;
}

decltype(&::pa_context_errno) target(decltype(&::pa_context_errno) real, const char *name)
{
    return std::strcmp(name, "pa_context_errno") == 0 && injectedError != 0 ? injectedErrno : real;
}

} // namespace

// The next `writes` calls of pa_stream_write() and `drains` calls of pa_stream_drain() fail.
extern "C" void glimo_standin_fail(int writes, int drains)
{
    failingWrites = writes;
    failingDrains = drains;
}

#define GLIMO_STANDIN_FORWARD(ret, name, params, args) \
    extern "C" ret name params \
    { \
        static const auto real = reinterpret_cast<decltype(&::name)>(realSymbol(#name)); \
        return target(real, #name) args; \
    }
GLIMO_PULSE_FUNCTIONS(GLIMO_STANDIN_FORWARD)
#undef GLIMO_STANDIN_FORWARD
