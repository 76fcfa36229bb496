#include "accessibilitybus.h"
#include "clipsamples.h"
#include "panelfixture.h"
#include "testtime.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

const int RegisterTimeoutMs = TestTime::ms(10000);
const QString Press = QStringLiteral("Press");

// What a screen reader reads for each control of the panel, in the order it finds them.
const QStringList Controls = {
    QStringLiteral("animation: Tre personaggi che ridono"),
    QStringLiteral("label: by Brocadelli - 2001"),
    QStringLiteral("push button: Risata di pancia"),
    QStringLiteral("push button: Risatina"),
    QStringLiteral("push button: Risata stridula"),
    QStringLiteral("push button: Risata sommessa"),
    QStringLiteral("push button: Risata ansimante"),
    QStringLiteral("push button: Esci"),
};

QString spoken(const AccessibleObject &object)
{
    return object.roleName() + QStringLiteral(": ") + object.name();
}

} // namespace

class TestPanelAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyControlIsNamed();
    void pressingFaceButtonPlaysItsClip_data();
    void pressingFaceButtonPlaysItsClip();
    void pressingEsciEndsTheProgram();

private:
    AccessibleObject button(const QString &name) const;
    qsizetype waitForSound(qsizetype from, int timeoutMs) { return m_fixture.waitForSound(from, timeoutMs); }

    PanelFixture m_fixture;
    Desktop &m_desktop = m_fixture.desktop();
    PulseServer &m_pulse = m_fixture.pulse();
    AccessibilityBus m_bus;
    std::unique_ptr<PanelProcess> m_panel;
    AccessibleObject m_window;
};

void TestPanelAccessibility::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
    QVERIFY2(m_bus.start(m_desktop.session().environment(), &error), qPrintable(error));
    m_desktop.addEnvironment(m_bus.clientEnvironment());
}

// Each test has a panel of its own, found in the accessible tree as a screen reader finds it.
void TestPanelAccessibility::init()
{
    QString error;
    m_panel = m_desktop.launch(&error);
    QVERIFY2(m_panel, qPrintable(error));
    const AccessibleObject application = m_bus.application(m_panel->pid(), RegisterTimeoutMs);
    QVERIFY2(!application.isNull(), "the panel did not register with the accessibility bus");
    QElapsedTimer clock;
    clock.start();
    while (m_window.isNull() && clock.elapsed() < RegisterTimeoutMs) {
        for (const AccessibleObject &child : application.children()) {
            if (child.roleName() == QLatin1String("frame"))
                m_window = child;
        }
        if (m_window.isNull())
            QTest::qWait(50);
    }
    QVERIFY2(!m_window.isNull(), qPrintable(QStringLiteral("no window in the tree:\n") + application.tree()));
}

void TestPanelAccessibility::cleanup()
{
    m_window = {};
    m_panel.reset();
}

AccessibleObject TestPanelAccessibility::button(const QString &name) const
{
    for (const AccessibleObject &child : m_window.children()) {
        if (child.roleName() == QLatin1String("push button") && child.name() == name)
            return child;
    }
    return {};
}

void TestPanelAccessibility::everyControlIsNamed()
{
    qInfo().noquote() << "The panel as a screen reader reads it:\n" + m_window.tree();

    // The program's title, which its file's name gives.
    QCOMPARE(m_window.name(), QFileInfo(m_desktop.program()).fileName());
    QStringList controls;
    QStringList descriptions;
    for (const AccessibleObject &control : m_window.children()) {
        controls.append(spoken(control));
        QCOMPARE(control.children().size(), 0);
        if (control.roleName() != QLatin1String("push button"))
            continue;
        QVERIFY2(control.actionNames().contains(Press), qPrintable(control.name()));
        QVERIFY2(!control.states().contains(QLatin1String("focusable")), qPrintable(control.name()));
        descriptions.append(control.description());
    }
    QCOMPARE(controls, Controls);
    // Each button is also described, and no two alike.
    descriptions.removeAll(QString());
    descriptions.removeDuplicates();
    QCOMPARE(descriptions.size(), 6);
}

void TestPanelAccessibility::pressingFaceButtonPlaysItsClip_data()
{
    QTest::addColumn<int>("clip");
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("%s", qPrintable(Controls.at(n + 1))) << n;
}

void TestPanelAccessibility::pressingFaceButtonPlaysItsClip()
{
    QFETCH(int, clip);

    const QString name = Controls.at(clip + 1).section(QStringLiteral(": "), 1);
    const AccessibleObject face = button(name);
    QVERIFY2(!face.isNull(), qPrintable(QStringLiteral("no button \"%1\"").arg(name)));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype before = m_pulse.recording().size();

    QVERIFY(face.doAction(Press));
    QVERIFY2(waitForSound(before, 2000) >= 0, "no sound within 2 s of the press");

    const QList<qint16> expected = ClipSamples::heardPart(ClipSamples::of(clip));
    QVERIFY(!expected.isEmpty());
    QTest::qWait(int(expected.size() * 1000 / m_pulse.sinkRate()) + 300);
    const QList<qint16> recorded = m_pulse.stopRecording().mid(before);
    const auto spans = PulseServer::spans(recorded, 900);
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans.first().length(), expected.size());
    QVERIFY2(recorded.mid(spans.first().start, spans.first().length()) == expected,
             "what was played differs from the clip");
}

void TestPanelAccessibility::pressingEsciEndsTheProgram()
{
    const AccessibleObject exit = button(QStringLiteral("Esci"));
    QVERIFY2(!exit.isNull(), "no button \"Esci\"");
    QVERIFY(exit.doAction(Press));
    QVERIFY2(m_panel->waitForExit(TestTime::ms(5000)), "the program still runs 5 s after the press");
    QCOMPARE(m_panel->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_panel->process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestPanelAccessibility)
#include "tst_panelaccessibility.moc"
