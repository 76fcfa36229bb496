#include "buscheck.h"
#include "fakebus.h"
#include "dbuspeer.h"
#include "rootwindowbus.h"
#include "standinbus.h"
#include "startupchecks.h"

#include <QElapsedTimer>
#include <QtTest>

#include "testtime.h"
#include "xsession.h"

using namespace std::chrono_literals;

// The start-up check of the desktop's buses against fake buses: what it asks, in what order, what
// it hands to Qt, and that it is done by its deadline whatever a bus does.
class TestBusCheck : public QObject
{
    Q_OBJECT

public:
    enum Where { SessionBus, AccessibilityBus };
    Q_ENUM(Where)

private slots:
    void misbehavingBusIsWithheldInTime_data();
    void misbehavingBusIsWithheldInTime();
    void asksWhatTheBridgeAsks_data();
    void asksWhatTheBridgeAsks();
    void onlyUnixAddressesAreUsed_data();
    void onlyUnixAddressesAreUsed();
    void standInOnlyWhereTheBridgeWaitsOnNothing_data();
    void standInOnlyWhereTheBridgeWaitsOnNothing();
    void checkAppliesByItsDeadline();
    void standInPlaysTheSlowLauncher_data();
    void standInPlaysTheSlowLauncher();
    void checkHandsOverTheSwitch();
    void oneDeadlineForBusAndSessionManager();
    void rootWindowNamesTheBus();
};

namespace {

constexpr auto Budget = 150ms;

// The longest the check may take: its budget, and a little for the machine (stretched for the
// sanitizer build).
qint64 longestMs()
{
    return std::chrono::milliseconds(Budget).count() + 50 * qint64(TestTime::scale());
}

} // namespace

Q_DECLARE_METATYPE(FakeBus::Behaviour)
Q_DECLARE_METATYPE(FakeBus::State)

void TestBusCheck::misbehavingBusIsWithheldInTime_data()
{
    QTest::addColumn<Where>("where");
    QTest::addColumn<FakeBus::Behaviour>("behaviour");
    const std::pair<const char *, FakeBus::Behaviour> behaviours[] = {
        {"accepts and stays silent", FakeBus::AcceptsSilently},
        {"silent after authentication", FakeBus::SilentAfterAuthentication},
        {"silent after Hello", FakeBus::SilentAfterHello},
        {"answers garbage", FakeBus::AnswersGarbage},
        {"dies mid-reply", FakeBus::DiesMidReply},
    };
    for (Where where : {SessionBus, AccessibilityBus}) {
        for (const auto &[name, behaviour] : behaviours) {
            QTest::addRow("%s %s", where == SessionBus ? "session bus" : "accessibility bus", name)
                << where << behaviour;
        }
    }
}

void TestBusCheck::misbehavingBusIsWithheldInTime()
{
    QFETCH(Where, where);
    QFETCH(FakeBus::Behaviour, behaviour);

    // A misbehaving session bus, or a healthy one whose launcher has accessibility on and names
    // a misbehaving accessibility bus.
    FakeBus accessibility(where == AccessibilityBus ? behaviour : FakeBus::Answers);
    FakeBus session(where == SessionBus ? behaviour : FakeBus::Answers,
                    {true, true, false, accessibility.address()});

    QElapsedTimer clock;
    clock.start();
    const BusCheck::Findings found = BusCheck::examine({session.address(), {}, {}}, BusCheck::Clock::now() + Budget);
    const qint64 took = clock.elapsed();

    QVERIFY2(found.sessionAddress.empty(), "the session bus was handed to Qt");
    QVERIFY(found.accessibilityAddress.empty());
    QVERIFY2(!found.reason.empty(), "no reason given");
    QVERIFY2(took <= longestMs(), qPrintable(QStringLiteral("took %1 ms (%2)").arg(took).arg(found.reason.c_str())));
}

void TestBusCheck::asksWhatTheBridgeAsks_data()
{
    QTest::addColumn<FakeBus::State>("state");
    QTest::addColumn<bool>("rootWindowNamesBus");
    QTest::addColumn<bool>("givenOutright");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("accessibilityBusAsked");
    QTest::addColumn<bool>("readsSwitchOnce");
    QTest::addColumn<bool>("sessionBusHanded");
    QTest::addColumn<bool>("alwaysOn");
    QTest::addColumn<bool>("switchHanded");

    const QStringList hello{"Hello"};
    const QStringList launcherAsked{"Hello", "NameHasOwner", "Get ScreenReaderEnabled", "Get IsEnabled"};
    struct Row
    {
        const char *name;
        FakeBus::State state;
        bool rootWindowNamesBus;
        bool givenOutright;
        QStringList asked;
        bool accessibilityBusAsked;
        bool neededOnce; // by a bridge that reads the switch once, which then reads nothing else
        bool alwaysOn = false; // QT_LINUX_ACCESSIBILITY_ALWAYS_ON
    };
    const Row rows[] = {
        {"no launcher", {}, false, false, {"Hello", "NameHasOwner"}, false, true},
        {"launcher, accessibility off", {true, false, false, {}}, false, false, launcherAsked, false, false},
        {"launcher, accessibility on", {true, false, true, {}}, false, false, launcherAsked + QStringList{"GetAddress"},
         true, true},
        {"launcher, screen reader on", {true, true, false, {}}, false, false,
         {"Hello", "NameHasOwner", "Get ScreenReaderEnabled", "GetAddress"}, true, true},
        {"accessibility always on", {true, false, false, {}}, false, false, {"Hello", "NameHasOwner", "GetAddress"},
         true, true, true},
        {"accessibility off, bus on the root window", {true, false, false, {}}, true, false, launcherAsked, true, false},
        {"accessibility bus given outright", {true, true, true, {}}, true, true, hello, true, true},
    };
    for (const Row &row : rows) {
        // The launcher is asked for its bus only once its switch is found (or taken as) on.
        const bool switchedOn = row.asked.contains(QStringLiteral("GetAddress"));
        for (bool once : {false, true}) {
            QTest::addRow("%s%s", row.name, once ? ", switch read once" : "")
                << row.state << row.rootWindowNamesBus << row.givenOutright << row.asked << row.accessibilityBusAsked
                << once << (!once || row.neededOnce) << row.alwaysOn << (once && switchedOn);
        }
    }
}

void TestBusCheck::asksWhatTheBridgeAsks()
{
    QFETCH(FakeBus::State, state);
    QFETCH(bool, rootWindowNamesBus);
    QFETCH(bool, givenOutright);
    QFETCH(QStringList, asked);
    QFETCH(bool, accessibilityBusAsked);
    QFETCH(bool, readsSwitchOnce);
    QFETCH(bool, sessionBusHanded);
    QFETCH(bool, alwaysOn);
    QFETCH(bool, switchHanded);

    FakeBus accessibility(FakeBus::Answers);
    state.accessibilityAddress = accessibility.address();
    FakeBus session(FakeBus::Answers, state);
    bool rootWindowRead = false;
    BusCheck::Desktop desktop{session.address(), givenOutright ? accessibility.address() : std::string(),
                             [&](BusCheck::Clock::time_point) {
                                 rootWindowRead = true;
                                 return rootWindowNamesBus ? accessibility.address() : std::string();
                             },
                             readsSwitchOnce, alwaysOn};

    const BusCheck::Findings found = BusCheck::examine(desktop, BusCheck::Clock::now() + Budget);
    QCOMPARE(QString::fromStdString(found.reason), QString());
    // A bridge that reads the switch once and finds it off would never use the session bus again.
    QCOMPARE(found.sessionAddress, sessionBusHanded ? session.address() : std::string());
    // A bridge that reads the switch once is told it is on rather than read it again.
    QCOMPARE(found.switchOn, switchHanded);

    QStringList sessionAsked;
    for (const std::string &member : session.asked())
        sessionAsked << QString::fromStdString(member);
    QCOMPARE(sessionAsked, asked);
    // The root window is read wherever the bridge could take a bus from it, first, so that
    // whether Qt could be handed a stand-in is known early.
    QCOMPARE(rootWindowRead, !givenOutright);

    QStringList accessibilityAsked;
    for (const std::string &member : accessibility.asked())
        accessibilityAsked << QString::fromStdString(member);
    if (accessibilityBusAsked && sessionBusHanded)
        QCOMPARE(accessibilityAsked, (QStringList{"Hello", "Ping"}));
    else
        QVERIFY2(accessibilityAsked.isEmpty(), "the accessibility bus was asked while accessibility is off");
    // Only a bus given outright stays given; Qt finds the others itself.
    QCOMPARE(found.accessibilityAddress, givenOutright ? accessibility.address() : std::string());
}

void TestBusCheck::onlyUnixAddressesAreUsed_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("autolaunch only") << QStringLiteral("autolaunch:") << QString() << false;
    QTest::newRow("unixexec only") << QStringLiteral("unixexec:path=/bin/true") << QString() << false;
    QTest::newRow("autolaunch after the bus") << QString() << QStringLiteral(";autolaunch:") << true;
    QTest::newRow("autolaunch before the bus") << QStringLiteral("autolaunch:;") << QString() << true;
}

void TestBusCheck::onlyUnixAddressesAreUsed()
{
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(bool, handedOver);

    FakeBus session(FakeBus::Answers);
    const std::string address =
        prefix.toStdString() + (handedOver ? session.address() : std::string()) + suffix.toStdString();
    const BusCheck::Findings found = BusCheck::examine({address, {}, {}}, BusCheck::Clock::now() + Budget);
    QCOMPARE(found.sessionAddress, handedOver ? session.address() : std::string());
    QCOMPARE(found.reason.empty(), handedOver);
}

// Whether the checks tell that Qt could be handed a stand-in: only once the root window has been
// read and names no bus, or names one that answered (the bridge connects to it at once). A bridge
// that reads the switch once would never come up on a launcher announced after it took that bus.
void TestBusCheck::standInOnlyWhereTheBridgeWaitsOnNothing_data()
{
    QTest::addColumn<int>("root"); // 0 none, 1 a bus that answers, 2 a silent one
    QTest::addColumn<bool>("readsSwitchOnce");
    QTest::addColumn<bool>("told");
    QTest::addColumn<QStringList>("askedBefore"); // of the session bus when told
    for (bool once : {false, true}) {
        const char *suffix = once ? ", switch read once" : "";
        QTest::addRow("no bus on the root window%s", suffix) << 0 << once << true << QStringList{};
        QTest::addRow("an answering bus there%s", suffix)
            << 1 << once << !once << (once ? QStringList() : QStringList{"Hello"});
        QTest::addRow("a silent bus there%s", suffix) << 2 << once << false << QStringList();
    }
}

void TestBusCheck::standInOnlyWhereTheBridgeWaitsOnNothing()
{
    QFETCH(int, root);
    QFETCH(bool, readsSwitchOnce);
    QFETCH(bool, told);
    QFETCH(QStringList, askedBefore);

    FakeBus accessibility(FakeBus::Answers);
    FakeBus silent(FakeBus::AcceptsSilently);
    FakeBus session(FakeBus::Answers, {true, true, false, accessibility.address()});
    const std::string rootBus = root == 1 ? accessibility.address() : root == 2 ? silent.address() : std::string();
    BusCheck::Desktop desktop{session.address(), {}, [&](BusCheck::Clock::time_point) { return rootBus; },
                             readsSwitchOnce, false};
    bool wasTold = false;
    QStringList asked;
    BusCheck::Progress progress;
    progress.standInSafe = [&] {
        if (wasTold)
            return;
        wasTold = true;
        for (const std::string &member : session.asked())
            asked << QString::fromStdString(member);
    };
    const BusCheck::Findings found = BusCheck::examine(desktop, BusCheck::Clock::now() + Budget, progress);
    QCOMPARE(wasTold, told);
    QCOMPARE(asked, askedBefore);
    QCOMPARE(found.reason.empty(), root != 2);
}

// The check as the program uses it: asked on a thread of its own, applied to the environment by
// the deadline. A session bus that takes the connection and says nothing may be only slow: Qt
// gets the stand-in meanwhile, which has no launcher. One that refuses is withheld.
void TestBusCheck::checkAppliesByItsDeadline()
{
    for (FakeBus::Behaviour behaviour : {FakeBus::AcceptsSilently, FakeBus::AnswersGarbage}) {
        FakeBus session(behaviour);
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(session.address()));
        qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/glimo-test-bus");
        qputenv("QT_QPA_PLATFORM", "offscreen");

        QElapsedTimer clock;
        clock.start();
        BusCheck check(BusCheck::Clock::now() + Budget);
        const std::shared_ptr<StandInBus> standIn = check.apply();
        const qint64 took = clock.elapsed();

        QVERIFY2(!qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS"), "a bus that did not answer was handed to Qt");
        QVERIFY2(took <= longestMs(), qPrintable(QStringLiteral("took %1 ms").arg(took)));
        if (behaviour == FakeBus::AnswersGarbage) {
            QVERIFY(!standIn);
            QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray(BusCheck::NoBus));
            continue;
        }
        QVERIFY(standIn);
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray::fromStdString(standIn->address()));
        DBusPeer peer;
        QVERIFY2(peer.open(standIn->address(), BusCheck::Clock::now() + 1s), peer.errorString().c_str());
        const DBusPeer::Reply launcher = peer.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", {"org.a11y.Bus"},
                                                  BusCheck::Clock::now() + 1s);
        QVERIFY(launcher.ok && launcher.value == DBusPeer::Value(false));
        const DBusPeer::Reply other =
            peer.call("org.example.Other", "/", "org.example.Other", "Do", {}, BusCheck::Clock::now() + 1s);
        QCOMPARE(other.error, std::string("org.freedesktop.DBus.Error.ServiceUnknown"));
    }
}

// A launcher that answers late: the checks carry on beside Qt, and the stand-in announces the
// launcher once they have found its switch on and its bus answering, and never if it is off.
void TestBusCheck::standInPlaysTheSlowLauncher_data()
{
    QTest::addColumn<bool>("switchedOn");
    QTest::newRow("accessibility on") << true;
    QTest::newRow("accessibility off") << false;
}

void TestBusCheck::standInPlaysTheSlowLauncher()
{
    QFETCH(bool, switchedOn);

    constexpr int LateMs = 400;
    FakeBus accessibility(FakeBus::Answers);
    FakeBus session(FakeBus::Answers, {true, switchedOn, false, accessibility.address(), LateMs});
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(session.address()));
    qunsetenv("AT_SPI_BUS_ADDRESS");
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    qputenv("QT_QPA_PLATFORM", "offscreen");

    BusCheck check(BusCheck::Clock::now() + Budget);
    const std::shared_ptr<StandInBus> standIn = check.apply();
    QVERIFY(standIn);
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray::fromStdString(standIn->address()));

    DBusPeer peer;
    QVERIFY2(peer.open(standIn->address(), BusCheck::Clock::now() + 1s), peer.errorString().c_str());
    const auto ask = [&peer](const char *destination, const char *path, const char *interface, const char *member,
                             const std::vector<std::string> &arguments) {
        return peer.call(destination, path, interface, member, arguments, BusCheck::Clock::now() + 1s);
    };
    const auto launcherThere = [&] {
        return ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                   {"org.a11y.Bus"})
            .value;
    };
    QCOMPARE(launcherThere(), DBusPeer::Value(false));
    QElapsedTimer clock;
    clock.start();
    // Two late answers (the switch, then the bus), and a margin for the machine.
    while (launcherThere() != DBusPeer::Value(true) && clock.elapsed() < 2 * LateMs + TestTime::ms(1000))
        QTest::qWait(10);
    QStringList accessibilityAsked;
    for (const std::string &member : accessibility.asked())
        accessibilityAsked << QString::fromStdString(member);
    const DBusPeer::Reply address = ask("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", {});
    if (!switchedOn) {
        QCOMPARE(launcherThere(), DBusPeer::Value(false));
        QVERIFY2(accessibilityAsked.isEmpty(), "the accessibility bus was asked while accessibility is off");
        QCOMPARE(address.error, std::string("org.freedesktop.DBus.Error.ServiceUnknown"));
        return;
    }
    QCOMPARE(launcherThere(), DBusPeer::Value(true));
    qInfo("the launcher announced after %lld ms", clock.elapsed());
    QCOMPARE(accessibilityAsked, (QStringList{"Hello", "Ping"}));
    QCOMPARE(address.value, DBusPeer::Value(accessibility.address()));
    for (const char *property : {"ScreenReaderEnabled", "IsEnabled"}) {
        const DBusPeer::Reply on = ask("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                                       {"org.a11y.Status", property});
        QVERIFY2(on.ok && on.value == DBusPeer::Value(true), property);
    }
}

// Where the bridge reads the launcher's switch only once, the switch the check found on is handed
// to it; a bridge that follows the switch is left to read it itself.
void TestBusCheck::checkHandsOverTheSwitch()
{
    FakeBus accessibility(FakeBus::Answers);
    FakeBus session(FakeBus::Answers, {true, false, true, accessibility.address()});
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(session.address()));
    qunsetenv("AT_SPI_BUS_ADDRESS");
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    qputenv("QT_QPA_PLATFORM", "offscreen");

    BusCheck check(BusCheck::Clock::now() + Budget);
    check.apply();

    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray::fromStdString(session.address()));
    const bool readsOnce = QLibraryInfo::version() < QVersionNumber(6, 5);
    QCOMPARE(qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), readsOnce ? QByteArray("1") : QByteArray());
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
}

// The program's start-up asks the session bus and the X session manager side by side: with both
// taking the connection and never answering, it is done in one budget (100 ms), not two.
void TestBusCheck::oneDeadlineForBusAndSessionManager()
{
    // Both take the connection and never say a word, as a frozen one does.
    FakeBus session(FakeBus::AcceptsSilently);
    FakeBus manager(FakeBus::AcceptsSilently);
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(session.address()));
    qputenv("SESSION_MANAGER", QByteArray::fromStdString("local/host:" + manager.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QElapsedTimer clock;
    clock.start();
    StartupChecks().apply();
    const qint64 took = clock.elapsed();

    // The silent bus may be only slow: Qt is handed the stand-in instead.
    QVERIFY(qgetenv("DBUS_SESSION_BUS_ADDRESS").startsWith("unix:abstract="));
    QVERIFY2(!qEnvironmentVariableIsSet("SESSION_MANAGER"), "a session manager that never answered was kept");
    QVERIFY2(took <= 100 + 50 * qint64(TestTime::scale()), qPrintable(QStringLiteral("took %1 ms").arg(took)));
}

// The accessibility bus a launcher leaves on the X root window is read at once, and its absence
// too, well before the deadline.
void TestBusCheck::rootWindowNamesTheBus()
{
    XSession x;
    QString error;
    QVERIFY2(x.start(&error), qPrintable(error));
    qputenv("DISPLAY", x.display().toLocal8Bit());

    for (const QString &address : {QString(), QStringLiteral("unix:path=/tmp/glimo-test/at-spi/bus,guid=0123")}) {
        if (!address.isEmpty()) {
            QVERIFY(x.run({QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("-f"),
                           QStringLiteral("AT_SPI_BUS"), QStringLiteral("8s"), QStringLiteral("-set"),
                           QStringLiteral("AT_SPI_BUS"), address}));
        }
        QElapsedTimer clock;
        clock.start();
        const std::string read = RootWindowBus::address(BusCheck::Clock::now() + 1s);
        const qint64 took = clock.elapsed();
        QCOMPARE(QString::fromStdString(read), address);
        QVERIFY2(took <= 50 * qint64(TestTime::scale()), qPrintable(QStringLiteral("took %1 ms").arg(took)));
    }
}

QTEST_GUILESS_MAIN(TestBusCheck)
#include "tst_buscheck.moc"
