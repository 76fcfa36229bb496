#pragma once

#include "sessionbus.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private headless weston with XWayland (a compositor without layer surfaces) in a runtime
// directory of its own, with one 1280 x 800 output and a session bus of its own. Weston starts
// XWayland on the first X client. All run until destruction, and die with the test process if
// it is killed.
class WestonSession
{
public:
    WestonSession();
    ~WestonSession();

    bool start(QString *error);

    // The test's own environment with XDG_RUNTIME_DIR and WAYLAND_DISPLAY naming this weston,
    // DISPLAY its XWayland, its session bus, and private XDG configuration, cache and data folders.
    QProcessEnvironment environment() const { return m_environment; }
    QString display() const { return m_display; }
    bool runs() const;

    // Runs a command-line tool in this session; true when it exits with code 0 within the timeout.
    bool run(const QStringList &command, QByteArray *output = nullptr, int timeoutMs = 5000) const;

    // The end of weston's log, for failure messages.
    QString log() const;

private:
    void stop();

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_weston;
    SessionBus m_bus;
    QString m_display;
    QProcessEnvironment m_environment;
};
