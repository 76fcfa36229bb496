#include "pulselibrary.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include <dlfcn.h>

namespace {

struct Library
{
#define GLIMO_POINTER(ret, name, params, args) decltype(&::name) name = nullptr;
    GLIMO_PULSE_FUNCTIONS(GLIMO_POINTER)
#undef GLIMO_POINTER
    QString error;
};

Library open()
{
    Library library;
    void *handle = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        library.error = QString::fromLocal8Bit(::dlerror());
        return library;
    }
    // The handle stays open for the rest of the process: the sound thread may still be
    // running in the library while the program ends.
#define GLIMO_RESOLVE(ret, name, params, args) \
    library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, #name)); \
    if (!library.name) { \
        library.error = QStringLiteral("libpulse.so.0 has no " #name); \
        return library; \
    }
    GLIMO_PULSE_FUNCTIONS(GLIMO_RESOLVE)
#undef GLIMO_RESOLVE
    return library;
}

const Library &library()
{
    static const Library library = open();
    return library;
}

// Reached only by code that calls into libpulse without checking PulseLibrary::load() first.
const Library &loaded()
{
    const Library &lib = library();
    if (!lib.error.isEmpty()) {
        std::fprintf(stderr, "Cannot use libpulse: %s\n", qPrintable(lib.error));
        std::abort();
    }
    return lib;
}

} // namespace

bool PulseLibrary::load(QString *error)
{
    const Library &lib = library();
    if (error)
        *error = lib.error;
    return lib.error.isEmpty();
}

// Each forwarder has the type of libpulse's own function, which the compiler checks here.
#define GLIMO_FORWARD(ret, name, params, args) \
    static_assert(std::is_same_v<decltype(&pulse::name), decltype(&::name)>, #name " is not libpulse's"); \
    ret pulse::name params { return loaded().name args; }
GLIMO_PULSE_FUNCTIONS(GLIMO_FORWARD)
#undef GLIMO_FORWARD
