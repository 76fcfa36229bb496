/*
 * Brings up a private session bus, the at-spi launcher, the accessibility bus and its registry,
 * and finds a program's accessible root among them by process id. start() works through them in
 * order of dependence and notes the process ids of the services, which stop() later kills. The two
 * D-Bus connections live in Qt's process-wide table under the names made in the constructor, and
 * the methods look them up there again. So setSwitchedOn() needs the session connection that
 * start() opens, and application() the accessibility connection, which LauncherOnly does not open.
 */
#include "accessibilitybus.h"

#include "testtime.h"

#include <csignal>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace {

// Bounds one blocking call, not start() as a whole, which makes several in a row.
constexpr int StartTimeoutMs = 10000;

// Gives 0 when the name has no owner or the call fails, the same value the pid fields hold before
// a start. The connection must be open, as interface() is null otherwise.
qint64 servicePid(const QDBusConnection &bus, const QString &name)
{
    const QDBusReply<uint> pid = bus.interface()->servicePid(name);
    return pid.isValid() ? qint64(pid.value()) : 0;
}

} // namespace

// The object's address in the names keeps two buses alive at once in one test process from sharing
// a connection.
AccessibilityBus::AccessibilityBus()
    : m_sessionName(QStringLiteral("glimo-test-session-%1").arg(quintptr(this))),
      m_accessibilityName(QStringLiteral("glimo-test-a11y-%1").arg(quintptr(this)))
{
}

AccessibilityBus::~AccessibilityBus()
{
    // Runs while m_dir still exists, so the services are signalled before their runtime directory
    // is removed.
    stop();
}

bool AccessibilityBus::start(const QProcessEnvironment &environment, QString *error, Accessibility accessibility)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("cannot create a temporary directory for the accessibility bus");
        return false;
    }
    // The launcher keeps the accessibility bus's socket in the runtime directory.
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // Mode 0700, which the XDG specification demands of a runtime directory; mkpath() alone leaves
    // the mode to the umask.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment daemonEnvironment = environment;
    daemonEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!m_session.start(daemonEnvironment, error))
        return false;

    const int timeoutMs = TestTime::ms(StartTimeoutMs);
    QDBusConnection session = QDBusConnection::connectToBus(m_session.address(), m_sessionName);
    if (!session.isConnected()) {
        *error = QStringLiteral("cannot connect to the session bus: %1").arg(session.lastError().message());
        stop();
        return false;
    }
    // The launcher is started by name here, since asking it for the address would start the
    // accessibility bus as well.
    if (accessibility == LauncherOnly) {
        const QDBusReply<void> started = session.interface()->startService(QStringLiteral("org.a11y.Bus"));
        // Noted before the check, so that stop() also ends a launcher whose start was reported as
        // failed.
        m_launcher = servicePid(session, QStringLiteral("org.a11y.Bus"));
        if (!started.isValid() || !m_launcher) {
            *error = QStringLiteral("the accessibility bus launcher did not start: %1; the bus's log:\n%2")
                         .arg(started.error().message(), m_session.log());
            stop();
            return false;
        }
        // The launcher keeps the state in the desktop's settings, which an earlier test may
        // have switched on.
        return setSwitchedOn(false, error);
    }
    // Asking for the address starts the launcher, and the launcher the accessibility bus.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = session.call(call, QDBus::Block, timeoutMs);
    if (!address.isValid()) {
        *error = QStringLiteral("the accessibility bus launcher did not answer: %1; the bus's log:\n%2")
                     .arg(address.error().message(), m_session.log());
        stop();
        return false;
    }
    if (!setSwitchedOn(accessibility == SwitchedOn, error)) {
        stop();
        return false;
    }
    // Registers the connection under m_accessibilityName, where accessibilityBus() finds it from
    // here on.
    const QDBusConnection bus = QDBusConnection::connectToBus(address.value(), m_accessibilityName);
    if (!bus.isConnected()) {
        *error = QStringLiteral("cannot connect to the accessibility bus at %1: %2")
                     .arg(address.value(), bus.lastError().message());
        stop();
        return false;
    }
    // The registry, started by the bus on demand, runs before any program looks for it, as on a desktop.
    QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                      QStringLiteral("/org/a11y/atspi/registry"),
                                                      QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const QDBusMessage pong = accessibilityBus().call(ping, QDBus::Block, timeoutMs);
    if (pong.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("the accessibility registry did not answer: %1").arg(pong.errorMessage());
        stop();
        return false;
    }
    // Asked only after the registry has answered, when all three names have owners. The name
    // org.freedesktop.DBus belongs to the bus daemon itself, so its pid is that of the
    // accessibility bus.
    m_launcher = servicePid(session, QStringLiteral("org.a11y.Bus"));
    m_registry = servicePid(accessibilityBus(), QStringLiteral("org.a11y.atspi.Registry"));
    m_accessibilityBus = servicePid(accessibilityBus(), QStringLiteral("org.freedesktop.DBus"));
    return true;
}

// Switching off clears both properties, and a failure at the first leaves IsEnabled as it was.
// Switching on sets IsEnabled alone.
bool AccessibilityBus::setSwitchedOn(bool on, QString *error)
{
    // Off is off for a screen reader too.
    if (!on && !setProperty(QStringLiteral("ScreenReaderEnabled"), false, error))
        return false;
    return setProperty(QStringLiteral("IsEnabled"), on, error);
}

bool AccessibilityBus::setProperty(const QString &name, bool on, QString *error)
{
    QDBusMessage enable = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant; a bare bool would go out with the wrong signature.
    enable.setArguments({QStringLiteral("org.a11y.Status"), name, QVariant::fromValue(QDBusVariant(on))});
    const QDBusMessage enabled = QDBusConnection(m_sessionName).call(enable, QDBus::Block, TestTime::ms(StartTimeoutMs));
    if (enabled.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("cannot set %1 %2: %3").arg(name, on ? "on" : "off", enabled.errorMessage());
        return false;
    }
    return true;
}

void AccessibilityBus::stop()
{
    QDBusConnection::disconnectFromBus(m_accessibilityName);
    QDBusConnection::disconnectFromBus(m_sessionName);
    m_session.stop();
    // SIGKILL ends even a frozen process. Zeroing each pid keeps a second stop(), such as the
    // destructor's, from signalling a number that the system may have given to another process.
    for (qint64 *service : {&m_registry, &m_accessibilityBus, &m_launcher}) {
        SessionBus::signal(*service, SIGKILL);
        *service = 0;
    }
}

QProcessEnvironment AccessibilityBus::clientEnvironment() const
{
    // Starts out empty rather than as a copy of the system's environment, so it can be laid over
    // another one without changing anything but the bus address.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session.address());
    return environment;
}

AccessibleObject AccessibilityBus::application(qint64 pid, int timeoutMs) const
{
    const QDBusConnection bus = accessibilityBus();
    const AccessibleObject desktop(bus, QStringLiteral("org.a11y.atspi.Registry"),
                                   QStringLiteral("/org/a11y/atspi/accessible/root"));
    const QDeadlineTimer deadline(timeoutMs);
    // Looks at least once, even with a timeout of 0. The deadline is checked only between rounds,
    // so slow answers can stretch the wait beyond it.
    do {
        for (const AccessibleObject &application : desktop.children()) {
            // The bus knows which process owns a connection, so the match does not depend on what
            // the application calls itself.
            const QDBusReply<uint> owner = bus.interface()->servicePid(application.service());
            if (owner.isValid() && owner.value() == pid)
                return application;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return {};
}
