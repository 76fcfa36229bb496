#include "desktop.h"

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
    if (!panel->start(*m_x, error))
        return nullptr;
    return panel;
}

bool Desktop::movePointer(QPoint position)
{
    return m_session.run({QStringLiteral("xdotool"), QStringLiteral("mousemove"),
                          QString::number(position.x()), QString::number(position.y())});
}

bool Desktop::click(QPoint position)
{
    return movePointer(position)
        && m_session.run({QStringLiteral("xdotool"), QStringLiteral("click"), QStringLiteral("1")});
}
