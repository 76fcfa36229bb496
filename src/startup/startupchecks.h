#pragma once

#include "buscheck.h"
#include "deadline.h"
#include "platformcheck.h"

#include <QByteArray>

#include <memory>

class StandInBus;

// The desktop's services, checked before Qt starts. Qt waits without limit on a frozen session
// bus, accessibility bus, session manager or compositor; each is asked here first, all by one
// deadline, and what did not answer in time is kept from Qt for this run. The checks also choose
// the platform the panel runs on.
class StartupChecks
{
public:
    // What the application object keeps of the checks for the run.
    struct Findings
    {
        PlatformCheck::Platform platform = PlatformCheck::Platform::X11;
        std::shared_ptr<StandInBus> standInBus; // Qt's session bus while the desktop's is asked
    };

    // Starts every check: the buses on a thread beside the caller, the compositor here.
    StartupChecks();

    // The platform the panel will run on, known once the checks have started.
    PlatformCheck::Platform platform() const { return m_platform; }
    Deadline::Clock::time_point deadline() const { return m_deadline; }

    // Waits for what is still being checked, never past the deadline, and applies what was found
    // to this process's environment: the buses and session manager Qt may use, the platform, and
    // the scaling (a display scaled by a whole factor shows the panel drawn at that many times the
    // pixels, whatever Qt's own scaling variables say). Call once, before the application object
    // exists.
    Findings apply();

private:
    Deadline::Clock::time_point m_deadline;
    BusCheck m_buses;
    QByteArray m_requested; // the platform QT_QPA_PLATFORM asks for first
    bool m_x11Display = false;
    PlatformCheck::Platform m_platform = PlatformCheck::Platform::X11;
};
