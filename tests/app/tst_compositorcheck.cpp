/*
 * Checks a compositor probe against small Wayland peers inside the test process, some well behaved
 * and some broken. A peer serves its socket from a thread of its own, because the probe holds the
 * test's thread until it has an answer or its deadline passes. The socket is listening before that
 * thread starts, so an early connection waits in the backlog. The last test covers only the socket
 * path built from the environment.
 */
#include "compositorcheck.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <wayland-server-core.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Gives a listening descriptor, or -1 with the socket closed again when bind or listen fails. A
// path too long for sun_path is cut by qstrncpy, so the socket would get a shorter name.
int listenAt(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The registry announces globals without a bind, so there is nothing to create here.
void bindNothing(wl_client *, void *, uint32_t, uint32_t) {}

// A compositor offering the globals named, on a thread of its own.
class FakeCompositor
{
public:
    FakeCompositor(const QString &path, const QByteArrayList &globals)
        : m_display(wl_display_create()), m_names(globals)
    {
        // libwayland keeps the address of each wl_interface, which in turn points into m_names.
        // Without the reserve, push_back could move earlier elements and leave their globals
        // pointing at freed memory.
        m_interfaces.reserve(m_names.size());
        for (const QByteArray &name : std::as_const(m_names)) {
            m_interfaces.push_back(wl_interface{name.constData(), 1, 0, nullptr, 0, nullptr});
            wl_global_create(m_display, &m_interfaces.back(), 1, nullptr, bindNothing);
        }
        wl_display_add_socket_fd(m_display, listenAt(path));
        m_thread = std::thread([this] {
            while (!m_stop) {
                // The 10 ms timeout bounds how long an idle loop takes to notice m_stop. The flush
                // then sends events queued for clients, which could otherwise sit in their buffers
                // while the probe waits.
                wl_event_loop_dispatch(wl_display_get_event_loop(m_display), 10);
                wl_display_flush_clients(m_display);
            }
        });
    }
    ~FakeCompositor()
    {
        // The thread must have ended before the display is taken down, as libwayland does not lock
        // it. Clients go first because wl_display_destroy does not destroy them.
        m_stop = true;
        m_thread.join();
        wl_display_destroy_clients(m_display);
        wl_display_destroy(m_display);
    }

private:
    wl_display *m_display;
    QByteArrayList m_names;
    std::vector<wl_interface> m_interfaces;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

// The compositor asked for its globals: what it offers, and an answer in time whatever it does.
class TestCompositorCheck : public QObject
{
    Q_OBJECT

private slots:
    void answer_data();
    void answer();
    void misbehavingCompositorIsLeftInTime_data();
    void misbehavingCompositorIsLeftInTime();
    void socketOfTheEnvironment();
};

void TestCompositorCheck::answer_data()
{
    QTest::addColumn<QByteArrayList>("globals");
    QTest::addColumn<bool>("layerShell");
    QTest::addColumn<bool>("kwin");

    // This row and the next differ only in the third global: a name beginning with org_kde_kwin is
    // not enough to count as KWin.
    QTest::newRow("sway") << QByteArrayList{"wl_compositor", "zwlr_layer_shell_v1", "org_kde_kwin_server_decoration_manager"}
                          << true << false;
    QTest::newRow("KWin") << QByteArrayList{"wl_compositor", "zwlr_layer_shell_v1", "org_kde_kwin_blur_manager"} << true
                          << true;
    QTest::newRow("weston") << QByteArrayList{"wl_compositor", "xdg_wm_base"} << false << false;
}

void TestCompositorCheck::answer()
{
    QFETCH(QByteArrayList, globals);
    QFETCH(bool, layerShell);
    QFETCH(bool, kwin);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wayland-test"));
    const FakeCompositor compositor(path, globals);
    const PlatformCheck::Compositor answer =
        CompositorCheck::ask(path.toStdString(), std::chrono::steady_clock::now() + 2s);
    QVERIFY(answer.answered);
    QCOMPARE(answer.layerShell, layerShell);
    QCOMPARE(answer.kwin, kwin);
}

void TestCompositorCheck::misbehavingCompositorIsLeftInTime_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::newRow("no socket") << QStringLiteral("absent");
    QTest::newRow("accepts, never answers") << QStringLiteral("silent");
    QTest::newRow("accepts, hangs up") << QStringLiteral("hangs up");
    QTest::newRow("answers garbage") << QStringLiteral("garbage");
}

void TestCompositorCheck::misbehavingCompositorIsLeftInTime()
{
    QFETCH(QString, behaviour);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wayland-test"));
    const int listener = behaviour == QLatin1String("absent") ? -1 : listenAt(path);
    std::thread peer([&] {
        if (listener < 0)
            return;
        const int fd = accept(listener, nullptr, nullptr);
        if (behaviour == QLatin1String("garbage")) {
            const char junk[] = "\xff\xff\xff\xff\x10\x00\x08\x00garbage!";
            (void)!write(fd, junk, sizeof junk);
        }
        // Reading to end of file keeps the connection open until the probe closes its side; the
        // peer that hangs up closes at once.
        if (behaviour != QLatin1String("hangs up")) {
            char buffer[256];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
        }
        close(fd);
    });

    constexpr auto Budget = 100ms;
    QElapsedTimer clock;
    clock.start();
    const PlatformCheck::Compositor answer =
        CompositorCheck::ask(path.toStdString(), std::chrono::steady_clock::now() + Budget);
    const qint64 took = clock.elapsed();
    // Wakes a peer still blocked in accept if the probe never connected, so that the join can
    // return. The checks wait until after it because a failing QVERIFY returns at once, and
    // destroying an unjoined thread ends the program.
    if (listener >= 0)
        shutdown(listener, SHUT_RDWR);
    peer.join();
    if (listener >= 0)
        close(listener);

    QVERIFY(!answer.answered);
    QVERIFY(!answer.layerShell);
    QVERIFY2(took < 150, qPrintable(QStringLiteral("gave up after %1 ms, budget 100 ms").arg(took)));
}

// The steps share one environment, each starting from what the last one left. A relative name is
// joined to the runtime directory and an absolute one stands as it is; a relative name without a
// directory gives an empty path.
void TestCompositorCheck::socketOfTheEnvironment()
{
    qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
    qputenv("WAYLAND_DISPLAY", "wayland-1");
    QCOMPARE(CompositorCheck::environmentSocket(), std::string("/run/user/1000/wayland-1"));
    qputenv("WAYLAND_DISPLAY", "/tmp/elsewhere/wayland-9");
    QCOMPARE(CompositorCheck::environmentSocket(), std::string("/tmp/elsewhere/wayland-9"));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("WAYLAND_DISPLAY", "wayland-1");
    QCOMPARE(CompositorCheck::environmentSocket(), std::string());
    qunsetenv("WAYLAND_DISPLAY");
    QCOMPARE(CompositorCheck::environmentSocket(), std::string());
}

QTEST_APPLESS_MAIN(TestCompositorCheck)
#include "tst_compositorcheck.moc"
