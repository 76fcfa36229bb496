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

private:
    QProcess m_process;
    QString m_program;
    qint64 m_pid = 0;
    xcb_window_t m_window = 0;
    QByteArray m_standardError;
};
