/*
 * Runs the program under test as a child process and ties it to the X window it puts up. start()
 * launches it, then takes turns between asking the X connection for windows of its pid and waiting
 * briefly for the process to end. When no window comes in time, diagnosis() gathers the state of
 * both sides for the error text.
 */
#include "panelprocess.h"

#include "childprocess.h"
#include "testtime.h"
#include "xconnection.h"

#include <QDeadlineTimer>

int PanelProcess::windowTimeoutMs()
{
    return TestTime::ms(10000);
}

PanelProcess::PanelProcess(const QString &program, const QProcessEnvironment &environment)
    : m_program(program)
{
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    setDiesWithTest(m_process);
}

PanelProcess::~PanelProcess()
{
    // Waits after the kill so that the QProcess member is not destroyed while its process still
    // runs.
    if (isRunning()) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool PanelProcess::start(XConnection &x, QString *error)
{
    m_process.start(m_program, {});
    if (!m_process.waitForStarted(windowTimeoutMs())) {
        *error = QStringLiteral("cannot run %1: %2").arg(m_program, m_process.errorString());
        return false;
    }
    // Kept in a member because QProcess reports 0 once the process has ended, while diagnosis()
    // still looks up windows by this pid.
    m_pid = m_process.processId();

    const QDeadlineTimer deadline(windowTimeoutMs());
    while (!deadline.hasExpired()) {
        for (xcb_window_t window : x.clientsOf(m_pid)) {
            if (x.isViewable(window)) {
                m_window = window;
                return true;
            }
        }
        // Doubles as the pause between two looks at the window list: it takes up to 50 ms and
        // returns early when the program ends.
        if (m_process.waitForFinished(50)) {
            *error = QStringLiteral("%1 ended with code %2 before showing its window; its errors:\n%3")
                         .arg(m_program)
                         .arg(m_process.exitCode())
                         .arg(standardError());
            return false;
        }
    }
    *error = QStringLiteral("%1 showed no window within %2 ms\n%3").arg(m_program).arg(windowTimeoutMs()).arg(diagnosis(x));
    return false;
}

QString PanelProcess::diagnosis(XConnection &x)
{
    QStringList lines;
    // Read once, so that the first line of the report and the choice to collect stacks agree even
    // if the program ends in between.
    const bool running = isRunning();
    lines << (running ? QStringLiteral("the program runs (pid %1)").arg(m_pid)
                      : QStringLiteral("the program has ended with code %1").arg(m_process.exitCode()));
    lines << (x.hasWindowManager() ? QStringLiteral("the window manager runs")
                                   : QStringLiteral("the window manager is gone"));
    QStringList windows;
    for (xcb_window_t window : x.popupsOf(m_pid)) {
        const QRect r = x.geometry(window);
        windows << QStringLiteral("0x%1 at %2,%3 %4x%5").arg(window, 0, 16).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    lines << (windows.isEmpty() ? QStringLiteral("no mapped window of it outside the client list")
                                : QStringLiteral("mapped windows of it outside the client list: ") + windows.join(u' '));
    const QList<xcb_window_t> managed = x.clientsOf(m_pid);
    lines << QStringLiteral("%1 managed window(s) of it").arg(managed.size());
    lines << QStringLiteral("its standard error:\n") + standardError();
    if (running)
        lines << threadStacks(m_pid, TestTime::ms(30000));
    return lines.join(u'\n');
}

bool PanelProcess::waitForExit(int timeoutMs)
{
    // The state comes first because waitForFinished() returns false for a process that has already
    // ended.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

QString PanelProcess::standardError()
{
    // Reading empties the buffer of QProcess, so the text is gathered in a member and a later call
    // still returns it from the beginning.
    m_standardError += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_standardError);
}
