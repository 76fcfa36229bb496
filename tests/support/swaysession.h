#pragma once

#include "sessionbus.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private headless sway (pixman renderer, no XWayland, no input devices of its own) in a runtime
// directory of its own, with one 1280 x 800 output and a session bus of its own. The pointer is
// the seat's own cursor, moved and clicked through sway's IPC. All run until stop() or
// destruction, and die with the test process if it is killed.
class SwaySession
{
public:
    static constexpr QSize OutputSize{1280, 800};

    SwaySession();
    ~SwaySession();

    bool start(QString *error);
    void stop();

    // The test's own environment with XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SWAYSOCK naming this
    // sway, no DISPLAY, its session bus, and private XDG configuration, cache and data folders.
    QProcessEnvironment environment() const { return m_environment; }
    SessionBus &sessionBus() { return m_bus; }
    bool runs() const;
    qint64 pid() const;

    // Runs swaymsg with these arguments; true when sway said the command succeeded. *output gets
    // what it printed, the reason on failure.
    bool message(const QStringList &arguments, QByteArray *output = nullptr) const;
    // The names of the outputs sway has now, active or not; *ok false when it did not answer.
    QStringList outputs(bool *ok = nullptr) const;

    bool movePointer(QPoint position) const;
    bool click(QPoint position) const;

    // The named output as shown now (grim); null with *error set when it cannot be had.
    QImage screenshot(const QString &output, QString *error) const;

    // The end of sway's log, for failure messages.
    QString log() const;

    // Runs a command-line tool in this session; true when it exits with code 0 within the timeout.
    bool run(const QStringList &command, QByteArray *output = nullptr, int timeoutMs = 5000) const;

private:
    bool startCompositor(QString *error);
    bool waitUntilReady(QString *error);

    QTemporaryDir m_home;
    QString m_runtimeDir;
    std::unique_ptr<QProcess> m_sway;
    SessionBus m_bus;
    QProcessEnvironment m_environment;
};
