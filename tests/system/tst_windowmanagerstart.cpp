#include "childprocess.h"
#include "desktop.h"
#include "testtime.h"

#include <QtTest>

namespace {

constexpr quint32 NormalState = 1;

QString hex(xcb_window_t window)
{
    return QStringLiteral("0x%1").arg(window, 0, 16);
}

} // namespace

// The panel and the window manager starting together, as at a log-in: the panel ends up shown,
// managed, in its place and above other windows, however the two starts fall. A window manager
// that keeps the panel unmapped on purpose keeps it so.
class TestWindowManagerStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void shownWhenStartedWithWindowManager();
    void keptUnmappedOnPurpose_data();
    void keptUnmappedOnPurpose();

private:
    // The panel's window once it is mapped, managed, at its place and above; 0 if it is not.
    xcb_window_t shownPanel(qint64 pid);

    Desktop m_desktop;
};

void TestWindowManagerStart::initTestCase()
{
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
}

xcb_window_t TestWindowManagerStart::shownPanel(qint64 pid)
{
    XConnection &x = m_desktop.x();
    for (xcb_window_t window : x.clientsOf(pid)) {
        const QList<quint32> state = x.values(window, "WM_STATE");
        if (x.isViewable(window) && !state.isEmpty() && state.first() == NormalState
            && x.geometry(window) == Desktop::PanelRect
            && x.atomNames(window, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"))
            return window;
    }
    return 0;
}

// The panel is started, then at once the window manager, which announces itself while the
// panel starts: the panel makes and maps its window just as the window manager begins to
// manage windows, where a window can be taken neither as already mapped nor from its request
// to be mapped. Repeated, since only some starts fall that way.
void TestWindowManagerStart::shownWhenStartedWithWindowManager()
{
    constexpr int Starts = 12;
    XSession &session = m_desktop.session();
    QStringList missed;
    for (int start = 1; start <= Starts; ++start) {
        session.stopWindowManager();
        QProcess panel;
        panel.setProcessEnvironment(m_desktop.programEnvironment());
        panel.setStandardOutputFile(QProcess::nullDevice());
        setDiesWithTest(panel);
        panel.start(m_desktop.program(), {});
        QVERIFY(panel.waitForStarted(TestTime::ms(5000)));
        const auto stopPanel = qScopeGuard([&panel] {
            panel.kill();
            panel.waitForFinished(5000);
        });
        QString error;
        QVERIFY2(session.startWindowManager(&error), qPrintable(error));

        if (!QTest::qWaitFor([&] { return shownPanel(panel.processId()) != 0; }, TestTime::ms(5000))) {
            const QList<xcb_window_t> managed = m_desktop.x().clientsOf(panel.processId());
            missed << QStringLiteral("start %1: %2 managed window(s)%3; its errors: %4")
                          .arg(start)
                          .arg(managed.size())
                          .arg(managed.isEmpty() ? QString()
                                                 : QStringLiteral(", %1 %2").arg(hex(managed.first()))
                                                       .arg(m_desktop.x().isViewable(managed.first()) ? "mapped" : "unmapped"))
                          .arg(QString::fromLocal8Bit(panel.readAllStandardError()));
        }
    }
    qInfo("the panel was shown after %lld of %d starts", Starts - missed.size(), Starts);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u'\n')));
}

void TestWindowManagerStart::keptUnmappedOnPurpose_data()
{
    QTest::addColumn<QStringList>("command");

    QTest::newRow("minimised") << QStringList{QStringLiteral("xdotool"), QStringLiteral("windowminimize"), QStringLiteral("%1")};
    QTest::newRow("on another workspace")
        << QStringList{QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-r"), QStringLiteral("%1"),
                       QStringLiteral("-t"), QStringLiteral("1")};
}

// Put out of sight at once after showing, while the panel still looks whether the window
// manager has taken it: it stays out of sight, through every look of its first seconds.
void TestWindowManagerStart::keptUnmappedOnPurpose()
{
    QFETCH(QStringList, command);

    QString error;
    auto panel = m_desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));
    XConnection &x = m_desktop.x();
    const xcb_window_t window = panel->window();
    command.replaceInStrings(QStringLiteral("%1"), QString::number(window));
    QVERIFY(m_desktop.session().run(command));
    QTRY_VERIFY2_WITH_TIMEOUT(!x.isViewable(window), "still mapped", TestTime::ms(2000));

    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 2500) {
        QVERIFY2(!x.isViewable(window), qPrintable(QStringLiteral("mapped again after %1 ms").arg(watched.elapsed())));
        QVERIFY(!x.values(window, "WM_STATE").isEmpty());
        QTest::qWait(50);
    }
}

QTEST_GUILESS_MAIN(TestWindowManagerStart)
#include "tst_windowmanagerstart.moc"
