#include "childprocess.h"
#include "desktop.h"
#include "testtime.h"
#include "sessionmanager.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The panel at log-off: the session manager asks it to save itself for a shut-down, the
// panel allows it without asking the user anything, and ends with 0 when told to die.
class TestLogoff : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void allowsLogoffAndEnds();
    void frozenManagerHoldsNothing();
    void displayGoesAway();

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

// A session manager that takes the connection and never answers, as a frozen one does: the
// panel shows in the usual time, outside the session, and ends with 0 from its exit button.
void TestLogoff::frozenManagerHoldsNothing()
{
    QTemporaryDir runtime;
    const QByteArray path = runtime.filePath("frozen-manager").toLocal8Bit();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QVERIFY(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 8) == 0);

    QProcessEnvironment env = m_desktop.programEnvironment();
    env.insert("SESSION_MANAGER", "local/" + QSysInfo::machineHostName() + ":" + QString::fromLocal8Bit(path));
    env.insert("PULSE_SERVER", "unix:" + runtime.filePath("no-sound-server"));
    PanelProcess panel(m_desktop.program(), env);
    QString error;
    QVERIFY2(panel.start(m_desktop.x(), &error), qPrintable(error));
    QVERIFY(m_desktop.click(Desktop::onScreen(Desktop::Buttons[5].center())));
    if (!panel.waitForExit(TestTime::ms(5000)))
        QFAIL(qPrintable(panel.diagnosis(m_desktop.x())));
    QCOMPARE(panel.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.process().exitCode(), 0);
}

// The X server ending under a running panel, as at the end of a session: the program ends as at
// a log-off, with 0 and without a word about a broken connection.
void TestLogoff::displayGoesAway()
{
    Desktop desktop;
    QString error;
    QVERIFY2(desktop.start(&error), qPrintable(error));
    auto panel = desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));

    const pid_t server = pid_t(desktop.session().serverProcessId());
    QVERIFY(server > 0);
    QCOMPARE(::kill(server, SIGKILL), 0);

    QVERIFY2(panel->waitForExit(TestTime::ms(5000)), "the program did not end within 5 s of its display");
    const QString errors = panel->standardError();
    QCOMPARE(panel->process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(panel->process().exitCode() == 0,
             qPrintable(QStringLiteral("exit code %1; errors:\n%2").arg(panel->process().exitCode()).arg(errors)));
    QVERIFY2(!errors.contains(QStringLiteral("connection")), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestLogoff)
#include "tst_logoff.moc"
