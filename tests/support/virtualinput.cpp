/*
 * Talks to the input tool in lines over its standard input and output. start() must see "ready"
 * before type() is used; each type() then sends one line and takes one answer, so the two stay in
 * step.
 */
#include "virtualinput.h"

#include "childprocess.h"
#include "testtime.h"

#include <QDeadlineTimer>

VirtualInput::VirtualInput()
{
    setDiesWithTest(m_tool);
    // Standard output stays piped, as it carries the answers; the tool's error messages appear
    // among the test's own.
    m_tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

VirtualInput::~VirtualInput()
{
    if (m_tool.state() != QProcess::NotRunning) {
        // The end of its input tells the tool to leave, so it can remove its devices itself; it is
        // killed only if that takes over two seconds.
        m_tool.closeWriteChannel();
        if (!m_tool.waitForFinished(2000)) {
            m_tool.kill();
            m_tool.waitForFinished(2000);
        }
    }
}

bool VirtualInput::start(const QProcessEnvironment &environment, QString *error)
{
    m_tool.setProcessEnvironment(environment);
    m_tool.start(QStringLiteral(GLIMO_WLINPUT), {});
    if (!m_tool.waitForStarted(TestTime::ms(5000))) {
        *error = QStringLiteral("cannot run %1: %2").arg(QStringLiteral(GLIMO_WLINPUT), m_tool.errorString());
        return false;
    }
    const QString line = answer();
    if (line != QLatin1String("ready")) {
        *error = QStringLiteral("the virtual keyboard and pointer did not come up: %1").arg(line.isEmpty() ? QStringLiteral("no answer") : line);
        return false;
    }
    return true;
}

bool VirtualInput::type(const QStringList &keys, QString *error)
{
    m_tool.write(keys.join(u' ').toUtf8() + '\n');
    const QString line = answer();
    if (line == QLatin1String("done"))
        return true;
    *error = QStringLiteral("typing %1: %2").arg(keys.join(u' '), line.isEmpty() ? QStringLiteral("no answer") : line);
    return false;
}

QString VirtualInput::answer()
{
    const QDeadlineTimer deadline(TestTime::ms(5000));
    while (!m_tool.canReadLine() && m_tool.state() == QProcess::Running && !deadline.hasExpired())
        m_tool.waitForReadyRead(100);
    // Looked at before the state, so a last line such as "error: ..." is still returned when the
    // tool has already exited.
    if (m_tool.canReadLine())
        return QString::fromLocal8Bit(m_tool.readLine().trimmed());
    return m_tool.state() == QProcess::Running ? QString() : QStringLiteral("the tool ended with code %1").arg(m_tool.exitCode());
}
