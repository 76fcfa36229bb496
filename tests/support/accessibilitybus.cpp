#include "accessibilitybus.h"

#include "childprocess.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace {

constexpr int StartTimeoutMs = 10000;

QString logTail(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000)) : QString();
}

} // namespace

AccessibilityBus::AccessibilityBus()
    : m_sessionName(QStringLiteral("glimo-test-session-%1").arg(quintptr(this))),
      m_accessibilityName(QStringLiteral("glimo-test-a11y-%1").arg(quintptr(this)))
{
}

AccessibilityBus::~AccessibilityBus()
{
    stop();
}

bool AccessibilityBus::start(const QProcessEnvironment &environment, QString *error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("cannot create a temporary directory for the session bus");
        return false;
    }
    // The launcher keeps the accessibility bus's socket in the runtime directory.
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment daemonEnvironment = environment;
    daemonEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    const QString log = m_dir.filePath(QStringLiteral("dbus.log"));
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(daemonEnvironment);
    m_daemon->setStandardErrorFile(log);
    setDiesWithTest(*m_daemon);
    m_daemon->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                     QStringLiteral("--address=unix:dir=") + m_dir.path()});
    if (!m_daemon->waitForStarted(StartTimeoutMs)) {
        *error = QStringLiteral("cannot run dbus-daemon: %1").arg(m_daemon->errorString());
        stop();
        return false;
    }
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!m_daemon->canReadLine() && m_daemon->state() == QProcess::Running && !deadline.hasExpired())
        m_daemon->waitForReadyRead(100);
    m_sessionAddress = QString::fromLocal8Bit(m_daemon->readLine().trimmed());
    if (m_sessionAddress.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gave no address; its log:\n%1").arg(logTail(log));
        stop();
        return false;
    }

    QDBusConnection session = QDBusConnection::connectToBus(m_sessionAddress, m_sessionName);
    if (!session.isConnected()) {
        *error = QStringLiteral("cannot connect to the session bus: %1").arg(session.lastError().message());
        stop();
        return false;
    }
    // Asking for the address starts the launcher, and the launcher the accessibility bus.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = session.call(call, QDBus::Block, StartTimeoutMs);
    if (!address.isValid()) {
        *error = QStringLiteral("the accessibility bus launcher did not answer: %1; the bus's log:\n%2")
                     .arg(address.error().message(), logTail(log));
        stop();
        return false;
    }
    // As a desktop does once assistive technologies are on: programs then turn their bridges on.
    QDBusMessage enable = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Set"));
    enable.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                         QVariant::fromValue(QDBusVariant(true))});
    const QDBusMessage enabled = session.call(enable, QDBus::Block, StartTimeoutMs);
    if (enabled.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("cannot turn accessibility on: %1").arg(enabled.errorMessage());
        stop();
        return false;
    }
    const QDBusConnection accessibility = QDBusConnection::connectToBus(address.value(), m_accessibilityName);
    if (!accessibility.isConnected()) {
        *error = QStringLiteral("cannot connect to the accessibility bus at %1: %2")
                     .arg(address.value(), accessibility.lastError().message());
        stop();
        return false;
    }
    return true;
}

void AccessibilityBus::stop()
{
    QDBusConnection::disconnectFromBus(m_accessibilityName);
    QDBusConnection::disconnectFromBus(m_sessionName);
    // The launcher, and with it the accessibility bus and the registry, leave with the session bus.
    if (m_daemon && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(3000)) {
            m_daemon->kill();
            m_daemon->waitForFinished(3000);
        }
    }
    m_daemon.reset();
    m_sessionAddress.clear();
}

QProcessEnvironment AccessibilityBus::clientEnvironment() const
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    return environment;
}

AccessibleObject AccessibilityBus::application(qint64 pid, int timeoutMs) const
{
    const QDBusConnection bus = accessibilityBus();
    const AccessibleObject desktop(bus, QStringLiteral("org.a11y.atspi.Registry"),
                                   QStringLiteral("/org/a11y/atspi/accessible/root"));
    const QDeadlineTimer deadline(timeoutMs);
    do {
        for (const AccessibleObject &application : desktop.children()) {
            const QDBusReply<uint> owner = bus.interface()->servicePid(application.service());
            if (owner.isValid() && owner.value() == pid)
                return application;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return {};
}
