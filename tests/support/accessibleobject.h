#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// One object of an application's accessible tree, read over the accessibility bus the way a
// screen reader reads it. A failed call reads as an empty answer.
class AccessibleObject
{
public:
    AccessibleObject() = default;
    AccessibleObject(const QDBusConnection &bus, const QString &service, const QString &path);

    bool isNull() const { return m_service.isEmpty(); }
    QString service() const { return m_service; }
    QString path() const { return m_path; }

    QString name() const;
    QString description() const;
    // The role as the accessibility registry spells it: "push button", "frame", ...
    QString roleName() const;
    // The names of the states set, the ones a screen reader speaks of: "focusable", "pressed", ...
    QStringList states() const;
    QList<AccessibleObject> children() const;
    // This object and all objects below it, depth first.
    QList<AccessibleObject> descendants() const;

    QStringList actionNames() const;
    // Carries out the action named; true when the application says it did.
    bool doAction(const QString &name) const;

    // The tree from here, one object a line, indented by depth:
    //   push button "name" (description) [actions] {states}
    QString tree(int depth = 0) const;

private:
    QVariant call(const QString &interface, const QString &method, const QVariantList &arguments = {}) const;
    QVariant property(const QString &name) const;

    QDBusConnection m_bus{QString()};
    QString m_service;
    QString m_path;
};
