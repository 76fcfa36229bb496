/*
 * Runs a private dbus-daemon and disturbs it on demand: frozen, stopped and continued in turn,
 * killed after a delay, or killed when a chosen call comes by. The disturbances that take time run
 * on one thread, m_stutter, with m_stuttering as its stop flag; a method that sets off another one
 * joins that thread first, so that two do not signal the daemon at once. dieWhenAsked() also puts
 * a relaying socket before the daemon and changes m_address, so clients have to take the address
 * after that call.
 */
#include "sessionbus.h"

#include "childprocess.h"
#include "testtime.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
    // Standard error goes to a file that log() can read, while standard output stays a pipe, on
    // which the daemon prints its address.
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
    // Waits in slices of 100 ms so that an exit or the deadline is noticed; in both cases the
    // address stays empty and the start fails below.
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
    // The thread holds the daemon's pid as a plain number. It has to be gone before the process
    // is, as the system may give that number to another process.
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
    // A stutter still running would send SIGCONT and undo the freeze.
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
    // Read here and copied into the thread, which thus does not touch the QProcess object.
    const pid_t daemon = pid_t(pid());
    m_stuttering = true;
    m_stutter = std::thread([this, daemon, stoppedMs, runningMs] {
        // The flag is looked at between full rounds, so an ended stutter leaves the daemon
        // running. Ending it can take a whole round: up to 250 ms for 200 stopped and 50 running.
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
        // Sleeps in short steps so that stopStuttering() need not wait out the whole delay. The
        // flag is tested again afterwards, since a cancelled wait must not kill.
        while (m_stuttering && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_stuttering)
            signal(daemon, SIGKILL);
    });
}

bool SessionBus::dieWhenAsked(const QByteArray &member, int time, QString *error)
{
    stopStuttering();
    const QString prefix = QStringLiteral("unix:path=");
    // Cuts the address down to the socket path: "unix:path=P,guid=G" gives P. Another kind of
    // address gives an empty path and is refused below.
    const QString daemonPath = m_address.startsWith(prefix) ? m_address.mid(prefix.size()).section(u',', 0, 0) : QString();
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("relay")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (daemonPath.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path || listener < 0) {
        *error = QStringLiteral("cannot stand between the clients and the bus at %1").arg(m_address);
        if (listener >= 0)
            ::close(listener);
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
        *error = QStringLiteral("cannot listen at %1: %2").arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
        ::close(listener);
        return false;
    }
    // The socket listens before its address is handed out, so a client that connects before the
    // thread runs waits in the queue.
    m_address = QStringLiteral("unix:path=") + QFile::decodeName(path);
    m_stuttering = true;
    m_stutter = std::thread(&SessionBus::relay, this, listener, QFile::encodeName(daemonPath).toStdString(), pid(), member, time);
    return true;
}

// Passes every connection's bytes both ways until the fatal call, then closes everything, the
// listener first, as a dying daemon does.
void SessionBus::relay(int listener, const std::string &daemonPath, qint64 daemonPid, const QByteArray &member, int time)
{
    struct Pair
    {
        int client;
        int daemon;
    };
    std::vector<Pair> pairs;
    // Setting listener to -1 also tells the loops below that it is over.
    const auto closeAll = [&] {
        ::close(listener);
        listener = -1;
        for (const Pair &pair : pairs) {
            ::close(pair.client);
            ::close(pair.daemon);
        }
        pairs.clear();
    };
    sockaddr_un daemonAddress{};
    daemonAddress.sun_family = AF_UNIX;
    std::memcpy(daemonAddress.sun_path, daemonPath.data(), std::min(daemonPath.size(), sizeof daemonAddress.sun_path - 1));
    int asked = 0;
    char buffer[65536];
    while (m_stuttering && listener >= 0) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (const Pair &pair : pairs) {
            fds.push_back({pair.client, POLLIN, 0});
            fds.push_back({pair.daemon, POLLIN, 0});
        }
        // The limit of 10 ms lets the loop see the stop flag when no bytes come.
        if (::poll(fds.data(), fds.size(), 10) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int daemon = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (client >= 0 && daemon >= 0
                && ::connect(daemon, reinterpret_cast<const sockaddr *>(&daemonAddress), sizeof daemonAddress) == 0) {
                pairs.push_back({client, daemon});
            } else {
                ::close(client);
                ::close(daemon);
            }
        }
        // A connection accepted just now is read from the next time round.
        const std::size_t polled = fds.size() / 2;
        // Before the accept the list held 1 + 2 * pairs entries, so 7 entries mean 3 pairs to
        // read.
        std::vector<bool> ended(pairs.size(), false);
        for (std::size_t i = 0; i < polled && listener >= 0; ++i) {
            for (const bool fromClient : {true, false}) {
                // Entry 0 is the listener; pair 2 has its client at 5 and its daemon at 6.
                const pollfd &fd = fds[1 + 2 * i + (fromClient ? 0 : 1)];
                if (ended[i] || !(fd.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
                // The count is last in the chain, so it goes up just for client data that holds
                // the member. The bytes of the fatal call are not passed on.
                if (fromClient && got > 0 && QByteArray::fromRawData(buffer, got).contains(member) && ++asked == time) {
                    signal(daemonPid, SIGKILL);
                    closeAll();
                    break;
                }
                const int to = fromClient ? pairs[i].daemon : pairs[i].client;
                // A closed end, an error or a short write ends the pair. MSG_NOSIGNAL turns a
                // write to a closed socket into an error instead of a SIGPIPE that would end the
                // test.
                ended[i] = got <= 0 || ::send(to, buffer, std::size_t(got), MSG_NOSIGNAL) != got;
            }
        }
        // Goes backwards because erasing shifts the later pairs, which would put them out of step
        // with ended.
        for (std::size_t i = pairs.size(); listener >= 0 && i-- > 0;) {
            if (ended[i]) {
                ::close(pairs[i].client);
                ::close(pairs[i].daemon);
                pairs.erase(pairs.begin() + std::ptrdiff_t(i));
            }
        }
    }
    if (listener >= 0)
        closeAll();
}

void SessionBus::stopStuttering()
{
    m_stuttering = false;
    // A thread that has run to its end still needs the join: assigning a new one to a joinable
    // std::thread terminates the program.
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
    // pid() gives 0 without a daemon, and kill() with 0 would signal the test's own process group.
    return pid > 0 && ::kill(pid_t(pid), number) == 0;
}
