#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

// Makes a process started by the tests receive SIGKILL when the test
// process goes away, so that no server or program outlives a crashed or
// killed test.
inline void setDiesWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

#endif
