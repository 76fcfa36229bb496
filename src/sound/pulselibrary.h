#pragma once

#include "pulsefunctions.h"

#include <QString>

// libpulse, opened at run time instead of being linked to the program: it pulls a dozen
// libraries in with it, which neither the panel's first paint nor a panel nobody uses should
// wait for or carry.
class PulseLibrary
{
public:
    // Opens the library and looks its functions up, once per process; any thread may call it.
    // False, with the reason in *error, when it cannot be used.
    static bool load(QString *error = nullptr);
};

// The program calls libpulse through these: each has the name and type of the libpulse function
// and forwards to it in the opened library. Being ours, they live in a namespace of their own,
// so a program that also links libpulse has one definition of each name. The program itself
// does not link libpulse: a call that misses the namespace fails to link.
//
// Calling one before PulseLibrary::load() has succeeded aborts the program.
namespace pulse {
#define GLIMO_PULSE_DECLARE(ret, name, params, args) ret name params;
GLIMO_PULSE_FUNCTIONS(GLIMO_PULSE_DECLARE)
#undef GLIMO_PULSE_DECLARE
} // namespace pulse
