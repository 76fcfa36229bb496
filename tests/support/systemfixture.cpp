/*
 * Brings up the desktop and the sound server for a test, then clicks panel buttons and waits for
 * sound in the recording.
 */
#include "systemfixture.h"

#include "testtime.h"

#include <QTest>

bool SystemFixture::start(QString *error)
{
    if (!m_desktop.start(error))
        return false;
    if (!m_pulse.start()) {
        *error = m_pulse.errorString();
        return false;
    }
    m_desktop.addEnvironment(soundEnvironment());
    return true;
}

QProcessEnvironment SystemFixture::soundEnvironment() const
{
    const QProcessEnvironment pulse = m_pulse.clientEnvironment();
    QProcessEnvironment environment;
    for (const QString &name : {QStringLiteral("PULSE_SERVER"), QStringLiteral("PULSE_CLIENTCONFIG")})
        environment.insert(name, pulse.value(name));
    return environment;
}

bool SystemFixture::clickButton(int n)
{
    // Buttons count from 1: n = 1 takes Buttons[0]. n must name an existing button.
    return m_desktop.click(Desktop::onScreen(Desktop::Buttons[n - 1].center()));
}

qsizetype SystemFixture::waitForSound(qsizetype from, int timeoutMs)
{
    qsizetype first = -1;
    // Each look searches a fresh recording and leaves the index in first, still -1 when time runs
    // out.
    const auto heard = [&] { return (first = PulseServer::firstSound(m_pulse.recording(), from)) >= 0; };
    return QTest::qWaitFor(heard, TestTime::ms(timeoutMs)) ? first : -1;
}
