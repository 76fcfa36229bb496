#include "sessionbus.h"

#include "childprocess.h"
#include "testtime.h"

#include <QDeadlineTimer>
#include <QFile>

#include <csignal>

SessionBus::SessionBus() = default;

SessionBus::~SessionBus()
{
    stop();
}

bool SessionBus::start(const QProcessEnvironment &environment, QString *error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("cannot create a temporary directory for the session bus");
        return false;
    }
    const int timeoutMs = TestTime::ms(10000);
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(environment);
    m_daemon->setStandardErrorFile(m_dir.filePath(QStringLiteral("dbus.log")));
    setDiesWithTest(*m_daemon);
    m_daemon->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                     QStringLiteral("--address=unix:dir=") + m_dir.path()});
    if (!m_daemon->waitForStarted(timeoutMs)) {
        *error = QStringLiteral("cannot run dbus-daemon: %1").arg(m_daemon->errorString());
        stop();
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_daemon->canReadLine() && m_daemon->state() == QProcess::Running && !deadline.hasExpired())
        m_daemon->waitForReadyRead(100);
    m_address = QString::fromLocal8Bit(m_daemon->readLine().trimmed());
    if (m_address.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gave no address within %1 ms; its log:\n%2").arg(timeoutMs).arg(log());
        stop();
        return false;
    }
    return true;
}

void SessionBus::stop()
{
    stopStuttering();
    if (m_daemon)
        endProcess(*m_daemon);
    m_daemon.reset();
    m_address.clear();
}

qint64 SessionBus::pid() const
{
    return m_daemon ? m_daemon->processId() : 0;
}

bool SessionBus::freeze()
{
    stopStuttering();
    return signal(pid(), SIGSTOP);
}

bool SessionBus::thaw()
{
    stopStuttering();
    return signal(pid(), SIGCONT);
}

void SessionBus::kill()
{
    stopStuttering();
    if (m_daemon && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->kill();
        m_daemon->waitForFinished(3000);
    }
}

void SessionBus::stutter(int stoppedMs, int runningMs)
{
    stopStuttering();
    const pid_t daemon = pid_t(pid());
    m_stuttering = true;
    m_stutter = std::thread([this, daemon, stoppedMs, runningMs] {
        while (m_stuttering) {
            signal(daemon, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(stoppedMs));
            signal(daemon, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(runningMs));
        }
    });
}

void SessionBus::dieAfter(int ms)
{
    stopStuttering();
    const pid_t daemon = pid_t(pid());
    m_stuttering = true;
    m_stutter = std::thread([this, daemon, ms] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (m_stuttering && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_stuttering)
            signal(daemon, SIGKILL);
    });
}

void SessionBus::stopStuttering()
{
    m_stuttering = false;
    if (m_stutter.joinable())
        m_stutter.join();
}

QString SessionBus::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("dbus.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000)) : QString();
}

bool SessionBus::signal(qint64 pid, int number)
{
    return pid > 0 && ::kill(pid_t(pid), number) == 0;
}
