/*
 * Plays the session manager's side of a log-off against the real panel binary, run as an X11
 * client on an Xvfb of its own. The panel learns the display, the manager's address and the
 * authority file from its environment. The manager has to listen before the panel starts, and each
 * later step waits for the panel's reaction to the one before.
 */
#include "sessionmanager.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {
// Nothing the test starts outlives it, even when it crashes.
void setDiesWithTest(QProcess &process)
{
    // Runs in the child between fork and exec, so it must be set before start(); the setting
    // survives the exec.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
} // namespace

// The panel at log-off: the session manager asks it to save itself for a shut-down, the
// panel allows it without asking the user anything, and ends with 0 when told to die.
class TestLogoff : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void allowsLogoffAndEnds();

private:
    QProcess m_xvfb;
    QString m_display;
};

void TestLogoff::initTestCase()
{
    setDiesWithTest(m_xvfb);
    // With -displayfd 1 the server picks a free display number and writes it to its standard
    // output, so no fixed number can clash with a running one.
    m_xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    QVERIFY2(m_xvfb.waitForStarted(5000), "Xvfb did not start (is the xvfb package installed?)");
    QTRY_VERIFY2_WITH_TIMEOUT(m_xvfb.canReadLine(), "Xvfb did not report its display", 10000);
    // A reported line of "99" becomes ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine()).trimmed();
}

void TestLogoff::cleanupTestCase()
{
    m_xvfb.terminate();
    if (!m_xvfb.waitForFinished(5000))
        m_xvfb.kill();
}

void TestLogoff::allowsLogoffAndEnds()
{
    QTemporaryDir runtime;
    SessionManager manager;
    QVERIFY(manager.listen(runtime.filePath("iceauthority")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    env.insert("SESSION_MANAGER", manager.address());
    env.insert("ICEAUTHORITY", runtime.filePath("iceauthority"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("PULSE_SERVER", "unix:" + runtime.filePath("no-sound-server"));
    // Together with the xcb platform this keeps the panel on Xvfb even when the test is run from a
    // Wayland session.
    env.remove("WAYLAND_DISPLAY");
    QProcess panel;
    panel.setProcessEnvironment(env);
    panel.setProcessChannelMode(QProcess::ForwardedChannels);
    setDiesWithTest(panel);
    panel.start(qEnvironmentVariable("GLIMO_BINARY"));
    QVERIFY(panel.waitForStarted(5000));
    // A failed check returns from the function early; the guard ends the panel then too.
    const auto stopPanel = qScopeGuard([&] {
        panel.kill();
        panel.waitForFinished(5000);
    });

    QTRY_VERIFY_WITH_TIMEOUT(manager.hasClient(), 10000);
    manager.saveYourselfForShutdown();
    QTRY_VERIFY_WITH_TIMEOUT(manager.events.contains("save-done:1"), 10000);
    // Looked at only after the save is done, when a request made during it would already be
    // listed.
    QVERIFY2(!manager.events.contains("interact-request"), qPrintable(manager.events.join(' ')));
    QCOMPARE(panel.state(), QProcess::Running);

    manager.die();
    QTRY_VERIFY_WITH_TIMEOUT(panel.state() == QProcess::NotRunning, 10000);
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestLogoff)
#include "tst_logoff.moc"
