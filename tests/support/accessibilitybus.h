#pragma once

#include "accessibleobject.h"
#include "sessionbus.h"

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private D-Bus session bus and, behind it, the accessibility bus that screen readers read:
// the session bus starts the at-spi bus launcher on demand, which runs the accessibility bus
// and its registry, and accessibility is switched on as a desktop does for a screen reader.
// Everything stops with the object, or dies with the test.
//
//   AccessibilityBus bus;
//   QVERIFY2(bus.start(session.environment(), &error), qPrintable(error));
//   process.setProcessEnvironment(bus.clientEnvironment());    // this session bus
//   AccessibleObject app = bus.application(process.processId(), 10000);
class AccessibilityBus
{
public:
    AccessibilityBus();
    ~AccessibilityBus();

    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // Starts the session bus with the given environment (for the services it starts) and waits
    // until the accessibility bus and its registry answer; accessibility is switched on, as for a
    // screen reader, unless told otherwise. LauncherOnly starts the launcher alone, with
    // accessibility off and neither the accessibility bus nor its registry running, as a desktop
    // leaves it until someone asks for the bus.
    enum Accessibility { SwitchedOn, SwitchedOff, LauncherOnly };
    bool start(const QProcessEnvironment &environment, QString *error, Accessibility accessibility = SwitchedOn);
    void stop();

    // Switches accessibility on or off, as a desktop does when a screen reader starts or stops.
    bool setSwitchedOn(bool on, QString *error);

    SessionBus &sessionBus() { return m_session; }
    // The services behind the session bus, as they were when it started (the bus starts them
    // detached, so they are found by asking the buses); stop() ends them, frozen or not.
    qint64 launcherPid() const { return m_launcher; }
    qint64 accessibilityBusPid() const { return m_accessibilityBus; }
    qint64 registryPid() const { return m_registry; }

    // For programs under test: this session bus. Nothing program-specific: a Qt program finds
    // accessibility switched on there and turns its bridge on by itself.
    QProcessEnvironment clientEnvironment() const;

    // The root object of the application that process pid has registered with the
    // accessibility registry; null if it has not done so within the timeout.
    AccessibleObject application(qint64 pid, int timeoutMs) const;

private:
    bool setProperty(const QString &name, bool on, QString *error);
    QDBusConnection accessibilityBus() const { return QDBusConnection(m_accessibilityName); }

    QTemporaryDir m_dir;
    SessionBus m_session;
    qint64 m_launcher = 0;
    qint64 m_accessibilityBus = 0;
    qint64 m_registry = 0;
    QString m_sessionName;
    QString m_accessibilityName;
};
