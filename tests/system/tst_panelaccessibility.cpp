/*
 * Runs the panel on a private desktop with an accessibility bus and examines it as a screen reader
 * would, through the roles, names, states and actions in the accessible tree. The sound server,
 * the desktop, the bus and the Italian setting are prepared once; then each test gets a freshly
 * launched panel, whose window is looked up by process id. Some tests compare the tree with lists
 * of expected controls, others press buttons or move the focus and watch what follows. The order
 * within those lists matters, because clip numbers are turned into positions in them.
 */
#include "accessibilitybus.h"
#include "clipsamples.h"
#include "heardclip.h"
#include "systemfixture.h"
#include "testtime.h"

#include <QtTest>

namespace {

// windowOf() can spend this twice: once until the application registers, and once more until its
// window appears.
const int RegisterTimeoutMs = TestTime::ms(10000);
const QString Press = QStringLiteral("Press");

// What a screen reader reads for each control of the panel, in the order it finds them: in
// Italian, the language the panels of these tests are started in but where a test says otherwise.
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
// The same in English, the language of the program's own texts.
const QStringList EnglishControls = {
    QStringLiteral("animation: Three characters laughing"),
    QStringLiteral("label: by Brocadelli - 2001"),
    QStringLiteral("push button: Belly laugh"),
    QStringLiteral("push button: Giggle"),
    QStringLiteral("push button: Cackle"),
    QStringLiteral("push button: Chuckle"),
    QStringLiteral("push button: Wheezing laugh"),
    QStringLiteral("push button: Exit"),
};

// The same in two of the other languages, as their speakers' desktops choose them.
const QStringList GermanControls = {
    QStringLiteral("animation: Drei lachende Figuren"),
    QStringLiteral("label: by Brocadelli - 2001"),
    QStringLiteral("push button: Bauchlachen"),
    QStringLiteral("push button: Kichern"),
    QStringLiteral("push button: Gackerndes Lachen"),
    QStringLiteral("push button: Leises Lachen"),
    QStringLiteral("push button: Keuchendes Lachen"),
    QStringLiteral("push button: Beenden"),
};
const QStringList JapaneseControls = {
    QStringLiteral("animation: 笑っている3人のキャラクター"),
    QStringLiteral("label: by Brocadelli - 2001"),
    QStringLiteral("push button: 大笑い"),
    QStringLiteral("push button: くすくす笑い"),
    QStringLiteral("push button: けたけた笑い"),
    QStringLiteral("push button: 含み笑い"),
    QStringLiteral("push button: ひいひい笑い"),
    QStringLiteral("push button: 終了"),
};
const QStringList PortugueseControls = {
    QStringLiteral("animation: Três personagens rindo"),
    QStringLiteral("label: by Brocadelli - 2001"),
    QStringLiteral("push button: Gargalhada"),
    QStringLiteral("push button: Risadinha"),
    QStringLiteral("push button: Risada estridente"),
    QStringLiteral("push button: Risada abafada"),
    QStringLiteral("push button: Risada ofegante"),
    QStringLiteral("push button: Sair"),
};

// Joins role and name as the expected lists have them: role "push button" and name "Esci" give
// "push button: Esci". The clip test splits an entry at the same ": " to get the name back.
QString spoken(const AccessibleObject &object)
{
    return object.roleName() + QStringLiteral(": ") + object.name();
}

} // namespace

// Qt Test calls initTestCase() once, but init() and cleanup() around each test function and each
// of its data rows, so no row inherits a panel from the one before. A slot ending in _data fills
// the table for the test of the same name.
class TestPanelAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyControlIsNamed();
    void namesFollowTheLanguage_data();
    void namesFollowTheLanguage();
    void focusFollowsTab();
    void pressingFaceButtonPlaysItsClip_data();
    void pressingFaceButtonPlaysItsClip();
    void pressingEsciEndsTheProgram();

private:
    AccessibleObject button(const QString &name) const;
    // The window of the panel with this process id, as a screen reader finds it.
    AccessibleObject windowOf(qint64 pid);
    qsizetype waitForSound(qsizetype from, int timeoutMs) { return m_fixture.waitForSound(from, timeoutMs); }

    // Must stay ahead of the two references below, which are bound to parts of it in declaration
    // order. Members are destroyed in reverse, so the window and the panel go before the bus and
    // the desktop they depend on.
    SystemFixture m_fixture;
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
    // The bus needs the session's environment, which is complete only after the fixture has
    // started. What is added to the desktop from here on must be in place before init() launches
    // the first panel.
    QVERIFY2(m_bus.start(m_desktop.session().environment(), &error), qPrintable(error));
    m_desktop.addEnvironment(m_bus.clientEnvironment());
    QProcessEnvironment italian;
    italian.insert(QStringLiteral("LANG"), QStringLiteral("it_IT.UTF-8"));
    m_desktop.addEnvironment(italian);
}

// Each test has a panel of its own, found in the accessible tree as a screen reader finds it.
void TestPanelAccessibility::init()
{
    QString error;
    m_panel = m_desktop.launch(&error);
    QVERIFY2(m_panel, qPrintable(error));
    // The process id ties the lookup to this very panel, whatever else is registered on the bus.
    m_window = windowOf(m_panel->pid());
    QVERIFY(!m_window.isNull());
}

// Returns a null object on failure and only logs the reason, so each caller has to check the
// result and fail the test itself.
AccessibleObject TestPanelAccessibility::windowOf(qint64 pid)
{
    const AccessibleObject application = m_bus.application(pid, RegisterTimeoutMs);
    if (application.isNull()) {
        qWarning("the panel did not register with the accessibility bus");
        return {};
    }
    AccessibleObject window;
    // An application can be registered before its window is in the tree, hence this second wait.
    // qWaitFor() repeats the check, which asks for the children anew each time and stores the
    // first frame in window; on a timeout window stays null.
    const auto found = [&] {
        for (const AccessibleObject &child : application.children()) {
            if (child.roleName() == QLatin1String("frame")) {
                window = child;
                return true;
            }
        }
        return false;
    };
    if (!QTest::qWaitFor(found, RegisterTimeoutMs))
        qWarning().noquote() << "no window in the tree:\n" + application.tree();
    return window;
}

void TestPanelAccessibility::cleanup()
{
    // The accessible object is let go before the process whose window it stands for. Both steps
    // also work after a test that has already dropped the panel.
    m_window = {};
    m_panel.reset();
}

// Looks only at the window's direct children and needs the exact name, in the language the panel
// runs in. Without a match the result is null, which the tests check before pressing.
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
        // Controls must be leaves: something nested in one would be met by a screen reader but
        // missed by the comparison with the list.
        QCOMPARE(control.children().size(), 0);
        if (control.roleName() != QLatin1String("push button"))
            continue;
        QVERIFY2(control.actionNames().contains(Press), qPrintable(control.name()));
        QVERIFY2(control.states().contains(QLatin1String("focusable")), qPrintable(control.name()));
        descriptions.append(control.description());
    }
    // Compares order as well as wording, so a control that is added, missing or moved fails here.
    QCOMPARE(controls, Controls);
    // Each button is also described, and no two alike.
    descriptions.removeAll(QString());
    // Six is the number of push buttons: five faces and the exit button. Blank texts are already
    // gone, so one blank or one repeated description leaves 5 and fails.
    descriptions.removeDuplicates();
    QCOMPARE(descriptions.size(), 6);
}

void TestPanelAccessibility::namesFollowTheLanguage_data()
{
    // Each setting is a "NAME=value" string for the panel's environment; the controls are the full
    // list expected under it.
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("controls");

    QTest::newRow("LANG=it_IT") << QStringList{QStringLiteral("LANG=it_IT.UTF-8")} << Controls;
    QTest::newRow("LANG=en_GB") << QStringList{QStringLiteral("LANG=en_GB.UTF-8")} << EnglishControls;
    QTest::newRow("LANG=eo, no translation: English") << QStringList{QStringLiteral("LANG=eo.UTF-8")} << EnglishControls;
    QTest::newRow("LANG=zh_TW, traditional characters: English")
        << QStringList{QStringLiteral("LANG=zh_TW.UTF-8")} << EnglishControls;
    // From here the rows set variables against each other: LC_ALL goes before LC_MESSAGES, which
    // goes before LANG, while LANGUAGE lists languages in order of preference.
    QTest::newRow("LC_MESSAGES=it_IT over LANG=en_GB")
        << QStringList{QStringLiteral("LANG=en_GB.UTF-8"), QStringLiteral("LC_MESSAGES=it_IT.UTF-8")} << Controls;
    QTest::newRow("LC_ALL=en_GB over LC_MESSAGES=it_IT")
        << QStringList{QStringLiteral("LC_MESSAGES=it_IT.UTF-8"), QStringLiteral("LC_ALL=en_GB.UTF-8")}
        << EnglishControls;
    // There is no Esperanto translation, so the choice passes on to "it", the next in the list.
    QTest::newRow("LANGUAGE=eo:it, the first one translated")
        << QStringList{QStringLiteral("LANG=eo.UTF-8"), QStringLiteral("LANGUAGE=eo:it")} << Controls;
    QTest::newRow("LANG=de_AT, German") << QStringList{QStringLiteral("LANG=de_AT.UTF-8")} << GermanControls;
    QTest::newRow("LANG=ja_JP") << QStringList{QStringLiteral("LANG=ja_JP.UTF-8")} << JapaneseControls;
    QTest::newRow("LANGUAGE=pt:de, the only Portuguese")
        << QStringList{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LANGUAGE=pt:de")} << PortugueseControls;
}

// The names a screen reader speaks follow the desktop's language; the hint and the credit line
// read the same in every one.
void TestPanelAccessibility::namesFollowTheLanguage()
{
    QFETCH(QStringList, settings);
    QFETCH(QStringList, controls);

    // One panel per program and display: the test's own goes first.
    m_window = {};
    m_panel.reset();
    // This environment still carries the Italian LANG from initTestCase(), and perhaps settings of
    // the machine. All four variables are removed first; a leftover LC_ALL, for one, would
    // overrule a row that sets only LANG.
    QProcessEnvironment environment = m_desktop.programEnvironment();
    for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QString::fromLatin1(name));
    // "LANGUAGE=eo:it" is split into "LANGUAGE" and "eo:it". The value runs from the first equals
    // sign to the end, so further ones would stay in it.
    for (const QString &setting : settings)
        environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    // A local object, so it is destroyed on leaving the function, also when a failed check returns
    // early.
    PanelProcess panel(m_desktop.program(), environment);
    QString error;
    QVERIFY2(panel.start(m_desktop.x(), &error), qPrintable(error));
    const AccessibleObject window = windowOf(panel.pid());
    QVERIFY2(!window.isNull(), qPrintable(QStringLiteral("the panel's standard error:\n") + panel.standardError()));
    qInfo().noquote() << settings.join(QLatin1Char(' ')) + QStringLiteral(":\n") + window.tree();

    QStringList spokenControls;
    for (const AccessibleObject &control : window.children())
        spokenControls.append(spoken(control));
    QCOMPARE(spokenControls, controls);
}

// As the keyboard moves the focus, a screen reader sees it move: the focused button is the one
// with the "focused" state, and only that one.
void TestPanelAccessibility::focusFollowsTab()
{
    // Key presses from xdotool go to the window with the input focus, so the panel has to be
    // active first; --sync waits until it is.
    QByteArray output;
    QVERIFY2(m_desktop.session().run({QStringLiteral("xdotool"), QStringLiteral("windowactivate"),
                                      QStringLiteral("--sync"), QString::number(m_panel->window())},
                                     &output),
             output.constData());
    const QList<AccessibleObject> controls = m_window.children();
    // Returns the name of every focused control, not just the first. Comparing with a one-element
    // list therefore fails both when nothing has the focus and when two controls claim it.
    const auto focused = [&controls] {
        QStringList names;
        for (const AccessibleObject &control : controls) {
            if (control.states().contains(QLatin1String("focused")))
                names.append(control.name());
        }
        return names;
    };
    // The activation puts the focus on the first face; each Tab moves it on.
    QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringList(QStringLiteral("Risata di pancia")), TestTime::ms(2000));
    // Six Tabs for six buttons: the last one wraps from "Esci" back to the first face.
    const QStringList walk = {QStringLiteral("Risatina"),         QStringLiteral("Risata stridula"),
                              QStringLiteral("Risata sommessa"),  QStringLiteral("Risata ansimante"),
                              QStringLiteral("Esci"),             QStringLiteral("Risata di pancia")};
    QStringList seen{QStringLiteral("Risata di pancia")};
    for (const QString &expected : walk) {
        QVERIFY(m_desktop.session().run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("Tab")}));
        // The key press takes effect in another process some time later. Waiting for each move
        // before the next Tab shows every stop, where a quick series could skip past one.
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringList(expected), TestTime::ms(2000));
        seen.append(expected);
    }
    // From the first face, going backwards must wrap to the exit button.
    QVERIFY(m_desktop.session().run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("shift+Tab")}));
    QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringList(QStringLiteral("Esci")), TestTime::ms(2000));
    seen.append(QStringLiteral("Esci"));
    qInfo().noquote() << "Focus over the accessibility bus, activated, Tab x6 then Shift+Tab:" << seen.join(QStringLiteral(" > "));
}

void TestPanelAccessibility::pressingFaceButtonPlaysItsClip_data()
{
    QTest::addColumn<int>("clip");
    // Clips count from 1, and the list opens with the animation and the label, hence n + 1: clip 1
    // is entry 2, "Risata di pancia", and clip 5 is entry 6, "Risata ansimante". Entry 7, the exit
    // button, has no clip.
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("%s", qPrintable(Controls.at(n + 1))) << n;
}

void TestPanelAccessibility::pressingFaceButtonPlaysItsClip()
{
    QFETCH(int, clip);

    // For clip 2 this takes entry 3, "push button: Risatina", and keeps "Risatina".
    const QString name = Controls.at(clip + 1).section(QStringLiteral(": "), 1);
    const AccessibleObject face = button(name);
    QVERIFY2(!face.isNull(), qPrintable(QStringLiteral("no button \"%1\"").arg(name)));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    // Recording starts before the press so that the clip's beginning is not lost. This position
    // marks where the press comes; what was recorded earlier is left out of both the wait and the
    // comparison.
    const qsizetype before = m_pulse.recording().size();

    QVERIFY(face.doAction(Press));
    QVERIFY2(waitForSound(before, 2000) >= 0, "no sound within 2 s of the press");

    // Makes sure the reference clip has an audible part, since without one there would be nothing
    // to look for in the recording.
    QVERIFY(!ClipSamples::heardPart(ClipSamples::of(clip)).isEmpty());
    // The clip's end, and 300 ms of silence after it.
    m_pulse.waitForSoundToEnd(m_pulse.sinkRate() * 3 / 10);
    const HeardClip heard = HeardClip::alone(m_pulse.stopRecording().mid(before), ClipSamples::of(clip));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
}

void TestPanelAccessibility::pressingEsciEndsTheProgram()
{
    const AccessibleObject exit = button(QStringLiteral("Esci"));
    QVERIFY2(!exit.isNull(), "no button \"Esci\"");
    QVERIFY(exit.doAction(Press));
    QVERIFY2(m_panel->waitForExit(TestTime::ms(5000)), "the program still runs 5 s after the press");
    // Checked before the exit code, which means something only if the process ended by itself and
    // did not crash.
    QCOMPARE(m_panel->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_panel->process().exitCode(), 0);
}

// The test process itself needs no display: the only one it uses is started by the fixture, after
// main() has begun.
QTEST_GUILESS_MAIN(TestPanelAccessibility)
#include "tst_panelaccessibility.moc"
