#include "accessibilitybus.h"
#include "clipsamples.h"
#include "systemfixture.h"
#include "sessionbus.h"
#include "testtime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QtTest>

#include <csignal>
#include <thread>

using namespace Qt::StringLiterals;

// The panel whatever state the desktop's buses are in, at its start or later: it shows in the
// usual time, its UI thread keeps answering, a face click is heard and the exit button ends it
// with 0. Each case has buses of its own.
class TestPanelBuses : public QObject
{
    Q_OBJECT

public:
    enum Bus { SessionAbsent, SessionDead, SessionFrozen, SessionSlow, SessionDying, SessionDiesWhenAsked, SessionFrozenLater,
               SessionDiesLater, AccessibilityFrozen, AccessibilityDead, RegistryFrozen, AccessibilityFrozenLater,
               ScreenReaderLater, LauncherAccessibilityOff };
    Q_ENUM(Bus)

private slots:
    void initTestCase();
    void panelKeepsWorking_data();
    void panelKeepsWorking();
    void slowLauncherStillReadAloud_data();
    void slowLauncherStillReadAloud();

private:
    // The names of the panel's push buttons in the tree, once there are six (within the timeout).
    static QStringList namedButtons(const AccessibleObject &application, int timeoutMs);
    // The longest the panel's UI thread takes to answer pings over the given time.
    int slowestPing(xcb_window_t window, int durationMs, QString *error);
    static QStringList childrenOf(qint64 pid);

    SystemFixture m_fixture;
};

void TestPanelBuses::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
}

void TestPanelBuses::panelKeepsWorking_data()
{
    QTest::addColumn<Bus>("bus");
    const QMetaEnum buses = QMetaEnum::fromType<Bus>();
    for (int i = 0; i < buses.keyCount(); ++i)
        QTest::newRow(buses.key(i)) << Bus(buses.value(i));
}

// The processes whose parent is pid, each as "pid command".
QStringList TestPanelBuses::childrenOf(qint64 pid)
{
    QStringList children;
    if (pid <= 0)
        return children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (command) state ppid ...": the command may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (close < 0 || rest.size() < 2 || rest.at(1).toLongLong() != pid)
            continue;
        children << entry + u' ' + QString::fromLocal8Bit(line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1));
    }
    children.sort();
    return children;
}

QStringList TestPanelBuses::namedButtons(const AccessibleObject &application, int timeoutMs)
{
    QStringList buttons;
    QElapsedTimer clock;
    clock.start();
    do {
        buttons.clear();
        for (const AccessibleObject &control : application.descendants()) {
            if (control.roleName() == QLatin1String("push button") && !control.name().isEmpty())
                buttons << control.name();
        }
        if (buttons.size() == 6)
            break;
        QTest::qWait(20);
    } while (clock.elapsed() < timeoutMs);
    return buttons;
}

int TestPanelBuses::slowestPing(xcb_window_t window, int durationMs, QString *error)
{
    int slowest = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < durationMs) {
        const int delay = m_fixture.desktop().x().pingDelay(window, TestTime::ms(5000));
        if (delay < 0) {
            *error = QStringLiteral("no answer to a ping within %1 ms").arg(TestTime::ms(5000));
            return -1;
        }
        slowest = std::max(slowest, delay);
        QTest::qWait(5);
    }
    return slowest;
}

void TestPanelBuses::panelKeepsWorking()
{
    QFETCH(Bus, bus);

    Desktop &desktop = m_fixture.desktop();
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = desktop.programEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());

    SessionBus session;
    AccessibilityBus accessibility;
    QString error;
    switch (bus) {
    case SessionAbsent:
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        break;
    case SessionDead:
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + home.filePath(QStringLiteral("nobody-listens")));
        break;
    case SessionFrozen:
    case SessionSlow:
    case SessionDying:
    case SessionDiesWhenAsked:
    case SessionFrozenLater:
    case SessionDiesLater:
        QVERIFY2(session.start(desktop.session().environment(), &error), qPrintable(error));
        // The bus dies as Qt's accessibility bridge asks it whether the accessibility bus is
        // there, while the panel is being built: the start-up check has asked the same first.
        if (bus == SessionDiesWhenAsked)
            QVERIFY2(session.dieWhenAsked("NameHasOwner", 2, &error), qPrintable(error));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
        break;
    default:
        QVERIFY2(accessibility.start(desktop.session().environment(), &error,
                                     bus == ScreenReaderLater          ? AccessibilityBus::SwitchedOff
                                     : bus == LauncherAccessibilityOff ? AccessibilityBus::LauncherOnly
                                                                       : AccessibilityBus::SwitchedOn),
                 qPrintable(error));
        environment.insert(accessibility.clientEnvironment());
        break;
    }

    // The state the panel starts in.
    switch (bus) {
    case SessionFrozen:
        QVERIFY(session.freeze());
        break;
    case SessionSlow:
        session.stutter(300, 5);
        break;
    case SessionDying:
        session.dieAfter(30);
        break;
    case AccessibilityFrozen:
    case AccessibilityDead:
        QVERIFY2(SessionBus::signal(accessibility.accessibilityBusPid(), bus == AccessibilityFrozen ? SIGSTOP : SIGKILL),
                 "no accessibility bus runs");
        break;
    case RegistryFrozen:
        QVERIFY2(SessionBus::signal(accessibility.registryPid(), SIGSTOP), "no registry runs");
        break;
    default:
        break;
    }

    // What runs under the session bus and its launcher before the panel starts.
    const auto services = [&accessibility] {
        return childrenOf(accessibility.sessionBus().pid()) + childrenOf(accessibility.launcherPid());
    };
    const QStringList servicesBefore = bus == LauncherAccessibilityOff ? services() : QStringList();

    PanelProcess panel(desktop.program(), environment);
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(panel.start(desktop.x(), &error), qPrintable(error));
    qInfo("window shown after %lld ms", clock.elapsed());

    // What happens to the buses while it runs.
    switch (bus) {
    case SessionFrozenLater:
        QVERIFY(session.freeze());
        break;
    case SessionDiesLater:
        session.kill();
        break;
    case AccessibilityFrozenLater:
        QVERIFY2(SessionBus::signal(accessibility.accessibilityBusPid(), SIGSTOP), "no accessibility bus runs");
        break;
    case ScreenReaderLater:
        QVERIFY2(accessibility.setSwitchedOn(true, &error), qPrintable(error));
        break;
    default:
        break;
    }

    if (bus == ScreenReaderLater) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Qt's bridge follows the launcher's state from 6.8 on: the panel appears to a screen
        // reader switched on after it started, with its six named buttons.
        const AccessibleObject application = accessibility.application(panel.process().processId(), TestTime::ms(5000));
        QVERIFY2(!application.isNull(), "the panel did not appear to the screen reader switched on after its start");
        const QStringList buttons = namedButtons(application, TestTime::ms(5000));
        QCOMPARE(buttons.size(), 6);
        qInfo().noquote() << "found by the screen reader switched on later:" << buttons.join(QStringLiteral(", "));
#else
        qInfo("Qt %s's bridge reads the launcher's state once, at start; the panel stays out of the tree",
              qVersion());
#endif
    }

    const int slowest = slowestPing(panel.window(), TestTime::ms(1500), &error);
    if (slowest < 0)
        QFAIL(qPrintable(error + u'\n' + panel.diagnosis(desktop.x())));
    qInfo("slowest answer to a ping: %d ms", slowest);
    // A ping's round trip also holds the X server's and this test's own turns on a busy machine:
    // 39 ms was seen on a fresh machine with nothing blocking. What this catches is a UI thread
    // held up by a bus (seconds, before the start-up checks); the 20 ms goal itself is the
    // figure printed above.
    QVERIFY2(slowest <= TestTime::ms(100),
             qPrintable(QStringLiteral("the UI thread took %1 ms to answer a ping").arg(slowest)));

    // With accessibility off, the panel starts nothing: no accessibility bus, no registry.
    if (bus == LauncherAccessibilityOff) {
        const QStringList servicesAfter = services();
        QVERIFY2(servicesAfter == servicesBefore,
                 qPrintable(QStringLiteral("under the session bus and its launcher, before the panel: %1; with it: %2")
                                .arg(servicesBefore.join(QStringLiteral(", ")), servicesAfter.join(QStringLiteral(", ")))
                            + QStringLiteral("\nthe panel said: ") + panel.standardError()));
    }

    QVERIFY2(m_fixture.pulse().startRecording(), qPrintable(m_fixture.pulse().errorString()));
    const qsizetype before = m_fixture.pulse().recording().size();
    QVERIFY(m_fixture.clickButton(2));
    if (m_fixture.waitForSound(before, 2000) < 0)
        QFAIL(qPrintable(QStringLiteral("no sound within 2 s of the click\n") + panel.diagnosis(desktop.x())));
    m_fixture.pulse().stopRecording();

    QVERIFY(m_fixture.clickButton(6));
    if (!panel.waitForExit(TestTime::ms(5000)))
        QFAIL(qPrintable(QStringLiteral("still running 5 s after the exit button\n") + panel.diagnosis(desktop.x())));
    QCOMPARE(panel.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(panel.process().exitCode() == 0, qPrintable(QStringLiteral("exit code %1; errors:\n%2")
                                                             .arg(panel.process().exitCode())
                                                             .arg(panel.standardError())));

    // Without a session bus the panel starts none: libdbus's autolaunch would leave one running
    // and write its address under the home directory.
    if (bus == SessionAbsent) {
        QVERIFY2(!QFileInfo::exists(home.filePath(QStringLiteral(".dbus"))),
                 "a session bus was autolaunched (~/.dbus exists)");
    }
}

Q_DECLARE_METATYPE(AccessibilityBus::Accessibility)

void TestPanelBuses::slowLauncherStillReadAloud_data()
{
    QTest::addColumn<AccessibilityBus::Accessibility>("accessibility");
    QTest::addColumn<bool>("rootWindowNamesBus");
    QTest::addColumn<int>("stoppedMs");
    QTest::addColumn<bool>("readAloud");

    // Qt 6.4's bridge takes a bus named on the root window as switched on before the launcher
    // is heard, and never switches itself on afterwards: there the slow launcher costs the
    // screen reader the panel for the run, as before.
    const bool followsLauncher = QLibraryInfo::version() >= QVersionNumber(6, 5);
    QTest::newRow("accessibility on, 400 ms") << AccessibilityBus::SwitchedOn << false << 400 << true;
    QTest::newRow("accessibility on, 800 ms") << AccessibilityBus::SwitchedOn << false << 800 << true;
    QTest::newRow("accessibility on, bus on the root window, 400 ms")
        << AccessibilityBus::SwitchedOn << true << 400 << followsLauncher;
    QTest::newRow("accessibility off, 400 ms") << AccessibilityBus::LauncherOnly << false << 400 << false;
}

// A launcher that answers only after some hundreds of milliseconds, as at a busy log-in: the
// panel shows in its usual time, and the screen reader finds it once the launcher has answered;
// with accessibility off, nothing is started.
void TestPanelBuses::slowLauncherStillReadAloud()
{
    QFETCH(AccessibilityBus::Accessibility, accessibility);
    QFETCH(bool, rootWindowNamesBus);
    QFETCH(int, stoppedMs);
    QFETCH(bool, readAloud);

    Desktop &desktop = m_fixture.desktop();
    AccessibilityBus buses;
    QString error;
    QVERIFY2(buses.start(desktop.session().environment(), &error, accessibility), qPrintable(error));
    // The launcher leaves its bus on the root window (a bus of an earlier case may be left there
    // too); without it, as under XWayland or before the launcher has started its bus.
    if (!rootWindowNamesBus)
        QVERIFY(desktop.session().run({QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("-remove"),
                                       QStringLiteral("AT_SPI_BUS")}));
    QProcessEnvironment environment = desktop.programEnvironment();
    environment.insert(buses.clientEnvironment());
    const auto services = [&buses] { return childrenOf(buses.sessionBus().pid()) + childrenOf(buses.launcherPid()); };
    const QStringList servicesBefore = services();

    QVERIFY2(SessionBus::signal(buses.launcherPid(), SIGSTOP), "no launcher runs");
    QElapsedTimer clock;
    clock.start();
    // On a thread of its own: the tree is read with calls that wait.
    std::thread resume([pid = buses.launcherPid(), stoppedMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(stoppedMs));
        SessionBus::signal(pid, SIGCONT);
    });
    const auto joinResume = qScopeGuard([&resume] { resume.join(); });
    PanelProcess panel(desktop.program(), environment);
    QVERIFY2(panel.start(desktop.x(), &error), qPrintable(error));
    qInfo("window shown after %lld ms, the launcher stopped for %d ms", clock.elapsed(), stoppedMs);

    if (accessibility == AccessibilityBus::LauncherOnly) {
        QTest::qWait(stoppedMs + TestTime::ms(500));
        const QStringList servicesAfter = services();
        QVERIFY2(servicesAfter == servicesBefore,
                 qPrintable(QStringLiteral("under the session bus and its launcher, before the panel: %1; with it: %2")
                                .arg(servicesBefore.join(QStringLiteral(", ")), servicesAfter.join(QStringLiteral(", ")))));
    } else {
        const AccessibleObject application = buses.application(panel.process().processId(), TestTime::ms(3000));
        if (readAloud) {
            QVERIFY2(!application.isNull(), qPrintable(u"the screen reader did not find the panel; it said: "_s
                                                       + panel.standardError()));
            const QStringList buttons = namedButtons(application, TestTime::ms(3000));
            QVERIFY2(buttons.size() == 6, qPrintable(u"in the tree: "_s + buttons.join(u", ")));
            qInfo("found by the screen reader after %lld ms", clock.elapsed());
        } else {
            QVERIFY2(application.isNull(), "the screen reader found the panel");
        }
    }
    // A panel left unread says so.
    const QString said = panel.standardError();
    const bool saidOff = said.contains(QLatin1String("Accessibility is off"));
    if (saidOff)
        qInfo().noquote() << "the panel said:" << said.trimmed();
    QVERIFY2(saidOff == (accessibility == AccessibilityBus::SwitchedOn && !readAloud),
             qPrintable(u"the panel said: "_s + said));

    QVERIFY(m_fixture.clickButton(6));
    if (!panel.waitForExit(TestTime::ms(5000)))
        QFAIL(qPrintable(QStringLiteral("still running 5 s after the exit button\n") + panel.diagnosis(desktop.x())));
    QVERIFY2(panel.process().exitStatus() == QProcess::NormalExit && panel.process().exitCode() == 0,
             qPrintable(QStringLiteral("exit code %1; errors:\n%2")
                            .arg(panel.process().exitCode())
                            .arg(panel.standardError())));
}

QTEST_GUILESS_MAIN(TestPanelBuses)
#include "tst_panelbuses.moc"
