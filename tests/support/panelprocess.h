#pragma once

#include <QProcess>
#include <QString>

#include <xcb/xcb.h>

class XConnection;

// One run of the program under test. The process is killed when the
// object goes away if it has not ended by then.
class PanelProcess
{
public:
    PanelProcess(const QString &program, const QProcessEnvironment &environment);
    ~PanelProcess();

    // Starts the program and waits until its window is on the screen.
    bool start(XConnection &x, QString *error);
    xcb_window_t window() const { return m_window; }
    qint64 pid() const { return m_pid; }

    bool waitForExit(int timeoutMs);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QProcess &process() { return m_process; }
    QString standardError();

    // What a test that waited in vain reports: whether the program and the window manager run,
    // its windows that are mapped but not managed, its standard error and every thread's stack.
    QString diagnosis(XConnection &x);

    // The longest the program may take to show its window.
    static int windowTimeoutMs();

private:
    QProcess m_process;
    QString m_program;
    qint64 m_pid = 0;
    xcb_window_t m_window = 0;
    QByteArray m_standardError;
};
