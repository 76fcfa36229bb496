#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "sessionbus.h"

#include <memory>

// A private X server (Xvfb, 1280 x 800 x 24 unless told another size) with openbox as its window
// manager and a session bus of its own, so that nothing started on it goes
// looking for (or autolaunches) another. All run until stop() or destruction,
// and die with the test process if it is killed.
class XSession
{
public:
    XSession();
    ~XSession();

    // Before start().
    void setScreenSize(QSize size) { m_screenSize = size; }
    bool start(QString *error);
    void stop();

    QString display() const { return m_display; }
    SessionBus &sessionBus() { return m_bus; }
    qint64 serverProcessId() const { return m_server ? m_server->processId() : 0; }
    // Ends the window manager, and starts one again, waiting until it has announced itself.
    void stopWindowManager();
    bool startWindowManager(QString *error);
    // Whether the window manager still runs.
    bool windowManagerRuns() const;
    // The test's own environment with DISPLAY set to this server, its session
    // bus, and the window manager's files kept in a private directory.
    QProcessEnvironment environment() const { return m_environment; }

    // Runs a command-line tool against this server; true when it exits
    // with code 0 within the timeout.
    bool run(const QStringList &command, QByteArray *output = nullptr, int timeoutMs = 5000) const;

private:
    bool startServer(QString *error);
    bool startSessionBus(QString *error);
    QString log(const QString &name) const;

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    SessionBus m_bus;
    QString m_display;
    QProcessEnvironment m_environment;
    QSize m_screenSize{1280, 800};
};
