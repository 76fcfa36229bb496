#include "accessibilitybus.h"
#include "childprocess.h"
#include "clipsamples.h"
#include "desktop.h"
#include "heardclip.h"
#include "pulseserver.h"
#include "swaysession.h"
#include "testtime.h"
#include "virtualinput.h"
#include "westonsession.h"
#include "xconnection.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

#include <csignal>

// The running panel as a layer surface of a private headless sway: where it is drawn, what it
// stays above, the pointer and keyboard heard on the sound server, its end, and the output it
// stands on going away and another coming.
class TestPanelLayerShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void drawnInPlaceAboveOtherWindows();
    void faceClickIsHeard_data();
    void faceClickIsHeard();
    void keysAfterAClickAreHeard();
    void exitButtonEndsWithCodeZero_data();
    void exitButtonEndsWithCodeZero();
    void comesBackOnANewOutput_data();
    void comesBackOnANewOutput();
    void xwaylandWithoutLayerSurfaces();
    void screenReaderReadsTheButtons();
    void exitButtonHint();
    void signalEndsWithCodeZero_data();
    void signalEndsWithCodeZero();
    void drawnAtOutputScale_data();
    void drawnAtOutputScale();
    void secondStartGivesTheKeyboard();
    void oneOfSimultaneousStartsShows();
    // Last: it ends the compositor.
    void compositorEndEndsWithCodeZero();

private:
    using Panel = HelperProcess;

    // Starts the program with the pointer away from the panel and waits until the panel is drawn
    // on the output; null with *error set.
    Panel start(const QProcessEnvironment &environment, QString *error, const QString &program = {});
    Panel launch(QString *error, const QProcessEnvironment &extra = {}, const QString &program = {});
    QProcessEnvironment panelEnvironment() const;
    // Another program's window over the whole output (sway tiles it), shown round the panel; null
    // with *error set otherwise. *screen gets the output's last picture.
    Panel coverOutput(QImage *screen, QString *error);
    // Whether the output's picture shows the panel at its place, its frame and faces; *why says
    // what differs when not.
    static bool showsPanel(const QImage &screen, QString *why);
    // Waits until the output shows the panel; *why says what the last picture showed otherwise.
    bool waitForPanel(const QString &output, QString *why);
    bool click(QPoint panelPoint) { return m_sway.click(Desktop::onScreen(panelPoint)); }
    bool type(const QStringList &keys);
    qsizetype waitForSound(qsizetype from, int timeoutMs);
    // The laugh of the given face heard whole and alone from sample `from` on.
    void verifyHeard(qsizetype from, int clip);
    // What a test that waited in vain for the program reports: whether it and the compositor
    // (sway unless told) run, its standard error and every thread's stack.
    QString diagnosis(QProcess &panel, const QString &compositor = QString());

    SwaySession m_sway;
    PulseServer m_pulse;
    VirtualInput m_input;
    QString m_program;
    QString m_output;
};

namespace {

// The panel's background, away from the buttons, the picture and the credit line.
constexpr QPoint Background{125, 80};

QString panelErrors(QProcess &panel)
{
    return QString::fromLocal8Bit(panel.readAllStandardError());
}

} // namespace

void TestPanelLayerShell::initTestCase()
{
    m_program = qEnvironmentVariable("GLIMO_PROGRAM");
    QVERIFY2(QFileInfo(m_program).isExecutable(),
             qPrintable(QStringLiteral("GLIMO_PROGRAM must name the built program (now \"%1\")").arg(m_program)));
    QString error;
    QVERIFY2(m_sway.start(&error), qPrintable(error));
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.errorString()));
    QVERIFY2(m_input.start(m_sway.environment(), &error), qPrintable(error));
    m_output = m_sway.outputs().value(0);
    for (int n = 1; n <= 5; ++n)
        QVERIFY2(!ClipSamples::heardPart(ClipSamples::of(n)).isEmpty(), qPrintable(QStringLiteral("clip %1 unreadable").arg(n)));
}

TestPanelLayerShell::Panel TestPanelLayerShell::start(const QProcessEnvironment &environment, QString *error,
                                                      const QString &program)
{
    const QString file = program.isEmpty() ? m_program : program;
    Panel panel(new QProcess);
    panel->setProcessEnvironment(environment);
    panel->setStandardOutputFile(QProcess::nullDevice());
    setDiesWithTest(*panel);
    panel->start(file, {});
    if (!panel->waitForStarted(TestTime::ms(10000))) {
        *error = QStringLiteral("cannot run %1: %2").arg(file, panel->errorString());
        return nullptr;
    }
    return panel;
}

QProcessEnvironment TestPanelLayerShell::panelEnvironment() const
{
    QProcessEnvironment environment = m_sway.environment();
    const QProcessEnvironment pulse = m_pulse.clientEnvironment();
    for (const QString &name : {QStringLiteral("PULSE_SERVER"), QStringLiteral("PULSE_CLIENTCONFIG")})
        environment.insert(name, pulse.value(name));
    return environment;
}

TestPanelLayerShell::Panel TestPanelLayerShell::launch(QString *error, const QProcessEnvironment &extra,
                                                       const QString &program)
{
    // Sway draws the cursor into the output's picture: it is kept off the panel's pixels.
    if (!m_sway.movePointer({1200, 700})) {
        *error = QStringLiteral("sway did not move the cursor");
        return nullptr;
    }
    QProcessEnvironment environment = panelEnvironment();
    environment.insert(extra);
    Panel panel = start(environment, error, program);
    if (!panel)
        return nullptr;
    QString why;
    if (!waitForPanel(m_output, &why)) {
        *error = QStringLiteral("the panel was not drawn at %1,%2 within 10 s: %3\n%4")
                     .arg(Desktop::PanelRect.x())
                     .arg(Desktop::PanelRect.y())
                     .arg(why, diagnosis(*panel));
        return nullptr;
    }
    return panel;
}

bool TestPanelLayerShell::showsPanel(const QImage &screen, QString *why)
{
    const QPoint origin = Desktop::PanelRect.topLeft();
    const auto at = [&](int x, int y) { return QColor(screen.pixel(origin + QPoint(x, y))); };
    const auto name = [](const QColor &colour) { return colour.name(); };
    const QColor panelColour(Desktop::PanelColour);
    if (at(2, 2) != panelColour || at(Background.x(), Background.y()) != panelColour) {
        *why = QStringLiteral("the panel's colour is not at 2,2 and %1,%2 of it (%3 and %4 there)")
                   .arg(Background.x())
                   .arg(Background.y())
                   .arg(name(at(2, 2)), name(at(Background.x(), Background.y())));
        return false;
    }
    // The ridge: a light line outside a dark one at the top and left, the other way round at the
    // right and bottom; its corners put the panel on the pixel.
    const QColor light = at(0, 0);
    const QColor dark = at(1, 1);
    const bool ridge = light != panelColour && dark != panelColour && qGray(light.rgb()) > qGray(dark.rgb())
                       && at(68, 0) == light && at(0, 48) == light && at(136, 95) == light && at(137, 96) == dark
                       && at(137, 48) == dark && at(68, 96) == dark && at(137, 0) == panelColour
                       && at(0, 96) == panelColour;
    if (!ridge) {
        *why = QStringLiteral("no frame on the panel's edge: %1 at its corner, %2 inside it, %3 at its far corner")
                   .arg(name(light), name(dark), name(at(137, 96)));
        return false;
    }
    const QColor face = at(Desktop::Buttons[0].x() + 2, Desktop::Buttons[0].y() + 19);
    for (const QRect &button : Desktop::Buttons) {
        if (at(button.x() + 2, button.y() + 19) != face || face == panelColour) {
            *why = QStringLiteral("no face colour on the button at %1,%2 of the panel").arg(button.x()).arg(button.y());
            return false;
        }
    }
    return true;
}

bool TestPanelLayerShell::waitForPanel(const QString &output, QString *why)
{
    QImage screen;
    const auto shown = [&] {
        screen = m_sway.screenshot(output, why);
        return !screen.isNull() && showsPanel(screen, why);
    };
    if (QTest::qWaitFor(shown, TestTime::ms(10000)))
        return true;
    if (screen.isNull())
        return false;
    // What stands out from the output's background near the panel's place, and the picture kept.
    const QRect near(400, 0, 480, 300);
    const QRgb background = screen.pixel(screen.width() - 1, screen.height() - 1);
    QRect drawn;
    for (int y = near.top(); y <= near.bottom(); ++y) {
        for (int x = near.left(); x <= near.right(); ++x) {
            if (screen.pixel(x, y) != background)
                drawn |= QRect(x, y, 1, 1);
        }
    }
    const QString path = QDir::temp().filePath(QStringLiteral("tst_panellayershell-%1.png").arg(QCoreApplication::applicationPid()));
    *why += QStringLiteral("; around its place, pixels other than the background (%1) cover %2,%3 %4x%5; the output is %6 (%7)")
                .arg(QColor(background).name())
                .arg(drawn.x())
                .arg(drawn.y())
                .arg(drawn.width())
                .arg(drawn.height())
                .arg(screen.save(path) ? QStringLiteral("saved as ") + path : QStringLiteral("not saved"))
                .arg(output);
    return false;
}

bool TestPanelLayerShell::type(const QStringList &keys)
{
    QString error;
    if (m_input.type(keys, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

qsizetype TestPanelLayerShell::waitForSound(qsizetype from, int timeoutMs)
{
    qsizetype first = -1;
    const auto heard = [&] { return (first = PulseServer::firstSound(m_pulse.recording(), from)) >= 0; };
    return QTest::qWaitFor(heard, TestTime::ms(timeoutMs)) ? first : -1;
}

void TestPanelLayerShell::verifyHeard(qsizetype from, int clip)
{
    QVERIFY2(waitForSound(from, 2000) >= 0, "no sound within 2 s");
    // The clip's end, and 300 ms of silence after it.
    m_pulse.waitForSoundToEnd(m_pulse.sinkRate() * 3 / 10);
    const HeardClip heard = HeardClip::alone(m_pulse.recording().mid(from), ClipSamples::of(clip));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
}

QString TestPanelLayerShell::diagnosis(QProcess &panel, const QString &compositor)
{
    QStringList lines;
    const bool running = panel.state() != QProcess::NotRunning;
    lines << (running ? QStringLiteral("the program runs (pid %1)").arg(panel.processId())
                      : QStringLiteral("the program has ended with code %1").arg(panel.exitCode()));
    if (!compositor.isEmpty())
        lines << compositor;
    else
        lines << (m_sway.runs() ? QStringLiteral("sway runs") : QStringLiteral("sway has ended; its log:\n") + m_sway.log());
    lines << QStringLiteral("its standard error:\n") + panelErrors(panel);
    if (running)
        lines << threadStacks(panel.processId(), TestTime::ms(30000));
    return lines.join(u'\n');
}

TestPanelLayerShell::Panel TestPanelLayerShell::coverOutput(QImage *screen, QString *error)
{
    const QColor cover(0xff, 0x00, 0xff);
    HelperProcess window(new QProcess);
    QProcessEnvironment environment = m_sway.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    window->setProcessEnvironment(environment);
    setDiesWithTest(*window);
    window->start(QStringLiteral(GLIMO_COLOURWINDOW), {cover.name()});
    const QRect around = Desktop::PanelRect.adjusted(-1, -1, 1, 1);
    const QList<QPoint> edges{around.topLeft(), around.bottomRight(), QPoint(around.left(), 79), QPoint(around.right(), 31),
                              QPoint(640, around.bottom())};
    const auto covered = [&] {
        *screen = m_sway.screenshot(m_output, error);
        return !screen->isNull()
               && std::all_of(edges.begin(), edges.end(), [&](QPoint p) { return QColor(screen->pixel(p)) == cover; });
    };
    if (QTest::qWaitFor(covered, TestTime::ms(10000)))
        return window;
    if (!screen->isNull())
        *error = QStringLiteral("the other window does not show round the panel: %1").arg(QColor(screen->pixel(around.topLeft())).name());
    return nullptr;
}

// The panel at 573,31 of the output, with its frame and faces; an ordinary window of another
// program over that place (sway tiles it over the whole output) leaves it drawn, and shows round
// it.
void TestPanelLayerShell::drawnInPlaceAboveOtherWindows()
{
    QString error;
    auto panel = launch(&error);
    QVERIFY2(panel, qPrintable(error));

    QImage screen;
    const HelperProcess window = coverOutput(&screen, &error);
    QVERIFY2(window, qPrintable(error));
    QString why;
    QVERIFY2(showsPanel(screen, &why), qPrintable(why));
    QVERIFY(panel->state() == QProcess::Running);
}

void TestPanelLayerShell::faceClickIsHeard_data()
{
    QTest::addColumn<int>("face");
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("face %d", n) << n;
}

void TestPanelLayerShell::faceClickIsHeard()
{
    QFETCH(int, face);

    QString error;
    auto panel = launch(&error);
    QVERIFY2(panel, qPrintable(error));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype before = m_pulse.recording().size();

    QVERIFY(click(Desktop::Buttons[face - 1].center()));
    verifyHeard(before, face);
    m_pulse.stopRecording();
}

// A click on the panel's background activates it, with the focus on the first face: Tab moves
// it to the second, whose laugh Space plays.
void TestPanelLayerShell::keysAfterAClickAreHeard()
{
    QString error;
    auto panel = launch(&error);
    QVERIFY2(panel, qPrintable(error));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype before = m_pulse.recording().size();

    QVERIFY(click(Background));
    QVERIFY(type({QStringLiteral("Tab"), QStringLiteral("space")}));
    verifyHeard(before, 2);
    m_pulse.stopRecording();
}

void TestPanelLayerShell::exitButtonEndsWithCodeZero_data()
{
    QTest::addColumn<bool>("laughFromSpace");
    QTest::addColumn<bool>("fromKeyboard");

    QTest::newRow("clicked") << false << false;
    QTest::newRow("clicked while a laugh from Space plays") << true << false;
    QTest::newRow("Shift+Tab, Space while a laugh from Space plays") << true << true;
}

// The program ends within a bounded time, and a program that does not is shown as it hangs. The
// laugh from Space is had in several runs: an end that hangs now and then shows in one of them.
void TestPanelLayerShell::exitButtonEndsWithCodeZero()
{
    QFETCH(bool, laughFromSpace);
    QFETCH(bool, fromKeyboard);

    const int runs = laughFromSpace ? 4 : 1;
    for (int run = 1; run <= runs; ++run) {
        const QString which = QStringLiteral("run %1 of %2").arg(run).arg(runs);
        QString error;
        auto panel = launch(&error);
        QVERIFY2(panel, qPrintable(which + QStringLiteral(": ") + error));
        if (laughFromSpace) {
            QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
            const qsizetype before = m_pulse.recording().size();
            QVERIFY(click(Background));
            QVERIFY(type({QStringLiteral("space")}));
            QVERIFY2(waitForSound(before, 2000) >= 0, qPrintable(which + QStringLiteral(": no laugh within 2 s of Space")));
        }
        if (fromKeyboard)
            QVERIFY(type({QStringLiteral("shift+Tab"), QStringLiteral("space")}));
        else
            QVERIFY(click(Desktop::Buttons[5].center()));

        const bool ended = panel->waitForFinished(TestTime::ms(5000));
        if (laughFromSpace)
            m_pulse.stopRecording();
        if (!ended)
            QFAIL(qPrintable(which + QStringLiteral(": the program did not end within 5 s\n") + diagnosis(*panel)));
        QVERIFY2(panel->exitStatus() == QProcess::NormalExit && panel->exitCode() == 0,
                 qPrintable(QStringLiteral("%1: %2 with code %3; its standard error:\n%4")
                                .arg(which, panel->exitStatus() == QProcess::NormalExit ? QStringLiteral("ended")
                                                                                        : QStringLiteral("crashed"))
                                .arg(panel->exitCode())
                                .arg(panelErrors(*panel))));
    }
}

void TestPanelLayerShell::comesBackOnANewOutput_data()
{
    QTest::addColumn<bool>("newOneFirst");

    QTest::newRow("output unplugged, then a new one") << false;
    QTest::newRow("new output, then the old one unplugged") << true;
}

// The panel stands again at its place on the output that takes the old one's place, drawn and
// heard, instead of vanishing or ending with its output.
void TestPanelLayerShell::comesBackOnANewOutput()
{
    QFETCH(bool, newOneFirst);

    QString error;
    auto panel = launch(&error);
    QVERIFY2(panel, qPrintable(error));

    const QString old = m_output;
    const QStringList before = m_sway.outputs();
    QByteArray answer;
    const auto unplug = [&] {
        return m_sway.message({QStringLiteral("output"), old, QStringLiteral("unplug")}, &answer)
               && QTest::qWaitFor([&] { return !m_sway.outputs().contains(old); }, TestTime::ms(5000));
    };
    const auto create = [&] {
        const auto added = [&] {
            const QStringList now = m_sway.outputs();
            return std::any_of(now.begin(), now.end(), [&](const QString &name) { return !before.contains(name); });
        };
        return m_sway.message({QStringLiteral("create_output")}, &answer) && QTest::qWaitFor(added, TestTime::ms(5000));
    };
    const auto seen = [&] {
        return QStringLiteral("sway answered %1; its outputs now: %2")
            .arg(QString::fromLocal8Bit(answer.simplified()), m_sway.outputs().join(u' '));
    };
    if (newOneFirst) {
        QVERIFY2(create(), qPrintable(seen()));
        QVERIFY2(unplug(), qPrintable(seen()));
    } else {
        QVERIFY2(unplug(), qPrintable(seen()));
        // Time for a program that ends with its output to do so.
        QTest::qWait(500);
        if (panel->state() != QProcess::Running)
            QFAIL(qPrintable(QStringLiteral("the program ended with its output\n") + diagnosis(*panel)));
        QVERIFY2(create(), qPrintable(seen()));
    }
    const QStringList after = m_sway.outputs();
    QCOMPARE(after.size(), 1);
    m_output = after.first();

    QString why;
    if (!waitForPanel(m_output, &why))
        QFAIL(qPrintable(QStringLiteral("not drawn on %1: %2\n%3").arg(m_output, why, diagnosis(*panel))));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype from = m_pulse.recording().size();
    QVERIFY(click(Desktop::Buttons[2].center()));
    verifyHeard(from, 3);
    m_pulse.stopRecording();
}

// Where the compositor offers no layer surfaces (weston), the panel is an X11 window of its
// XWayland, at its place.
void TestPanelLayerShell::xwaylandWithoutLayerSurfaces()
{
    WestonSession weston;
    QString error;
    QVERIFY2(weston.start(&error), qPrintable(error));
    Panel panel = start(weston.environment(), &error);
    QVERIFY2(panel, qPrintable(error));
    XConnection x(weston.display());
    QVERIFY2(x.isConnected(), qPrintable(QStringLiteral("cannot connect to XWayland at %1; weston's log:\n%2").arg(weston.display(), weston.log())));

    // Weston lists no clients on the root: its windows are looked for in the whole tree.
    static const QRegularExpression windowId(QStringLiteral("^\\s*0x([0-9a-f]+) "), QRegularExpression::MultilineOption);
    xcb_window_t window = 0;
    const auto shown = [&] {
        QByteArray tree;
        if (!weston.run({QStringLiteral("xwininfo"), QStringLiteral("-root"), QStringLiteral("-tree")}, &tree))
            return false;
        for (const QRegularExpressionMatch &match : windowId.globalMatch(QString::fromLatin1(tree))) {
            const xcb_window_t candidate = match.captured(1).toUInt(nullptr, 16);
            if (x.values(candidate, "_NET_WM_PID") == QList<quint32>{quint32(panel->processId())} && x.isViewable(candidate)) {
                window = candidate;
                return true;
            }
        }
        return false;
    };
    const auto westonState = [&] {
        return weston.runs() ? QStringLiteral("weston runs") : QStringLiteral("weston has ended; its log:\n") + weston.log();
    };
    if (!QTest::qWaitFor(shown, TestTime::ms(10000))) {
        QFAIL(qPrintable(QStringLiteral("no X11 window of the program on %1 within 10 s\n%2")
                             .arg(weston.display(), diagnosis(*panel, westonState()))));
    }
    QTRY_COMPARE_WITH_TIMEOUT(x.geometry(window), Desktop::PanelRect, TestTime::ms(2000));
}

// A screen reader finds the layer surface's window with its six named buttons, as on X11.
void TestPanelLayerShell::screenReaderReadsTheButtons()
{
    AccessibilityBus bus;
    QString error;
    QVERIFY2(bus.start(m_sway.environment(), &error), qPrintable(error));
    auto panel = launch(&error, bus.clientEnvironment());
    QVERIFY2(panel, qPrintable(error));

    const AccessibleObject application = bus.application(panel->processId(), TestTime::ms(10000));
    QVERIFY2(!application.isNull(), "the panel did not register with the accessibility bus");
    QStringList buttons;
    const auto named = [&] {
        buttons.clear();
        for (const AccessibleObject &window : application.children()) {
            for (const AccessibleObject &child : window.children()) {
                if (child.roleName() == QLatin1String("push button"))
                    buttons << child.name();
            }
        }
        return buttons.size() == 6;
    };
    QVERIFY2(QTest::qWaitFor(named, TestTime::ms(10000)), qPrintable(application.tree()));
    QCOMPARE(buttons, (QStringList{QStringLiteral("Belly laugh"), QStringLiteral("Giggle"), QStringLiteral("Cackle"),
                                   QStringLiteral("Chuckle"), QStringLiteral("Wheezing laugh"), QStringLiteral("Exit")}));
}

// "Esci" shows just below the pointer resting on the exit button of the active panel, and goes
// again.
void TestPanelLayerShell::exitButtonHint()
{
    QString error;
    auto panel = launch(&error);
    QVERIFY2(panel, qPrintable(error));
    QVERIFY(click(Background));
    // Off the place looked at below, but on the panel: the animation.
    QVERIFY(m_sway.movePointer(Desktop::onScreen({60, 60})));
    const QPoint pointer = Desktop::onScreen(Desktop::Buttons[5].center());
    // Below the cursor's arrow (24 pixels), which sway draws into the picture.
    const QRect below(pointer.x() - 4, pointer.y() + 26, 68, 20);
    const QImage before = m_sway.screenshot(m_output, &error).copy(below);
    QVERIFY2(!before.isNull(), qPrintable(error));

    QVERIFY(m_sway.movePointer(pointer));
    QImage now;
    int changed = 0;
    int dark = 0;
    const auto look = [&] {
        now = m_sway.screenshot(m_output, &error).copy(below);
        changed = dark = 0;
        for (int y = 0; y < now.height(); ++y) {
            for (int x = 0; x < now.width(); ++x) {
                if (now.pixel(x, y) != before.pixel(x, y)) {
                    ++changed;
                    dark += qGray(now.pixel(x, y)) < 100;
                }
            }
        }
    };
    const auto shown = [&] {
        look();
        return changed >= 150 && dark >= 15;
    };
    QVERIFY2(QTest::qWaitFor(shown, TestTime::ms(3000)),
             qPrintable(QStringLiteral("below the pointer, %1 pixels changed, %2 of them dark").arg(changed).arg(dark)));
    const auto gone = [&] {
        look();
        return changed == 0;
    };
    QVERIFY2(QTest::qWaitFor(gone, TestTime::ms(6000)),
             qPrintable(QStringLiteral("the hint stayed: %1 pixels below the pointer changed").arg(changed)));
}

void TestPanelLayerShell::signalEndsWithCodeZero_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Ended by the session or from a terminal, the program ends in order, as through its button.
void TestPanelLayerShell::signalEndsWithCodeZero()
{
    QFETCH(int, signal);

    QString error;
    auto panel = launch(&error);
    QVERIFY2(panel, qPrintable(error));
    ::kill(pid_t(panel->processId()), signal);
    if (!panel->waitForFinished(TestTime::ms(5000)))
        QFAIL(qPrintable(QStringLiteral("the program did not end within 5 s\n") + diagnosis(*panel)));
    QVERIFY2(panel->exitStatus() == QProcess::NormalExit && panel->exitCode() == 0,
             qPrintable(QStringLiteral("ended with code %1 (%2); its standard error:\n%3")
                            .arg(panel->exitCode())
                            .arg(panel->exitStatus() == QProcess::NormalExit ? QStringLiteral("normal exit")
                                                                             : QStringLiteral("crashed"))
                            .arg(panelErrors(*panel))));
}

void TestPanelLayerShell::drawnAtOutputScale_data()
{
    QTest::addColumn<QString>("scale");
    // The output's mode: 1280 x 800 in the desktop's coordinates at that scale.
    QTest::addColumn<QSize>("mode");
    QTest::newRow("scale 2") << QStringLiteral("2") << QSize(2560, 1600);
    QTest::newRow("scale 1.5") << QStringLiteral("1.5") << QSize(1920, 1200);
    QTest::newRow("scale 1.25") << QStringLiteral("1.25") << QSize(1600, 1000);
}

// On an output scaled by 2 the panel is the 1x panel at twice the pixels: each of its pixels a
// 2 x 2 block (the animation's, whichever picture it shows, of one colour), the credit line
// drawn at the output's resolution, and no pixel of a colour that the 1x panel never shows. At
// a fractional scale the panel is drawn at its place and works; how many of its pixels the
// compositor blends is reported (the panel's 97 rows are no whole number of the output's rows
// at 1.5 or 1.25, so the compositor resamples the surface). The exit button takes the click
// where it is drawn.
void TestPanelLayerShell::drawnAtOutputScale()
{
    QFETCH(QString, scale);
    QFETCH(QSize, mode);

    QString error;
    QImage reference;
    QSet<QRgb> colours;
    {
        auto plain = launch(&error);
        QVERIFY2(plain, qPrintable(error));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            const QImage shot = m_sway.screenshot(m_output, &error);
            QVERIFY2(!shot.isNull(), qPrintable(error));
            const QImage panel = shot.copy(Desktop::PanelRect);
            if (reference.isNull())
                reference = panel;
            for (int y = 0; y < panel.height(); ++y)
                for (int x = 0; x < panel.width(); ++x)
                    colours.insert(panel.pixel(x, y));
        }
    }
    const auto setOutput = [this](QSize size, const QString &factor) {
        return m_sway.message({QStringLiteral("output"), m_output, QStringLiteral("resolution"),
                               QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), QStringLiteral("scale"),
                               factor});
    };
    QVERIFY(setOutput(mode, scale));
    const auto restore = qScopeGuard([&] { setOutput({1280, 800}, QStringLiteral("1")); });
    QVERIFY(m_sway.movePointer({1200, 700}));
    QProcessEnvironment environment = m_sway.environment();
    const QProcessEnvironment pulse = m_pulse.clientEnvironment();
    for (const QString &name : {QStringLiteral("PULSE_SERVER"), QStringLiteral("PULSE_CLIENTCONFIG")})
        environment.insert(name, pulse.value(name));
    Panel panel = start(environment, &error);
    QVERIFY2(panel, qPrintable(error));

    const double factor = scale.toDouble();
    // The panel's place in the output's pixels, its edges where they fall between two.
    const QRect place(QPoint(qFloor(573 * factor), qFloor(31 * factor)),
                      QPoint(qCeil(711 * factor) - 1, qCeil(128 * factor) - 1));
    const QColor panelColour(Desktop::PanelColour);
    QImage shot;
    const auto drawn = [&] {
        shot = m_sway.screenshot(m_output, &error);
        return shot.size() == mode && QColor(shot.pixel(place.topLeft() + QPoint(4, 4) * factor)) == panelColour
            && QColor(shot.pixel(place.topLeft() + QPoint(125, 80) * factor)) == panelColour;
    };
    if (!QTest::qWaitFor(drawn, TestTime::ms(10000)))
        QFAIL(qPrintable(QStringLiteral("not drawn at %1, %2 of a %3 x %4 output: %5\n%6")
                             .arg(place.x()).arg(place.y()).arg(mode.width()).arg(mode.height()).arg(error, diagnosis(*panel))));
    // Once more: the first picture may be an early one.
    QTest::qWait(200);
    shot = m_sway.screenshot(m_output, &error);
    QVERIFY2(!shot.isNull(), qPrintable(error));

    // Where the frame's corners came out.
    const QRgb light = reference.pixel(0, 0);
    QRect frame;
    for (int y = place.top() - 2; y <= place.bottom() + 2; ++y) {
        for (int x = place.left() - 2; x <= place.right() + 2; ++x) {
            if (shot.pixel(x, y) == light)
                frame |= QRect(x, y, 1, 1);
        }
    }
    qInfo("at scale %s the frame's light line spans %d, %d to %d, %d of the output's pixels", qPrintable(scale),
          frame.left(), frame.top(), frame.right(), frame.bottom());

    const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
    if (scale == QLatin1String("2")) {
        QCOMPARE(frame, QRect(1146, 62, 274, 192));
        // The credit line, from its box to the frame, and the animation's area.
        const QRect text(QPoint(22, 78), QPoint(135, 94));
        const QRect animation(4, 18, 100, 61);
        int mixed = 0;
        for (int y = 0; y < 97; ++y) {
            for (int x = 0; x < 138; ++x) {
                const QPoint block = QPoint(1146, 62) + QPoint(x, y) * 2;
                const QRgb corner = shot.pixel(block);
                const bool same = shot.pixel(block + QPoint(1, 0)) == corner && shot.pixel(block + QPoint(0, 1)) == corner
                                  && shot.pixel(block + QPoint(1, 1)) == corner;
                if (text.contains(x, y)) {
                    mixed += !same;
                } else if (!same || (!animation.contains(x, y) && corner != reference.pixel(x, y))) {
                    QFAIL(qPrintable(QStringLiteral("the block of the panel's pixel %1, %2 is not that pixel twice over "
                                                    "(#%3 at its corner, #%4 at 1x)")
                                         .arg(x).arg(y).arg(corner & 0xffffff, 6, 16, QLatin1Char('0'))
                                         .arg(reference.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))));
                }
            }
        }
        QVERIFY2(mixed > 20, qPrintable(QStringLiteral("the credit line looks enlarged: %1 mixed blocks").arg(mixed)));
    }
    // A blurred picture shows colours between its own: how many pixels do, and how far the one
    // farthest from any colour of the 1x panel is (in steps of one channel).
    int foreign = 0;
    int farthest = 0;
    QPoint farthestAt;
    for (int y = place.top(); y <= place.bottom(); ++y) {
        for (int x = place.left(); x <= place.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            if (pixel == background || colours.contains(pixel))
                continue;
            ++foreign;
            int nearest = 255;
            for (const QRgb colour : std::as_const(colours)) {
                nearest = qMin(nearest, qMax(qAbs(qRed(colour) - qRed(pixel)),
                                             qMax(qAbs(qGreen(colour) - qGreen(pixel)), qAbs(qBlue(colour) - qBlue(pixel)))));
            }
            if (nearest > farthest) {
                farthest = nearest;
                farthestAt = {x, y};
            }
        }
    }
    qInfo("at scale %s %d of the panel's pixels have colours the 1x panel never shows, the farthest %d steps from "
          "any, at %d, %d", qPrintable(scale), foreign, farthest, farthestAt.x(), farthestAt.y());
    if (factor == qFloor(factor) && foreign > 0) {
        const QString path = QDir::temp().filePath(
            QStringLiteral("tst_panellayershell-scale-%1.png").arg(QCoreApplication::applicationPid()));
        QFAIL(qPrintable(QStringLiteral("%1 of the panel's pixels have colours the 1x panel never shows, the farthest "
                                        "%2 steps from any, at %3, %4; the output is %5")
                             .arg(foreign).arg(farthest).arg(farthestAt.x()).arg(farthestAt.y())
                             .arg(shot.save(path) ? QStringLiteral("saved as ") + path : QStringLiteral("not saved"))));
    }

    QVERIFY(click(Desktop::Buttons[5].center()));
    if (!panel->waitForFinished(TestTime::ms(5000)))
        QFAIL(qPrintable(QStringLiteral("a click on the exit button did not end the program\n") + diagnosis(*panel)));
    QCOMPARE(panel->exitCode(), 0);
}

// The compositor ending under the panel, as at the end of a session: the program ends as at a
// log-off, with 0.
void TestPanelLayerShell::compositorEndEndsWithCodeZero()
{
    QString error;
    auto panel = launch(&error);
    QVERIFY2(panel, qPrintable(error));
    QVERIFY(m_sway.pid() > 0);
    QCOMPARE(::kill(pid_t(m_sway.pid()), SIGKILL), 0);
    if (!panel->waitForFinished(TestTime::ms(5000)))
        QFAIL(qPrintable(QStringLiteral("the program did not end within 5 s of its compositor\n") + diagnosis(*panel)));
    QVERIFY2(panel->exitStatus() == QProcess::NormalExit && panel->exitCode() == 0,
             qPrintable(QStringLiteral("ended with code %1; its standard error:\n%2")
                            .arg(panel->exitCode())
                            .arg(panelErrors(*panel))));
}

// A second start of the program on the same display ends at once with 0 and the running panel,
// which another window had taken the keyboard from, takes it back: Space plays the first face's
// laugh; left alone, it gives the keyboard back. A copy of the program under another name is
// another program and shows a panel of its own.
void TestPanelLayerShell::secondStartGivesTheKeyboard()
{
    QString error;
    auto panel = launch(&error);
    QVERIFY2(panel, qPrintable(error));
    QImage screen;
    const HelperProcess window = coverOutput(&screen, &error);
    QVERIFY2(window, qPrintable(error));
    QVERIFY(m_sway.click({1000, 500}));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    qsizetype before = m_pulse.recording().size();
    QVERIFY(type({QStringLiteral("space")}));
    QTest::qWait(TestTime::ms(500));
    QVERIFY2(PulseServer::firstSound(m_pulse.recording(), before) < 0, "a key was heard before the panel was asked");

    QElapsedTimer clock;
    clock.start();
    Panel second = start(panelEnvironment(), &error);
    QVERIFY2(second, qPrintable(error));
    QVERIFY2(second->waitForFinished(TestTime::ms(5000)), "the second start did not end within 5 s");
    qInfo("the second start ended after %lld ms", clock.elapsed());
    QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0,
             qPrintable(QStringLiteral("it ended with code %1; its standard error:\n%2")
                            .arg(second->exitCode())
                            .arg(panelErrors(*second))));
    QVERIFY(panel->state() == QProcess::Running);
    before = m_pulse.recording().size();
    QVERIFY(type({QStringLiteral("space")}));
    verifyHeard(before, 1);
    // Left alone for a while, the panel gives the keyboard back.
    QTest::qWait(4000);
    before = m_pulse.recording().size();
    QVERIFY(type({QStringLiteral("space")}));
    QTest::qWait(TestTime::ms(500));
    QVERIFY2(PulseServer::firstSound(m_pulse.recording(), before) < 0, "the panel kept the keyboard");
    m_pulse.stopRecording();

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("risata"));
    QVERIFY(QFile::copy(m_program, copy));
    auto other = start(panelEnvironment(), &error, copy);
    QVERIFY2(other, qPrintable(error));
    QVERIFY2(!other->waitForFinished(TestTime::ms(2000)),
             qPrintable(QStringLiteral("the copy ended with code %1; its standard error:\n%2")
                            .arg(other->exitCode())
                            .arg(panelErrors(*other))));
}

// Of starts made at the same moment, one runs on and shows the panel, the others end with 0; that
// one killed outright, the next start shows again.
void TestPanelLayerShell::oneOfSimultaneousStartsShows()
{
    constexpr int Starts = 4;
    QVERIFY(m_sway.movePointer({1200, 700}));
    QString error;
    std::vector<Panel> starts;
    for (int i = 0; i < Starts; ++i) {
        starts.push_back(start(panelEnvironment(), &error));
        QVERIFY2(starts.back(), qPrintable(error));
    }
    QList<QProcess *> running;
    const auto settled = [&] {
        running.clear();
        for (const Panel &process : starts) {
            if (process->state() != QProcess::NotRunning)
                running.append(process.get());
        }
        return running.size() <= 1;
    };
    QVERIFY2(QTest::qWaitFor(settled, TestTime::ms(10000)),
             qPrintable(QStringLiteral("%1 of %2 starts still run").arg(running.size()).arg(Starts)));
    QCOMPARE(running.size(), 1);
    for (const Panel &process : starts) {
        if (process.get() != running.first())
            QCOMPARE(process->exitCode(), 0);
    }
    QString why;
    QVERIFY2(waitForPanel(m_output, &why), qPrintable(why));

    ::kill(pid_t(running.first()->processId()), SIGKILL);
    QVERIFY(running.first()->waitForFinished(TestTime::ms(5000)));
    auto next = launch(&error);
    QVERIFY2(next, qPrintable(QStringLiteral("after the panel was killed: ") + error));
    QTest::qWait(TestTime::ms(500));
    QVERIFY2(next->state() == QProcess::Running,
             qPrintable(QStringLiteral("the start after the panel was killed ended with code %1").arg(next->exitCode())));
}

QTEST_GUILESS_MAIN(TestPanelLayerShell)
#include "tst_panellayershell.moc"
