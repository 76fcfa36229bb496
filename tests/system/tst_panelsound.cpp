#include "clipsamples.h"
#include "heardclip.h"
#include "systemfixture.h"
#include "testtime.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using ClipSamples::heardPart;

class TestPanelSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void faceButtonPlaysItsClip_data();
    void faceButtonPlaysItsClip();
    void secondClickCutsTheFirst_data();
    void secondClickCutsTheFirst();
    void silentWithoutTheSoundLibrary();
    void soundSideWaitsForAnApproach_data();
    void soundSideWaitsForAnApproach();

private:
    bool clickButton(int n) { return m_fixture.clickButton(n); }
    qsizetype waitForSound(qsizetype from, int timeoutMs) { return m_fixture.waitForSound(from, timeoutMs); }

    SystemFixture m_fixture;
    Desktop &m_desktop = m_fixture.desktop();
    PulseServer &m_pulse = m_fixture.pulse();
};

void TestPanelSound::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
    for (int n = 1; n <= 5; ++n)
        QVERIFY2(!heardPart(ClipSamples::of(n)).isEmpty(), qPrintable(QStringLiteral("clip %1 unreadable").arg(n)));
}

void TestPanelSound::faceButtonPlaysItsClip_data()
{
    QTest::addColumn<int>("button");
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("button %d", n) << n;
}

void TestPanelSound::faceButtonPlaysItsClip()
{
    QFETCH(int, button);

    QString error;
    auto panel = m_desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype before = m_pulse.recording().size();

    QVERIFY(clickButton(button));
    QElapsedTimer clock;
    clock.start();
    // Each clip opens with about 95 ms of silence.
    QVERIFY2(waitForSound(before, 2000) >= 0, "no sound within 2 s of the click");
    QVERIFY2(clock.elapsed() < TestTime::ms(600), qPrintable(QStringLiteral("sound began %1 ms after the click").arg(clock.elapsed())));

    // The clip's end, and 300 ms of silence after it.
    m_pulse.waitForSoundToEnd(m_pulse.sinkRate() * 3 / 10);
    const HeardClip heard = HeardClip::alone(m_pulse.stopRecording().mid(before), ClipSamples::of(button));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
}

void TestPanelSound::secondClickCutsTheFirst_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    QTest::newRow("another button") << 5 << 2;
    QTest::newRow("same button again") << 3 << 3;
}

void TestPanelSound::secondClickCutsTheFirst()
{
    QFETCH(int, first);
    QFETCH(int, second);

    QString error;
    auto panel = m_desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype before = m_pulse.recording().size();

    QVERIFY(clickButton(first));
    QVERIFY2(waitForSound(before, 2000) >= 0, "no sound within 2 s of the first click");
    // Some of the first clip is heard, well short of its end.
    QTest::qWait(300);
    QVERIFY(clickButton(second));

    // The second clip's end, and 500 ms of silence after it: longer than the gap between the
    // first clip's break and the second's start.
    m_pulse.waitForSoundToEnd(m_pulse.sinkRate() / 2);
    const QList<qint16> firstClip = heardPart(ClipSamples::of(first));
    const QList<qint16> recorded = m_pulse.stopRecording().mid(before);

    // The first clip breaks off, fading out over the second's leading near-silence; the rest of
    // the second clip follows as it is.
    const HeardClip heard = HeardClip::last(recorded, ClipSamples::of(second), m_pulse.sinkRate() * 7 / 100);
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
    const qsizetype start = PulseServer::firstSound(recorded);
    qsizetype same = 0;
    while (same < firstClip.size() && start + same < heard.start() && recorded[start + same] == firstClip[same])
        ++same;
    QVERIFY2(same > m_pulse.sinkRate() / 10, "the first part differs from the first clip");
    QVERIFY2(same < firstClip.size() - m_pulse.sinkRate() / 10, "the first clip was not cut");
}

// A libpulse that cannot be loaded: the panel still comes up and works, says why once on
// standard error, and clicks on the faces play nothing.
void TestPanelSound::silentWithoutTheSoundLibrary()
{
    QTemporaryDir libraries;
    QVERIFY(libraries.isValid());
    QFile broken(libraries.filePath(QStringLiteral("libpulse.so.0")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    QProcessEnvironment environment = m_desktop.programEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries.path());

    PanelProcess panel(m_desktop.program(), environment);
    QString error;
    QVERIFY2(panel.start(m_desktop.x(), &error), qPrintable(error));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype before = m_pulse.recording().size();
    QVERIFY(clickButton(1));
    QVERIFY(clickButton(2));
    QCOMPARE(waitForSound(before, 1500), -1);

    QVERIFY(clickButton(6));
    QVERIFY2(panel.waitForExit(TestTime::ms(5000)), "the panel did not close");
    QCOMPARE(panel.process().exitCode(), 0);
    const QString errors = panel.standardError();
    QCOMPARE(errors.count(QStringLiteral("Sound is off")), 1);
    QVERIFY2(errors.contains(QStringLiteral("libpulse.so.0")), qPrintable(errors));
}

namespace {

bool mapsSoundLibrary(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libpulse.so");
}

} // namespace

void TestPanelSound::soundSideWaitsForAnApproach_data()
{
    QTest::addColumn<QString>("approach");
    QTest::newRow("pointer over the panel") << QStringLiteral("pointer");
    QTest::newRow("key pressed in the active panel") << QStringLiteral("key");
}

// A panel nobody has come near has no sound library loaded; the pointer entering it or a key
// pressed in it loads one, and the click that follows is heard.
void TestPanelSound::soundSideWaitsForAnApproach()
{
    QFETCH(QString, approach);

    QVERIFY(m_desktop.movePointer({5, 700}));
    QString error;
    auto panel = m_desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));
    if (approach == QLatin1String("key")) {
        QVERIFY(m_desktop.session().run({QStringLiteral("xdotool"), QStringLiteral("windowactivate"),
                                         QStringLiteral("--sync"), QString::number(panel->window())}));
    }
    QTest::qWait(TestTime::ms(500));
    QVERIFY2(!mapsSoundLibrary(panel->pid()), "libpulse loaded before anyone came near the panel");

    if (approach == QLatin1String("pointer"))
        QVERIFY(m_desktop.movePointer(Desktop::onScreen({69, 70})));
    else
        QVERIFY(m_desktop.session().run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("Tab")}));
    QTRY_VERIFY2_WITH_TIMEOUT(mapsSoundLibrary(panel->pid()), "libpulse not loaded after the approach",
                              TestTime::ms(2000));

    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype before = m_pulse.recording().size();
    QVERIFY(clickButton(4));
    QVERIFY2(waitForSound(before, 2000) >= 0, "no sound within 2 s of the click");
    m_pulse.stopRecording();
}

QTEST_GUILESS_MAIN(TestPanelSound)
#include "tst_panelsound.moc"
