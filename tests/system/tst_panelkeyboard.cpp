#include "changedpixels.h"
#include "clipsamples.h"
#include "heardclip.h"
#include "systemfixture.h"
#include "testtime.h"

#include <QtTest>

// The running panel used from the keyboard: the panel activated, keys typed into it through the
// X server, the laugh heard on the sound server or the program's end seen.
class TestPanelKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keysPressButtons_data();
    void keysPressButtons();
    void focusMarkOnlyFromKeyboard();

private:
    // Starts a panel and makes it the active window.
    std::unique_ptr<PanelProcess> activePanel(QString *error);
    bool typeKeys(const QStringList &keys);

    SystemFixture m_fixture;
    Desktop &m_desktop = m_fixture.desktop();
    PulseServer &m_pulse = m_fixture.pulse();
};

void TestPanelKeyboard::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
}

std::unique_ptr<PanelProcess> TestPanelKeyboard::activePanel(QString *error)
{
    auto panel = m_desktop.launch(error);
    if (!panel)
        return nullptr;
    QByteArray output;
    if (!m_desktop.session().run({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                  QString::number(panel->window())},
                                 &output)) {
        *error = QStringLiteral("xdotool windowactivate failed: ") + QString::fromLocal8Bit(output);
        return nullptr;
    }
    return panel;
}

bool TestPanelKeyboard::typeKeys(const QStringList &keys)
{
    QStringList command{QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("--delay"),
                        QStringLiteral("50")};
    return m_desktop.session().run(command + keys);
}

void TestPanelKeyboard::keysPressButtons_data()
{
    QTest::addColumn<QStringList>("keys");
    // The laugh heard, or 0 for the program ending with 0.
    QTest::addColumn<int>("clip");

    const QString tab = QStringLiteral("Tab"), back = QStringLiteral("shift+Tab");
    const QString space = QStringLiteral("space"), enter = QStringLiteral("Return");
    // After the activation the focus is on face 1: Tab x k then Space plays laugh k + 1.
    QStringList tabs;
    for (int k = 0; k <= 4; ++k) {
        QTest::addRow("Tab x%d, Space", k) << (tabs + QStringList{space}) << k + 1;
        tabs << tab;
    }
    QTest::newRow("Tab x2, Return") << QStringList{tab, tab, enter} << 3;
    QTest::newRow("Shift+Tab x2, Space") << QStringList{back, back, space} << 5;
    QTest::newRow("Tab x2, Shift+Tab, Return") << QStringList{tab, tab, back, enter} << 2;
    QTest::newRow("Tab x7 round to face 2, Space") << QStringList{tab, tab, tab, tab, tab, tab, tab, space} << 2;
    QTest::newRow("Tab x5, Return: exit") << QStringList{tab, tab, tab, tab, tab, enter} << 0;
    QTest::newRow("Shift+Tab, Space: exit") << QStringList{back, space} << 0;
}

void TestPanelKeyboard::keysPressButtons()
{
    QFETCH(QStringList, keys);
    QFETCH(int, clip);

    QString error;
    auto panel = activePanel(&error);
    QVERIFY2(panel, qPrintable(error));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype before = m_pulse.recording().size();

    QVERIFY(typeKeys(keys));
    if (clip == 0) {
        QVERIFY2(panel->waitForExit(TestTime::ms(5000)), "the panel did not end");
        QCOMPARE(panel->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(panel->process().exitCode(), 0);
        m_pulse.stopRecording();
        return;
    }
    QVERIFY2(m_fixture.waitForSound(before, 2000) >= 0, "no sound within 2 s of the keys");
    // The clip's end, and 300 ms of silence after it.
    m_pulse.waitForSoundToEnd(m_pulse.sinkRate() * 3 / 10);
    const HeardClip heard = HeardClip::alone(m_pulse.stopRecording().mid(before), ClipSamples::of(clip));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
    QVERIFY(panel->isRunning());
}

// A click leaves the panel as it was, pixel for pixel; a Tab marks the second face, where it
// moves the focus, inside its own rectangle and changes nothing else.
void TestPanelKeyboard::focusMarkOnlyFromKeyboard()
{
    QString error;
    auto panel = activePanel(&error);
    QVERIFY2(panel, qPrintable(error));

    // The animation's area is left out: it changes by itself.
    const auto still = [this] {
        QImage image = m_desktop.grabPanel();
        for (int y = 18; y < 79; ++y)
            for (int x = 4; x < 104; ++x)
                image.setPixel(x, y, 0);
        return image;
    };
    const QImage before = still();
    const QRect face2 = Desktop::Buttons[1];
    QVERIFY(m_desktop.click(Desktop::onScreen(face2.center())));
    // Time for a mark to show, had the click made one.
    QTest::qWait(300);
    QCOMPARE(still(), before);

    QVERIFY(typeKeys({QStringLiteral("Tab")}));
    QImage after;
    QTRY_VERIFY_WITH_TIMEOUT((after = still()) != before, TestTime::ms(2000));
    const ChangedPixels changed = ChangedPixels::between(before, after, face2);
    QVERIFY2(changed.outside.isEmpty(), qPrintable(changed.outside));
    QVERIFY2(changed.count > 0, "Tab marked nothing");
}

QTEST_GUILESS_MAIN(TestPanelKeyboard)
#include "tst_panelkeyboard.moc"
