/*
 * Builds an isolated environment step by step, starts a session bus and then weston in it, and
 * watches weston's log until the session can be used. Each stage adds to m_environment what the
 * next one needs, so the order matters. Failures after the folders are made go through stop(),
 * which the destructor uses as well.
 */
#include "westonsession.h"

#include "childprocess.h"
#include "testtime.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Already stretched by the time scale, so it is used below without another TestTime::ms().
const int StartTimeoutMs = TestTime::ms(10000);
const QString SocketName = QStringLiteral("glimo-weston");

} // namespace

WestonSession::WestonSession() = default;

WestonSession::~WestonSession()
{
    stop();
}

bool WestonSession::start(QString *error)
{
    if (!m_home.isValid()) {
        *error = QStringLiteral("cannot create a temporary directory for weston");
        return false;
    }
    const QString runtimeDir = m_home.filePath(QStringLiteral("runtime"));
    // Only the owner may enter, as is required of XDG_RUNTIME_DIR. mkdir() also fails if the
    // folder exists, so an object can be started only once.
    if (!QDir().mkdir(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *error = QStringLiteral("cannot create %1").arg(runtimeDir);
        return false;
    }
    m_environment = QProcessEnvironment::systemEnvironment();
    // These name the session the test itself was started from; left in, they could lead weston or
    // its clients there.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
        m_environment.remove(QString::fromLatin1(name));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    m_environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        // The folder takes the variable's name in small letters, such as xdg_config_home.
        const QString dir = m_home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        m_environment.insert(QString::fromLatin1(name), dir);
    }
    if (!m_bus.start(m_environment, error)) {
        stop();
        return false;
    }
    // Set before weston starts, so that weston and everything run in the session share this bus.
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());

    const QString logFile = m_home.filePath(QStringLiteral("weston.log"));
    m_weston = std::make_unique<QProcess>();
    m_weston->setProcessEnvironment(m_environment);
    m_weston->setStandardOutputFile(QProcess::nullDevice());
    // Kept apart from weston's own log, for what is printed before or outside it; log() returns
    // both.
    m_weston->setStandardErrorFile(m_home.filePath(QStringLiteral("weston.err")));
    setDiesWithTest(*m_weston);
    m_weston->start(QStringLiteral("weston"),
                    {QStringLiteral("--backend=headless"), QStringLiteral("--xwayland"), QStringLiteral("--socket=") + SocketName,
                     QStringLiteral("--width=1280"), QStringLiteral("--height=800"), QStringLiteral("--idle-time=0"),
                     QStringLiteral("--log=") + logFile});
    if (!m_weston->waitForStarted(StartTimeoutMs)) {
        *error = QStringLiteral("cannot run weston: %1").arg(m_weston->errorString());
        stop();
        return false;
    }

    // Ready once its Wayland socket is there and it has said which X display XWayland takes.
    static const QRegularExpression listening(QStringLiteral("xserver listening on display (:[0-9]+)"));
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        // Opened and read from the start at each look, since weston goes on writing. Until the
        // file exists there is simply no match.
        QFile file(logFile);
        const QRegularExpressionMatch match =
            file.open(QIODevice::ReadOnly) ? listening.match(QString::fromLocal8Bit(file.readAll())) : QRegularExpressionMatch();
        if (match.hasMatch() && QFile::exists(QDir(runtimeDir).filePath(SocketName))) {
            m_display = match.captured(1);
            // Added only now: weston itself must start without them, while programs run in the
            // session need them to find it. The display is the captured part, such as ":1".
            m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), SocketName);
            m_environment.insert(QStringLiteral("DISPLAY"), m_display);
            return true;
        }
        // Also the pause between two looks.
        if (m_weston->waitForFinished(50)) {
            *error = QStringLiteral("weston exited with code %1 during start-up; its log:\n%2").arg(m_weston->exitCode()).arg(log());
            stop();
            return false;
        }
    }
    *error = QStringLiteral("weston did not offer its socket and an X display within %1 ms; its log:\n%2")
                 .arg(StartTimeoutMs)
                 .arg(log());
    stop();
    return false;
}

// Also ends a start that got only part of the way: without a weston process that step is skipped.
// Weston goes before the bus it was given.
void WestonSession::stop()
{
    if (m_weston)
        endProcess(*m_weston);
    m_weston.reset();
    m_bus.stop();
}

bool WestonSession::runs() const
{
    // False before start(), after stop(), and when weston has ended by itself.
    return m_weston && m_weston->state() == QProcess::Running;
}

QString WestonSession::log() const
{
    QString text;
    for (const char *name : {"weston.log", "weston.err"}) {
        QFile file(m_home.filePath(QString::fromLatin1(name)));
        // At most the last 2000 bytes of each file; one that cannot be opened adds nothing.
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromLocal8Bit(file.readAll().right(2000));
    }
    return text;
}

bool WestonSession::run(const QStringList &command, QByteArray *output, int timeoutMs) const
{
    // Callers give the unstretched time; the scale is applied here.
    return runTool(m_environment, command, output, TestTime::ms(timeoutMs));
}
