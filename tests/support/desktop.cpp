/*
 * Ties together the private X session, the tests' connection to it and the program under test.
 * start() must succeed first, since x() and the launches use the connection it makes. Launches
 * build their environment from the session's, and pointer and text density changes go through
 * command-line tools run in that session.
 */
#include "desktop.h"

#include <QFile>
#include <QFileInfo>

bool Desktop::start(QString *error)
{
    m_program = qEnvironmentVariable("GLIMO_PROGRAM");
    if (!QFileInfo(m_program).isExecutable()) {
        *error = QStringLiteral("GLIMO_PROGRAM must name the built program (now \"%1\")").arg(m_program);
        return false;
    }
    if (!m_session.start(error))
        return false;
    // Only a started session has a display to connect to.
    m_x = std::make_unique<XConnection>(m_session.display());
    if (!m_x->isConnected()) {
        *error = QStringLiteral("cannot connect to the X server at %1").arg(m_session.display());
        return false;
    }
    return true;
}

QProcessEnvironment Desktop::programEnvironment() const
{
    QProcessEnvironment environment = m_session.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Inserted last, so an added variable wins over the session's and over the platform set above.
    for (const QString &name : m_extraEnvironment.keys())
        environment.insert(name, m_extraEnvironment.value(name));
    return environment;
}

void Desktop::addEnvironment(const QProcessEnvironment &environment)
{
    m_extraEnvironment.insert(environment);
}

std::unique_ptr<PanelProcess> Desktop::launch(QString *error, const QString &program)
{
    auto panel = std::make_unique<PanelProcess>(program.isEmpty() ? m_program : program,
                                                programEnvironment());
    // On failure the panel object is destroyed on return, and *error is left for the caller.
    if (!panel->start(*m_x, error))
        return nullptr;
    return panel;
}

std::unique_ptr<PanelProcess> Desktop::launchWith(const QStringList &settings, QString *error)
{
    QProcessEnvironment environment = programEnvironment();
    for (const QString &setting : settings) {
        // Only the first equals sign divides: "A=b=c" sets A to "b=c". "A=" sets an empty value,
        // where a bare "A" removes the variable.
        if (setting.contains(QLatin1Char('=')))
            environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        else
            environment.remove(setting);
    }
    auto panel = std::make_unique<PanelProcess>(m_program, environment);
    if (!panel->start(*m_x, error))
        return nullptr;
    return panel;
}

bool Desktop::setTextDensity(int dpi)
{
    // This clears the display's whole resource database, not just Xft.dpi.
    if (dpi == 96)
        return m_session.run({QStringLiteral("xrdb"), QStringLiteral("-remove")});
    QFile file(m_resources.filePath(QStringLiteral("resources")));
    if (!m_resources.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(QByteArray("Xft.dpi: ") + QByteArray::number(dpi) + '\n') < 0) {
        return false;
    }
    // Closing writes out the buffered line before xrdb reads the file.
    file.close();
    return m_session.run({QStringLiteral("xrdb"), QStringLiteral("-merge"), file.fileName()});
}

bool Desktop::movePointer(QPoint position)
{
    return m_session.run({QStringLiteral("xdotool"), QStringLiteral("mousemove"),
                          QString::number(position.x()), QString::number(position.y())});
}

bool Desktop::click(QPoint position)
{
    // The button is pressed wherever the pointer is, so a failed move sends no click.
    return movePointer(position)
        && m_session.run({QStringLiteral("xdotool"), QStringLiteral("click"), QStringLiteral("1")});
}
