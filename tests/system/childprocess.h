#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

#include <QProcess>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

// Makes a process started by the tests receive SIGKILL when the test
// process goes away, so that no server or program outlives a crashed or
// killed test.
inline void setDiesWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// A helper process (another program's window and the like) that is killed
// when the test case lets go of it.
struct ProcessKiller
{
    void operator()(QProcess *process) const
    {
        process->kill();
        process->waitForFinished(3000);
        delete process;
    }
};
using HelperProcess = std::unique_ptr<QProcess, ProcessKiller>;

#endif
