/*
 * Builds a private desktop in a fixed order: Xvfb, then a session bus, then openbox, each relying
 * on what the step before it left in m_environment. The display number goes in first and the bus
 * address second, so the window manager and the tools started through run() see both. A step that
 * fails fills in the caller's error text, and start() then takes down whatever was already up.
 * Readiness is observed, not assumed: the server reports through a pipe, the window manager
 * through a property on the root window.
 */
#include "xsession.h"

#include "childprocess.h"
#include "testtime.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Limits each wait on its own, not start() as a whole: launching a process, reading the display
// number and finding the check window may each take this long.
const int StartTimeoutMs = TestTime::ms(10000);

// Leaves the pointer null, so a repeated call, such as the destructor's after a failed start(),
// does nothing.
void stopProcess(std::unique_ptr<QProcess> &process)
{
    if (process)
        endProcess(*process);
    process.reset();
}

// Reads the display number that Xvfb writes to the -displayfd pipe.
QString readDisplayNumber(int fd, QProcess &server)
{
    // The number may come in pieces: "9" and then "9\n" give "99". Without the newline the result
    // is empty, never a number cut short.
    QByteArray text;
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!text.endsWith('\n') && !deadline.hasExpired()) {
        pollfd pfd{fd, POLLIN, 0};
        // Short waits, so that the deadline is checked even while nothing arrives.
        const int ready = ::poll(&pfd, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            char buffer[32];
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count <= 0)
                break;
            text.append(buffer, count);
        }
        if (server.state() == QProcess::NotRunning)
            break;
    }
    return text.endsWith('\n') ? QString::fromLatin1(text.trimmed()) : QString();
}

} // namespace

XSession::XSession() = default;

XSession::~XSession()
{
    stop();
}

bool XSession::start(QString *error)
{
    if (!m_home.isValid()) {
        *error = QStringLiteral("cannot create a temporary directory for the X session");
        return false;
    }
    if (startServer(error) && startSessionBus(error) && startWindowManager(error))
        return true;
    stop();
    return false;
}

bool XSession::startServer(QString *error)
{
    int fds[2];
    // Close-on-exec keeps both ends out of other child processes; a stray copy of the write end
    // would hold back the end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe2 failed: %1").arg(qt_error_string(errno));
        return false;
    }
    const int writeEnd = fds[1];

    m_server = std::make_unique<QProcess>();
    m_server->setStandardOutputFile(QProcess::nullDevice());
    m_server->setStandardErrorFile(m_home.filePath(QStringLiteral("xvfb.log")));
    // Runs in the child between fork and exec, so only Xvfb inherits the write end, under the
    // number given to -displayfd. A process has a single modifier: setting another would replace
    // this one.
    m_server->setChildProcessModifier([writeEnd] {
        dieWithTest();
        ::fcntl(writeEnd, F_SETFD, 0);
    });
    // -noreset: by default the server starts over each time its last client leaves. Then a probe
    // (xprop) that leaves just as the window manager connects takes the window manager's
    // connection down with that reset: it fails to open the display, or waits for good for the
    // server's greeting.
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QString::number(writeEnd),
                     QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(m_screenSize.width()).arg(m_screenSize.height()),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    const bool started = m_server->waitForStarted(StartTimeoutMs);
    ::close(writeEnd);
    // The parent's write end must be closed by now: only then does a server that dies early give
    // end of file, instead of using up the timeout.
    const QString number = started ? readDisplayNumber(fds[0], *m_server) : QString();
    ::close(fds[0]);
    if (!started) {
        *error = QStringLiteral("cannot run Xvfb: %1").arg(m_server->errorString());
        return false;
    }
    if (number.isEmpty()) {
        *error = QStringLiteral("Xvfb did not report a display number within %1 ms; its log:\n%2")
                     .arg(StartTimeoutMs)
                     .arg(log(QStringLiteral("xvfb.log")));
        return false;
    }
    m_display = QLatin1Char(':') + number;

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("DISPLAY"), m_display);
    // Programs that prefer Wayland would otherwise open on the desktop the tests are run from.
    m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const QString dir = m_home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        m_environment.insert(QString::fromLatin1(name), dir);
    }
    return true;
}

bool XSession::startSessionBus(QString *error)
{
    if (!m_bus.start(m_environment, error))
        return false;
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    return true;
}

bool XSession::windowManagerRuns() const
{
    return m_windowManager && m_windowManager->state() == QProcess::Running;
}

bool XSession::startWindowManager(QString *error)
{
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(m_environment);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(m_home.filePath(QStringLiteral("openbox.log")));
    setDiesWithTest(*m_windowManager);
    // Keeps openbox away from a session manager that the inherited environment may name.
    m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_windowManager->waitForStarted(StartTimeoutMs)) {
        *error = QStringLiteral("cannot run openbox: %1").arg(m_windowManager->errorString());
        return false;
    }

    // The window manager is up once it has put its check window on the root.
    const QDeadlineTimer deadline(StartTimeoutMs);
    QByteArray output;
    bool answered = false;
    while (!deadline.hasExpired()) {
        output.clear();
        answered = run({QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("-notype"),
                        QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                       &output);
        // xprop can exit with 0 although the property is not set, so the output must also show a
        // window.
        if (answered && output.contains("window id"))
            return true;
        // Also the pause between two looks; state() alone would not see an exit without an event loop.
        if (m_windowManager->waitForFinished(50)) {
            *error = QStringLiteral("openbox exited with code %1 during start-up; its log:\n%2")
                     .arg(m_windowManager->exitCode())
                     .arg(log(QStringLiteral("openbox.log")));
            return false;
        }
    }
    *error = QStringLiteral("openbox did not set _NET_SUPPORTING_WM_CHECK within %1 ms (the last xprop %2: %3; "
                            "Xvfb %4); its log:\n%5")
                 .arg(StartTimeoutMs)
                 .arg(answered ? QStringLiteral("printed") : QStringLiteral("failed or took too long"))
                 .arg(QString::fromLocal8Bit(output.trimmed()))
                 .arg(m_server && m_server->state() == QProcess::Running ? QStringLiteral("runs")
                                                                         : QStringLiteral("has ended"))
                 .arg(log(QStringLiteral("openbox.log")));
    return false;
}

QString XSession::log(const QString &name) const
{
    QFile file(m_home.filePath(name));
    // The last 2000 bytes at most, and an empty string if the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000)) : QString();
}

void XSession::stopWindowManager()
{
    stopProcess(m_windowManager);
}

void XSession::stop()
{
    // Reverse order of the start, so the window manager ends while its display is still there.
    stopProcess(m_windowManager);
    m_bus.stop();
    stopProcess(m_server);
    m_display.clear();
}

bool XSession::run(const QStringList &command, QByteArray *output, int timeoutMs) const
{
    // Callers pass the plain number of milliseconds; a value already put through TestTime::ms()
    // would be converted twice.
    return runTool(m_environment, command, output, TestTime::ms(timeoutMs));
}
