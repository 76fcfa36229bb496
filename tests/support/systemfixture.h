#pragma once

#include "desktop.h"
#include "pulseserver.h"

#include <QProcessEnvironment>

// The set-up the system tests of the running panel share: a desktop (X session with its own
// session bus) and a sound server whose null sink is recorded, the panel's environment naming it.
class SystemFixture
{
public:
    bool start(QString *error);

    Desktop &desktop() { return m_desktop; }
    PulseServer &pulse() { return m_pulse; }
    // The variables that point a program at this sound server.
    QProcessEnvironment soundEnvironment() const;

    bool clickButton(int n);
    // Waits until sound arrives after sample `from` of the recording; its index, or -1.
    qsizetype waitForSound(qsizetype from, int timeoutMs);

private:
    Desktop m_desktop;
    PulseServer m_pulse;
};
