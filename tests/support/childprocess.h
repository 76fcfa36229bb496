#pragma once

#include <QByteArray>
#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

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

// Ends a server the test started: asked to end, killed if it has not within 3 s. One a test has
// frozen is let go on first, so that it can end as asked.
inline void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGCONT);
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Runs a command-line tool in this environment; true when it exits with code 0 within the time.
// *output gets what it printed, followed by its errors when it failed.
inline bool runTool(const QProcessEnvironment &environment, const QStringList &command, QByteArray *output, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    setDiesWithTest(process);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        if (output)
            *output = "did not finish within the time given";
        return false;
    }
    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output) {
        *output = process.readAllStandardOutput();
        if (!succeeded)
            *output += process.readAllStandardError();
    }
    return succeeded;
}

// Every thread's stack of a running process, as gdb prints it, for the report of a test that
// waited for it in vain. QtTest cuts a failure's message at 1024 characters, so the stacks go to
// the log; the line returned for the message says so, or what went wrong.
inline QString threadStacks(qint64 pid, int timeoutMs)
{
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                                     QStringLiteral("-ex"), QStringLiteral("thread apply all bt 30")});
    if (!gdb.waitForFinished(timeoutMs))
        gdb.kill();
    gdb.waitForFinished(1000);
    const QString stacks = QString::fromLocal8Bit(gdb.readAllStandardOutput());
    if (stacks.isEmpty())
        return QStringLiteral("no stacks (gdb: %1)").arg(gdb.errorString());
    qInfo().noquote() << QStringLiteral("the threads of process %1:\n").arg(pid) + stacks;
    return QStringLiteral("its threads: in the log, before this failure");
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
