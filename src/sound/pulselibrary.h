#pragma once

#include <QString>

// libpulse, opened at run time instead of being linked to the program: it pulls a dozen
// libraries in with it, and the panel's first paint should not wait for them. The pa_*
// functions the program calls are defined in pulselibrary.cpp and forward to the opened
// library, so the code using them reads as against a linked libpulse.
class PulseLibrary
{
public:
    // Opens the library and looks its functions up, once per process; any thread may call it.
    // False, with the reason in *error, when it cannot be used.
    static bool load(QString *error = nullptr);
};
