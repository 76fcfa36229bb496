/*
 * Starts the real program several times on one X display and checks which process is left with the
 * panel: a second start hands over to the running one, simultaneous starts leave one, and a start
 * after a kill or during an ending shows a panel of its own. Panels come from Desktop::launch(),
 * whose result already has a window, or from start(), which returns without waiting for one. The
 * tests share one Desktop, set up in initTestCase(), so cleanup() waits for the panels of one test
 * to go before the next begins. RootListener keeps a separate X connection, so its events do not
 * mix with those of the Desktop's connection.
 */
#include "childprocess.h"
#include "desktop.h"
#include "testtime.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <poll.h>

namespace {

// A connection of the test's own that hears what is broadcast on the root window (start-up
// notification messages) and tells the X server's time.
class RootListener
{
public:
    explicit RootListener(const QString &display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        // The root of the first screen, whatever screen number the display name carries.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // This mask serves both uses: property notices for serverTime(), and the start-up
        // messages, which by convention are sent to the root window with the property change mask.
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        // Waiting for this atom's reply also makes sure that the server has handled the event mask
        // above, so nothing broadcast after the constructor returns is missed.
        m_stamp = atom("_GLIMO_TEST_STAMP");
    }
    ~RootListener() { xcb_disconnect(m_connection); }

    xcb_atom_t atom(const char *name)
    {
        // The 0 lets the server create a name not yet known, so the test need not depend on
        // another client having used it. The reply belongs to the caller, and freeing a null one
        // does nothing.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // The server's time now, from the notice of an empty change of a root window property.
    quint32 serverTime()
    {
        // Appending nothing leaves the property's value alone, yet the server still sends a notice
        // stamped with its time.
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_root, m_stamp, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(m_connection);
        quint32 time = 0;
        // Events other than the awaited notice are dropped here, start-up messages included, so
        // the time has to be asked for before the start whose message is wanted. The result stays
        // 0 when no notice comes in time.
        wait(TestTime::ms(2000), [&](xcb_generic_event_t *event) {
            const auto *notice = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            // The top bit marks events sent by another client and is masked off to compare the
            // type; startupMessage() does the same.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notice->atom == m_stamp)
                time = notice->time;
            return time != 0;
        });
        return time;
    }

    // The next start-up notification message broadcast, put together from its pieces.
    QByteArray startupMessage(int timeoutMs)
    {
        const xcb_atom_t begin = atom("_NET_STARTUP_INFO_BEGIN");
        const xcb_atom_t more = atom("_NET_STARTUP_INFO");
        QByteArray text;
        bool started = false;
        bool complete = false;
        wait(timeoutMs, [&](xcb_generic_event_t *event) {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE || message->format != 8)
                return false;
            // A begin message drops what was gathered before, and continuation pieces are ignored
            // until one has been seen.
            if (message->type == begin) {
                started = true;
                text.clear();
            } else if (message->type != more || !started) {
                return false;
            }
            // A message travels in pieces of 20 bytes and ends at the first zero byte. A text of
            // 45 bytes comes as 20, 20 and 5; one of 40 needs a third piece that starts with the
            // zero and adds nothing.
            const QByteArray piece(reinterpret_cast<const char *>(message->data.data8), 20);
            const qsizetype end = piece.indexOf('\0');
            text += end < 0 ? piece : piece.left(end);
            complete = end >= 0;
            return complete;
        });
        // A message cut short by the timeout gives an empty result, not its first part.
        return complete ? text : QByteArray();
    }

private:
    // Hands each event to take until it returns true or the time is up. The event is freed right
    // after the call, so take must copy what it wants to keep.
    template<typename Take>
    void wait(int timeoutMs, Take take)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() <= timeoutMs) {
            // The queue is emptied before sleeping: xcb may already have read events off the
            // socket, and poll() would not report those. The 10 ms limit on the sleep keeps the
            // timeout checked.
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool done = take(event);
                std::free(event);
                if (done)
                    return;
            }
            pollfd pfd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&pfd, 1, 10);
        }
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_stamp = 0;
};

} // namespace

class TestPanelInstances : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void secondStartBringsPanelForward_data();
    void secondStartBringsPanelForward();
    void simultaneousStartsLeaveOnePanel();
    void killedPanelLeavesNothingBehind();
    void startAsThePanelEndsShowsOne();

private:
    // The program's mapped task-bar windows with this title.
    QList<xcb_window_t> panelsTitled(const QString &title);
    // Returns without waiting for the program to start or show; values in extra replace those of
    // the desktop's environment. Destroying the returned QProcess kills a program still running.
    std::unique_ptr<QProcess> start(const QProcessEnvironment &extra = {});

    Desktop m_desktop;
};

void TestPanelInstances::initTestCase()
{
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
}

void TestPanelInstances::cleanup()
{
    // Runs after every data row too. Only windows titled "glimo" are waited for, not those of the
    // renamed copy.
    QTRY_VERIFY2_WITH_TIMEOUT(panelsTitled(QStringLiteral("glimo")).isEmpty(), "a panel outlived its test",
                              TestTime::ms(5000));
}

QList<xcb_window_t> TestPanelInstances::panelsTitled(const QString &title)
{
    XConnection &x = m_desktop.x();
    QList<xcb_window_t> panels;
    for (xcb_window_t window : x.clientList()) {
        if (x.text(window, "_NET_WM_NAME") == title && x.isViewable(window))
            panels.append(window);
    }
    return panels;
}

std::unique_ptr<QProcess> TestPanelInstances::start(const QProcessEnvironment &extra)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = m_desktop.programEnvironment();
    environment.insert(extra);
    process->setProcessEnvironment(environment);
    // Only the output is thrown away; standard error stays readable for the failure messages.
    process->setStandardOutputFile(QProcess::nullDevice());
    setDiesWithTest(*process);
    process->start(m_desktop.program(), {});
    return process;
}

void TestPanelInstances::secondStartBringsPanelForward_data()
{
    QTest::addColumn<bool>("startupId");

    QTest::newRow("from a terminal") << false;
    QTest::newRow("from a launcher, with a start-up id") << true;
}

// The second start ends at once with 0 and the running panel becomes the active window, even
// with another program's panel (a copy under another name, a panel of its own) active before.
void TestPanelInstances::secondStartBringsPanelForward()
{
    QFETCH(bool, startupId);

    QString error;
    auto first = m_desktop.launch(&error);
    QVERIFY2(first, qPrintable(error));
    // Declared before the copy's process, so the directory is removed only after that process
    // object is destroyed.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("risata"));
    QVERIFY(QFile::copy(m_desktop.program(), copy));
    auto other = m_desktop.launch(&error, copy);
    QVERIFY2(other, qPrintable(error));
    XConnection &x = m_desktop.x();
    // The copy's window carries its file name as title, which tells the two panels apart.
    QCOMPARE(panelsTitled(QStringLiteral("risata")), QList<xcb_window_t>{other->window()});
    // Puts the copy in front, so that the first panel being active at the end can only come from a
    // later change.
    QVERIFY(m_desktop.session().run({QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-a"),
                                     QString::number(other->window())}));
    QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), other->window(), TestTime::ms(2000));

    // Listening starts before the second program does, so a message sent before that program ends
    // is already queued when it is read.
    RootListener listener(m_desktop.session().display());
    QProcessEnvironment extra;
    QByteArray id;
    if (startupId) {
        // The number after _TIME is the launch's X server time, as in launcher/glimo-42_TIME1000.
        // It is taken from the server because window managers compare it with other server times
        // when deciding on focus.
        id = "launcher/glimo-" + QByteArray::number(QRandomGenerator::global()->generate()) + "_TIME"
            + QByteArray::number(listener.serverTime());
        extra.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(id));
    }
    QElapsedTimer clock;
    clock.start();
    auto second = start(extra);
    QVERIFY2(second->waitForFinished(TestTime::ms(5000)), "the second start did not end within 5 s");
    qInfo("the second start ended after %lld ms", clock.elapsed());
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QVERIFY2(second->exitCode() == 0, qPrintable(QStringLiteral("exit code %1; errors:\n%2")
                                                     .arg(second->exitCode())
                                                     .arg(QString::fromLocal8Bit(second->readAllStandardError()))));
    // The start-up sequence must be closed although the second start shows no window, or a
    // launcher would go on showing its busy feedback.
    if (startupId)
        QCOMPARE(listener.startupMessage(TestTime::ms(2000)), "remove: ID=\"" + id + '"');

    // Polled, because the activation may take effect after the second process has ended.
    QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), first->window(), TestTime::ms(2000));
    QCOMPARE(panelsTitled(QStringLiteral("glimo")), QList<xcb_window_t>{first->window()});
    QVERIFY(first->isRunning());
    QCOMPARE(panelsTitled(QStringLiteral("risata")), QList<xcb_window_t>{other->window()});
}

void TestPanelInstances::simultaneousStartsLeaveOnePanel()
{
    constexpr int Starts = 4;
    // Which start wins can differ from run to run, so the race is run three times.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < Starts; ++i)
            starts.push_back(start());
        // All but one end, with 0; the one left shows the panel.
        QList<QProcess *> running;
        // The macro calls the lambda anew at each try and runs the event loop between tries, which
        // is how the QProcess states get updated.
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                running.clear();
                for (const auto &process : starts) {
                    if (process->state() != QProcess::NotRunning)
                        running.append(process.get());
                }
                return running.size() <= 1;
            }(),
            qPrintable(QStringLiteral("%1 of %2 starts still run").arg(running.size()).arg(Starts)),
            PanelProcess::windowTimeoutMs());
        // The wait above also ends with none running; this tells that case from the wanted single
        // survivor.
        QCOMPARE(running.size(), 1);
        for (const auto &process : starts) {
            if (process.get() != running.first())
                QCOMPARE(process->exitCode(), 0);
        }
        XConnection &x = m_desktop.x();
        const qint64 pid = running.first()->processId();
        QTRY_VERIFY_WITH_TIMEOUT(x.clientsOf(pid).size() == 1 && x.isViewable(x.clientsOf(pid).first()),
                                 PanelProcess::windowTimeoutMs());
        // The survivor's windows, found by process id, must be the same as those found by title,
        // so no other start left a panel.
        QCOMPARE(panelsTitled(QStringLiteral("glimo")), x.clientsOf(pid));
        running.first()->kill();
        running.first()->waitForFinished(TestTime::ms(3000));
        // The next round has to begin with no panel on the display.
        QTRY_VERIFY_WITH_TIMEOUT(panelsTitled(QStringLiteral("glimo")).isEmpty(), TestTime::ms(5000));
    }
}

// The X server takes the claim back from a program killed outright: the next start shows.
void TestPanelInstances::killedPanelLeavesNothingBehind()
{
    QString error;
    auto panel = m_desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));
    for (int round = 0; round < 5; ++round) {
        ::kill(pid_t(panel->pid()), SIGKILL);
        // Only the process's end is awaited, with no pause for the server to tidy up, so the next
        // launch follows as closely as possible.
        QVERIFY(panel->waitForExit(TestTime::ms(5000)));
        panel = m_desktop.launch(&error);
        QVERIFY2(panel, qPrintable(QStringLiteral("after %1 killed: %2").arg(round + 1).arg(error)));
        QCOMPARE(panelsTitled(QStringLiteral("glimo")), QList<xcb_window_t>{panel->window()});
    }
}

// A start while the running panel is ending (asked to end, its window gone, the program not yet
// ended: held there) shows a panel of its own instead of asking the one going to come forward.
void TestPanelInstances::startAsThePanelEndsShowsOne()
{
    QString error;
    auto panel = m_desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));
    xcb_connection_t *watch = xcb_connect(m_desktop.session().display().toLocal8Bit().constData(), nullptr);
    const auto closeWatch = qScopeGuard([watch] { xcb_disconnect(watch); });
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(watch, panel->window(), XCB_CW_EVENT_MASK, &mask);
    // The server answers requests in order, so this reply proves that the mask is set before the
    // signal is sent.
    std::free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));

    ::kill(pid_t(panel->pid()), SIGTERM);
    bool gone = false;
    QElapsedTimer clock;
    clock.start();
    while (!gone && clock.elapsed() < TestTime::ms(5000)) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(watch)) {
            const int type = event->response_type & 0x7f;
            // Hiding the window counts as much as destroying it: the earliest sign leaves the most
            // time to stop the program before it ends. The flag keeps its value through later
            // events of the same batch.
            gone = gone || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY;
            std::free(event);
        }
        if (gone)
            break;
        pollfd pfd{xcb_get_file_descriptor(watch), POLLIN, 0};
        ::poll(&pfd, 1, 10);
    }
    QVERIFY2(gone, "the panel's window stayed after SIGTERM");
    ::kill(pid_t(panel->pid()), SIGSTOP);
    // SIGKILL also ends a stopped process, where SIGTERM would stay pending. The guard runs on a
    // failed check as well, and before panel is destroyed.
    const auto endFirst = qScopeGuard([&] {
        ::kill(pid_t(panel->pid()), SIGKILL);
        panel->waitForExit(TestTime::ms(3000));
    });
    // Only reported, since the check below must hold for a start after a finished panel too.
    if (!panel->isRunning())
        qInfo("the panel ended before it was held");

    auto next = start();
    XConnection &x = m_desktop.x();
    // The new process itself must be alive and own the one visible window; a start that handed
    // over and ended does not pass.
    const auto shown = [&] {
        const QList<xcb_window_t> windows = x.clientsOf(next->processId());
        return next->state() != QProcess::NotRunning && windows.size() == 1 && x.isViewable(windows.first());
    };
    QVERIFY2(QTest::qWaitFor(shown, PanelProcess::windowTimeoutMs()),
             qPrintable(QStringLiteral("no panel shows; the start %1")
                            .arg(next->state() == QProcess::NotRunning
                                     ? QStringLiteral("ended with code %1").arg(next->exitCode())
                                     : QStringLiteral("runs without a window"))));
    QCOMPARE(panelsTitled(QStringLiteral("glimo")), x.clientsOf(next->processId()));
    next->kill();
    next->waitForFinished(TestTime::ms(3000));
}

// No GUI application is needed: the test talks to the X server through xcb and leaves the windows
// to the programs it starts.
QTEST_GUILESS_MAIN(TestPanelInstances)
#include "tst_panelinstances.moc"
