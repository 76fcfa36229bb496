/*
 * Runs the real program and checks how it ends: with code 0 after each ordinary way of closing it,
 * and with code 1 and a readable message when it has no display. The desktop is started once
 * before the tests. The closing tests launch a fresh panel on it for each row, while the display
 * tests take only the program's path from it and build their own environment.
 */
#include "childprocess.h"
#include "desktop.h"
#include "testtime.h"

#include <QtTest>

#include <csignal>

class TestPanelLifetime : public QObject
{
    Q_OBJECT

public:
    enum Ending { ExitButton, WindowManagerClose, Terminate, HangUp };
    // Registers the enum with Qt's meta-type system, which lets it be a test data column and be
    // read back by QFETCH.
    Q_ENUM(Ending)

private slots:
    void initTestCase();

    void endsWithCodeZero_data();
    void endsWithCodeZero();
    void noDisplay_data();
    void noDisplay();

private:
    Desktop m_desktop;
};

void TestPanelLifetime::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions, so they can rely on a running
    // desktop.
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
}

void TestPanelLifetime::endsWithCodeZero_data()
{
    QTest::addColumn<Ending>("ending");

    QTest::newRow("exit button") << ExitButton;
    QTest::newRow("window manager close") << WindowManagerClose;
    QTest::newRow("SIGTERM") << Terminate;
    QTest::newRow("SIGHUP") << HangUp;
}

void TestPanelLifetime::endsWithCodeZero()
{
    QFETCH(Ending, ending);

    QString error;
    auto panel = m_desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));
    XConnection &x = m_desktop.x();
    // Read while the panel is alive, because the id is still needed after the exit to look for a
    // leftover entry.
    const xcb_window_t window = panel->window();

    switch (ending) {
    case ExitButton:
        QVERIFY(m_desktop.click(m_desktop.onScreen(Desktop::Buttons[5].center())));
        break;
    case WindowManagerClose:
        // With -F, wmctrl matches the whole title exactly, so a window that merely contains the
        // same text is not closed.
        QVERIFY(m_desktop.session().run({QStringLiteral("wmctrl"), QStringLiteral("-F"),
                                         QStringLiteral("-c"), x.text(window, "_NET_WM_NAME")}));
        break;
    case Terminate:
        ::kill(pid_t(panel->pid()), SIGTERM);
        break;
    case HangUp:
        ::kill(pid_t(panel->pid()), SIGHUP);
        break;
    }

    QVERIFY2(panel->waitForExit(TestTime::ms(5000)), "the program did not end within 5 s");
    // An unhandled SIGTERM or SIGHUP would kill the process and give CrashExit, so this shows that
    // the program ended by itself. The exit code means something only after this check.
    QCOMPARE(panel->process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(panel->process().exitCode() == 0, qPrintable(QStringLiteral("exit code %1; errors:\n%2")
                                                              .arg(panel->process().exitCode())
                                                              .arg(panel->standardError())));
    // The window manager updates its client list on its own schedule, so the entry may outlive the
    // process briefly.
    QTRY_VERIFY2_WITH_TIMEOUT(!x.clientList().contains(window), "the task-bar entry stayed", TestTime::ms(2000));
}

void TestPanelLifetime::noDisplay_data()
{
    QTest::addColumn<QStringList>("settings");

    QTest::newRow("nothing set") << QStringList();
    QTest::newRow("X11 named") << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")};
    QTest::newRow("Wayland session, Wayland named")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral("WAYLAND_DISPLAY=wayland-0"),
                       QStringLiteral("XDG_SESSION_TYPE=wayland")};
}

void TestPanelLifetime::noDisplay()
{
    QFETCH(QStringList, settings);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Drops the inherited values so that a row holds only the display settings it names.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // Splits at the first equals sign: "QT_QPA_PLATFORM=xcb" gives the name QT_QPA_PLATFORM and
    // the value xcb. Any later equals sign stays in the value.
    for (const QString &setting : settings)
        environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    setDiesWithTest(process);
    process.start(m_desktop.program(), {});
    // This is also false if the program could not be started.
    QVERIFY2(process.waitForFinished(TestTime::ms(10000)), "the program did not end within 10 s without a display");

    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 1,
             qPrintable(QStringLiteral("exit code %1; errors:\n%2").arg(process.exitCode()).arg(errors)));
    QVERIFY2(errors.contains(QStringLiteral("Application Error")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("needs an X11 display")) && errors.contains(QStringLiteral("XWayland")),
             qPrintable(errors));
}

// Creates a QCoreApplication, so the test process itself needs no display.
QTEST_GUILESS_MAIN(TestPanelLifetime)
#include "tst_panellifetime.moc"
