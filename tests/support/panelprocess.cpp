#include "panelprocess.h"

#include "childprocess.h"
#include "xconnection.h"

#include <QDeadlineTimer>

namespace {
constexpr int WindowTimeoutMs = 10000;
}

PanelProcess::PanelProcess(const QString &program, const QProcessEnvironment &environment)
    : m_program(program)
{
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    setDiesWithTest(m_process);
}

PanelProcess::~PanelProcess()
{
    if (isRunning()) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool PanelProcess::start(XConnection &x, QString *error)
{
    m_process.start(m_program, {});
    if (!m_process.waitForStarted(WindowTimeoutMs)) {
        *error = QStringLiteral("cannot run %1: %2").arg(m_program, m_process.errorString());
        return false;
    }
    m_pid = m_process.processId();

    const QDeadlineTimer deadline(WindowTimeoutMs);
    while (!deadline.hasExpired()) {
        for (xcb_window_t window : x.clientsOf(m_pid)) {
            if (x.isViewable(window)) {
                m_window = window;
                return true;
            }
        }
        if (m_process.waitForFinished(50)) {
            *error = QStringLiteral("%1 ended with code %2 before showing its window; its errors:\n%3")
                         .arg(m_program)
                         .arg(m_process.exitCode())
                         .arg(standardError());
            return false;
        }
    }
    *error = QStringLiteral("%1 showed no window within %2 ms").arg(m_program).arg(WindowTimeoutMs);
    return false;
}

bool PanelProcess::waitForExit(int timeoutMs)
{
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

QString PanelProcess::standardError()
{
    m_standardError += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_standardError);
}
