#pragma once

#include <QProcess>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

// Run in a child process before it starts its program: the child receives SIGKILL when the
// test process goes away, so that no server or program outlives a crashed or killed test.
inline void dieWithTest()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

inline void setDiesWithTest(QProcess &process)
{
    process.setChildProcessModifier(dieWithTest);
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
