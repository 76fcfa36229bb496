#include "childprocess.h"
#include "desktop.h"
#include "testtime.h"
#include "sessionmanager.h"

#include <QTemporaryDir>
#include <QTest>

// The panel at log-off: the session manager asks it to save itself for a shut-down, the
// panel allows it without asking the user anything, and ends with 0 when told to die.
class TestLogoff : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void allowsLogoffAndEnds();

private:
    Desktop m_desktop;
};

void TestLogoff::initTestCase()
{
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
}

void TestLogoff::allowsLogoffAndEnds()
{
    QTemporaryDir runtime;
    SessionManager manager;
    QVERIFY(manager.listen(runtime.filePath("iceauthority")));

    // Started without waiting for its window: the panel registers with the session manager,
    // which answers from this test's event loop, before it shows anything.
    QProcessEnvironment env = m_desktop.programEnvironment();
    env.insert("SESSION_MANAGER", manager.address());
    env.insert("ICEAUTHORITY", runtime.filePath("iceauthority"));
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("PULSE_SERVER", "unix:" + runtime.filePath("no-sound-server"));
    QProcess panel;
    panel.setProcessEnvironment(env);
    panel.setProcessChannelMode(QProcess::ForwardedChannels);
    setDiesWithTest(panel);
    panel.start(m_desktop.program());
    QVERIFY(panel.waitForStarted(TestTime::ms(5000)));
    const auto stopPanel = qScopeGuard([&] {
        panel.kill();
        panel.waitForFinished(5000);
    });

    QTRY_VERIFY_WITH_TIMEOUT(manager.hasClient(), TestTime::ms(10000));
    manager.saveYourselfForShutdown();
    QTRY_VERIFY_WITH_TIMEOUT(manager.events.contains("save-done:1"), TestTime::ms(10000));
    QVERIFY2(!manager.events.contains("interact-request"), qPrintable(manager.events.join(' ')));
    QCOMPARE(panel.state(), QProcess::Running);

    manager.die();
    QTRY_VERIFY_WITH_TIMEOUT(panel.state() == QProcess::NotRunning, TestTime::ms(10000));
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestLogoff)
#include "tst_logoff.moc"
