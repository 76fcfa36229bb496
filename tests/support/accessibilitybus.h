#pragma once

#include "accessibleobject.h"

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
    // until the accessibility bus answers.
    bool start(const QProcessEnvironment &environment, QString *error);
    void stop();

    // For programs under test: this session bus. Nothing program-specific: a Qt program finds
    // accessibility switched on there and turns its bridge on by itself.
    QProcessEnvironment clientEnvironment() const;

    // The root object of the application that process pid has registered with the
    // accessibility registry; null if it has not done so within the timeout.
    AccessibleObject application(qint64 pid, int timeoutMs) const;

private:
    QDBusConnection accessibilityBus() const { return QDBusConnection(m_accessibilityName); }

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
    QString m_sessionAddress;
    QString m_sessionName;
    QString m_accessibilityName;
};
