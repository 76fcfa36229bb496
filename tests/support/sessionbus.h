#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// A private D-Bus session bus (dbus-daemon) in a directory of its own, in any state a desktop's
// bus may be in: answering, frozen (SIGSTOP), slow (stopped most of the time), or gone. It stops
// with the object, or dies with the test.
class SessionBus
{
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    // Starts the daemon; the services it starts on demand get this environment.
    bool start(const QProcessEnvironment &environment, QString *error);
    void stop();

    QString address() const { return m_address; }
    qint64 pid() const;

    bool freeze();
    bool thaw();
    void kill();
    // Killed (SIGKILL) after ms, while the test goes on.
    void dieAfter(int ms);
    // Stopped for stoppedMs, then let run for runningMs, over and over, until thawed or killed.
    void stutter(int stoppedMs, int runningMs);
    // From now on the clients reach the daemon through this object, at a new address(); the
    // time-th call of the method member any of them makes is not passed on: the daemon is
    // killed instead, while its caller waits for the answer.
    bool dieWhenAsked(const QByteArray &member, int time, QString *error);

    QString log() const;

    // Sends a signal to a process the test started; false for no process (0 would be the whole
    // process group, the test included).
    static bool signal(qint64 pid, int number);

private:
    void stopStuttering();
    void relay(int listener, const std::string &daemonPath, qint64 daemonPid, const QByteArray &member, int time);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
    QString m_address;
    std::atomic<bool> m_stuttering{false};
    std::thread m_stutter;
};
