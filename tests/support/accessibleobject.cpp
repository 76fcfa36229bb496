/*
 * Reads accessible objects by blocking D-Bus calls. An object holds just a connection, a service
 * name and a path; names, states, children and actions are fetched anew at each question, so two
 * answers can differ if the program changes in between. The questions all go through call(), which
 * turns a failure into an invalid QVariant, and the readers turn that into an empty string or
 * list. Walking a tree with descendants() or tree() therefore costs several round trips, at least
 * one for each object.
 */
#include "accessibleobject.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

// Applies to each call, so a tree read from a frozen program can take many times this long.
constexpr int CallTimeoutMs = 5000;
const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString ActionInterface = QStringLiteral("org.a11y.atspi.Action");

// A reference to an object: (service, path).
AccessibleObject readReference(const QDBusConnection &bus, const QDBusArgument &argument)
{
    QString service;
    QDBusObjectPath path;
    // The argument is a cursor: reading one structure moves it on to the next, which is what lets
    // children() call this in a loop until atEnd().
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    return AccessibleObject(bus, service, path.path());
}

// The state bits a screen reader speaks of, numbered as in the registry's state set.
struct StateName
{
    // Counted across the whole state set, not within one word of it.
    int bit;
    const char *name;
};
constexpr StateName StateNames[] = {
    {1, "active"},     {8, "enabled"},   {11, "focusable"}, {12, "focused"},  {20, "pressed"},
    {24, "sensitive"}, {25, "showing"},  {30, "visible"},
};

} // namespace

AccessibleObject::AccessibleObject(const QDBusConnection &bus, const QString &service, const QString &path)
    : m_bus(bus), m_service(service), m_path(path)
{
}

// Returns the first value of the reply and drops the others. A null object is answered without a
// call.
QVariant AccessibleObject::call(const QString &interface, const QString &method, const QVariantList &arguments) const
{
    if (isNull())
        return {};
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first();
}

QVariant AccessibleObject::property(const QString &name) const
{
    const QVariant value = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {AccessibleInterface, name});
    // Get wraps the value in a D-Bus variant, which has to be unpacked. After a failed call this
    // gives an invalid QVariant.
    return value.value<QDBusVariant>().variant();
}

QString AccessibleObject::name() const
{
    return property(QStringLiteral("Name")).toString();
}

QString AccessibleObject::description() const
{
    return property(QStringLiteral("Description")).toString();
}

QString AccessibleObject::roleName() const
{
    return call(AccessibleInterface, QStringLiteral("GetRoleName")).toString();
}

QStringList AccessibleObject::states() const
{
    QList<uint> words;
    // The set arrives as 32-bit words, lowest bits first. A first word of 0x43000000 has bits 24,
    // 25 and 30 set and reads as "sensitive", "showing", "visible".
    const QDBusArgument argument = call(AccessibleInterface, QStringLiteral("GetState")).value<QDBusArgument>();
    argument >> words;
    QStringList names;
    for (const StateName &state : StateNames) {
        const int word = state.bit / 32;
        // The size check makes a short or empty set read as states not set.
        if (word < words.size() && (words.at(word) >> (state.bit % 32)) & 1)
            names.append(QString::fromLatin1(state.name));
    }
    return names;
}

QList<AccessibleObject> AccessibleObject::children() const
{
    QList<AccessibleObject> children;
    const QVariant value = call(AccessibleInterface, QStringLiteral("GetChildren"));
    // An invalid QVariant from a failed call ends here, as no children.
    if (!value.canConvert<QDBusArgument>())
        return children;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd())
        children.append(readReference(m_bus, argument));
    argument.endArray();
    return children;
}

QList<AccessibleObject> AccessibleObject::descendants() const
{
    // Starts with this object, so the list is never empty, even for a null object.
    QList<AccessibleObject> all{*this};
    for (const AccessibleObject &child : children())
        all += child.descendants();
    return all;
}

QStringList AccessibleObject::actionNames() const
{
    QStringList names;
    const QVariant value = call(ActionInterface, QStringLiteral("GetActions"));
    if (!value.canConvert<QDBusArgument>())
        return names;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString name, description, keyBinding;
        argument.beginStructure();
        argument >> name >> description >> keyBinding;
        argument.endStructure();
        // No entry is skipped, so a name's position in the list is the index that doAction()
        // sends.
        names.append(name);
    }
    argument.endArray();
    return names;
}

bool AccessibleObject::doAction(const QString &name) const
{
    // The first action of that name counts; an unknown name gives -1, and nothing is sent. The
    // cast matters too: DoAction takes a 32-bit integer, while indexOf() returns a wider type.
    const int index = int(actionNames().indexOf(name));
    return index >= 0 && call(ActionInterface, QStringLiteral("DoAction"), {index}).toBool();
}

QString AccessibleObject::tree(int depth) const
{
    // Two spaces a level, so an object at depth 2 is indented by four. Description and actions are
    // left out when empty, but the braces for the states stay.
    QString line = QString(depth * 2, QLatin1Char(' ')) + roleName() + QStringLiteral(" \"") + name()
                   + QLatin1Char('"');
    if (const QString text = description(); !text.isEmpty())
        line += QStringLiteral(" (") + text + QLatin1Char(')');
    if (const QStringList actions = actionNames(); !actions.isEmpty())
        line += QStringLiteral(" [") + actions.join(QStringLiteral(", ")) + QLatin1Char(']');
    line += QStringLiteral(" {") + states().join(QStringLiteral(", ")) + QStringLiteral("}\n");
    for (const AccessibleObject &child : children())
        line += child.tree(depth + 1);
    return line;
}
