/*
 * Checks, row by row, which platform is chosen from the one requested, the display variables set,
 * the build and what the compositor said. Each row is tested in two steps: whether the compositor
 * is to be asked at all, then the platform that follows from its answer. No display is contacted;
 * the answers are put together from words in the table.
 */
#include "platformcheck.h"

#include <QTest>

using Platform = PlatformCheck::Platform;

// Lets the enum travel in a test data column. The macro has to stand at global scope, outside any
// class or namespace.
Q_DECLARE_METATYPE(PlatformCheck::Platform)

class TestPlatformCheck : public QObject
{
    Q_OBJECT

private slots:
    void platform_data();
    void platform();
};

void TestPlatformCheck::platform_data()
{
    QTest::addColumn<QByteArray>("requested");
    // Which of WAYLAND_DISPLAY, WAYLAND_SOCKET and DISPLAY are set.
    QTest::addColumn<QByteArrayList>("set");
    QTest::addColumn<bool>("layerShellBuilt");
    // What the compositor said: "layer-shell", "kwin", "plain", or "" for no answer.
    QTest::addColumn<QByteArrayList>("compositor");
    QTest::addColumn<bool>("asksCompositor");
    QTest::addColumn<Platform>("platform");

    const QByteArrayList wayland{"WAYLAND_DISPLAY"};
    const QByteArrayList both{"WAYLAND_DISPLAY", "DISPLAY"};
    const QByteArrayList layer{"layer-shell"};
    const QByteArrayList kwin{"layer-shell", "kwin"};
    const QByteArrayList plain{"plain"};

    // The answer would allow the layer shell, but without a Wayland display nothing is asked and
    // the answer must be ignored.
    QTest::newRow("X11 session") << QByteArray() << QByteArrayList{"DISPLAY"} << true << layer << false << Platform::X11;
    QTest::newRow("layer shell offered") << QByteArray() << wayland << true << layer << true << Platform::LayerShell;
    QTest::newRow("layer shell offered, XWayland too") << QByteArray() << both << true << layer << true
                                                       << Platform::LayerShell;
    // On KWin X11 wins while DISPLAY is set; the next row drops DISPLAY and the layer shell is
    // chosen after all.
    QTest::newRow("KWin with XWayland") << QByteArray() << both << true << kwin << true << Platform::X11;
    QTest::newRow("KWin without XWayland") << QByteArray() << wayland << true << kwin << true << Platform::LayerShell;
    QTest::newRow("no layer shell (weston, mutter)") << QByteArray() << both << true << plain << true << Platform::X11;
    QTest::newRow("no answer (no compositor, frozen)") << QByteArray() << both << true << QByteArrayList() << true
                                                       << Platform::X11;
    // WAYLAND_SOCKET names an already open connection that serves one client only, so asking over
    // it would use it up.
    QTest::newRow("a Wayland connection handed over") << QByteArray()
                                                      << QByteArrayList{"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"}
                                                      << true << layer << false << Platform::X11;
    QTest::newRow("build without layer shell") << QByteArray() << both << false << layer << false << Platform::X11;
    QTest::newRow("xcb named") << QByteArray("xcb") << both << true << layer << false << Platform::X11;
    QTest::newRow("Wayland named, layer shell offered") << QByteArray("wayland") << wayland << true << layer << true
                                                        << Platform::LayerShell;
    // The same session as the row for KWin with XWayland, but naming Wayland turns the result
    // round; wayland-egl counts as naming it.
    QTest::newRow("Wayland named on KWin") << QByteArray("wayland-egl") << both << true << kwin << true
                                           << Platform::LayerShell;
    QTest::newRow("Wayland named, no layer shell") << QByteArray("wayland") << both << true << plain << true
                                                   << Platform::X11;
    QTest::newRow("Wayland named, no compositor") << QByteArray("wayland") << QByteArrayList() << true << layer
                                                  << false << Platform::X11;
    QTest::newRow("another platform named") << QByteArray("offscreen") << both << true << layer << false
                                            << Platform::AsRequested;
}

void TestPlatformCheck::platform()
{
    QFETCH(QByteArray, requested);
    QFETCH(QByteArrayList, set);
    QFETCH(bool, layerShellBuilt);
    QFETCH(QByteArrayList, compositor);
    QFETCH(bool, asksCompositor);
    QFETCH(Platform, platform);

    // The four flags are told apart by position alone, so two swapped ones would still compile.
    const PlatformCheck check({requested, set.contains("WAYLAND_DISPLAY"), set.contains("WAYLAND_SOCKET"),
                                 set.contains("DISPLAY"), layerShellBuilt});
    QCOMPARE(check.asksCompositor(), asksCompositor);
    // An empty list means no answer. "plain" merely makes the list non-empty, giving an answer
    // with both other flags false.
    const PlatformCheck::Compositor answer{!compositor.isEmpty(), compositor.contains("layer-shell"),
                                            compositor.contains("kwin")};
    // Also run for rows where the compositor is not asked, which shows that the answer has no say
    // there.
    QCOMPARE(check.platform(answer), platform);
}

QTEST_APPLESS_MAIN(TestPlatformCheck)
#include "tst_platformcheck.moc"
